#pragma once

#include "ClockWidgetIntent.h"
#include "UtilityWidgetIntent.h"
#include "WidgetBundle.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>

#include <optional>

namespace horvex {

// One widget on the desktop: where it sits and its choices as entity ids
// ("face", "theme", "language", "variant" for a clock; "utility" for a utility).
struct WidgetPlacement {
    QString id;
    QString kind;
    QPoint position;
    QMap<QString, QString> configuration;

    friend bool operator==(const WidgetPlacement&, const WidgetPlacement&) = default;

    std::optional<WidgetDescriptor> descriptor() const { return HorvexWidgetsBundle::widget(kind); }
    // The configuration as the provider reads it, resolved through the queries.
    ClockWidgetIntent clockIntent() const;
    UtilityWidgetIntent utilityIntent() const;
    // A new widget of a kind, its choices seeded by the queries' defaults.
    static std::optional<WidgetPlacement> make(const QString& kind, QPoint position);
};

// The host's own file of placed widgets: $XDG_CONFIG_HOME/rarirad-erud/widgets.json,
// written whole and atomically. Entries of unknown kinds are skipped on reading;
// a file that cannot be read is kept aside as "widgets.json.corrupt" before the
// next save replaces it.
namespace WidgetPlacements {
QString filePath();
QList<WidgetPlacement> load(const QString& path = filePath());
bool save(const QList<WidgetPlacement>& placements, const QString& path = filePath());
} // namespace WidgetPlacements

} // namespace horvex
