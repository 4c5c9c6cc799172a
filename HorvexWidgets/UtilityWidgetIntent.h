#pragma once

#include "ClockWidgetIntent.h"
#include "Model/WidgetTier.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace horvex {

// The utility choices of one utility widget size.
struct UtilityQuery {
    QString collectionID; // "compact-utility", "standard-utility", ...

    static UtilityQuery forTier(WidgetTier tier);
    QString typeDisplayName() const; // "Small Instrument", ...
    QList<WidgetEntity> suggestedEntities() const;
    QList<WidgetEntity> results() const { return suggestedEntities(); }
    QList<WidgetEntity> entities(const QStringList& identifiers) const;
    std::optional<WidgetEntity> defaultResult() const;
};

namespace UtilityWidgetOptions {
// The collection's utilities in collection order, only those among
// `identifiers` when given; an unknown collection gives an empty list.
QList<WidgetEntity> utilityEntities(const QString& collectionID,
                                    const std::optional<QStringList>& identifiers = std::nullopt);
} // namespace UtilityWidgetOptions

// The configuration of one utility widget.
struct UtilityWidgetIntent {
    QString collectionID;
    std::optional<WidgetEntity> utility;

    static UtilityWidgetIntent forTier(WidgetTier tier, std::optional<WidgetEntity> utility = std::nullopt);
    QString title() const;
    // The chosen utility when the size offers it, else the size's default.
    QString utilityID() const;
};

} // namespace horvex
