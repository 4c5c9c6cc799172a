#pragma once

#include "Catalogs/SharedFaceWidget.h"
#include "Catalogs/UtilityWidgetModels.h"
#include "Model/ClockWidgetKind.h"
#include "Model/WidgetTier.h"
#include "Platform/Surface/Color.h"
#include "Platform/Surface/GraphicsContext.h"
#include "WidgetTimeline.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

namespace horvex {

// One widget the host offers: its kind, the one family it supports and what
// the host's menus call it.
struct WidgetDescriptor {
    QString kind;
    bool isClock = true;
    ClockWidgetKind clockKind = ClockWidgetKind::compact; // clock widgets
    WidgetTier tier = WidgetTier::small;                  // utility widgets' provider tier
    SharedWidgetFamily family = SharedWidgetFamily::systemSmall;
    QString displayName;
    QString description;
};

namespace HorvexWidgetsBundle {
// The eight widgets, four clocks then four utilities, small to extra large.
const QList<WidgetDescriptor>& widgets();
std::optional<WidgetDescriptor> widget(const QString& kind);
// The fixed pixel size of a family on the desktop.
QSize pixelSize(SharedWidgetFamily family);
// "small", "medium", "large", "extraLarge" (or the system family names).
std::optional<SharedWidgetFamily> familyFromName(const QString& name);
QString familyName(SharedWidgetFamily family);
} // namespace HorvexWidgetsBundle

// What the host tells every entry view about where it is drawn.
struct WidgetEnvironment {
    SharedWidgetFamily family = SharedWidgetFamily::systemSmall;
    bool fullColor = true;
    bool luminanceReduced = false;
};

// A clock entry as the widget shows it.
struct FaceWidgetView {
    ClockEntry entry;
    WidgetEnvironment environment;

    SharedFaceWidgetConfiguration configuration() const;
    void render(GraphicsContext& context, QSizeF size) const;
    // The face that is drawn, fallback included, so the app opens what the user saw.
    std::optional<QUrl> url() const;
};

// A utility entry as the widget shows it.
struct UtilityWidgetView {
    UtilityEntry entry;
    WidgetEnvironment environment;

    WidgetTier tier() const;
    bool tinted() const;
    SurfacePreviewRenderingMode renderingMode() const;
    Color containerBackground() const;
    void render(GraphicsContext& context, QSizeF size) const;
    std::optional<QUrl> url() const;
    // The face that corresponds to a utility, when there is one.
    static std::optional<QString> linkedFaceID(const QString& utilityID);
};

} // namespace horvex
