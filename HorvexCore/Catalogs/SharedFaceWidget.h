#pragma once

#include "Model/WidgetTier.h"
#include "Model/ScreenData.h"
#include "Model/ClockFace.h"
#include "Model/HorvexSettings.h"
#include "Platform/Date.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace horvex {

// The widget families a face can be drawn in.
enum class SharedWidgetFamily {
    systemSmall,
    systemMedium,
    systemLarge,
    systemExtraLarge,
    accessoryRectangular,
    accessoryCircular,
    accessoryInline,
};

namespace SharedWidgetFamilies {
WidgetTier tier(SharedWidgetFamily family);
bool widgetCompact(SharedWidgetFamily family);
bool isAccessory(SharedWidgetFamily family);
// The faces the family offers (a widget collection, or the lock-screen faces).
QStringList allowedFaceIDs(SharedWidgetFamily family);
QString fallbackFaceID(SharedWidgetFamily family);
// The faces kept when the widget is tinted or dimmed, and what replaces the others.
QStringList facesKeptWhenConstrained(SharedWidgetFamily family);
QString replacementWhenConstrained(SharedWidgetFamily family);
} // namespace SharedWidgetFamilies

// The one record from which a face is drawn as a widget.
struct SharedFaceWidgetConfiguration {
    QString faceID;
    Date date;
    HorvexSettings settings;
    std::optional<QString> themeID;
    std::optional<QString> language;
    std::optional<QString> variantID;
    std::optional<ScreenData> data;
    SharedWidgetFamily family = SharedWidgetFamily::systemSmall;
    bool vibrant = false;
    bool luminanceReduced = false;
};

namespace WidgetSnapshotDataPolicy {
// The sample data for a preview (the loader is not called), else what the loader gives.
std::optional<ScreenData> resolve(bool isPreview, const std::function<std::optional<ScreenData>()>& loadCached);
} // namespace WidgetSnapshotDataPolicy

// One face drawn as a widget: the face the family allows, its environment from
// the settings and the widget's own choices, or a small time card where the
// face does not fit.
struct SharedFaceWidgetView {
    SharedFaceWidgetConfiguration configuration;

    enum class Content { inlineTime, faceCanvas, sizeTimeCard, accessoryTimeCard };

    bool isConstrained() const { return configuration.vibrant || configuration.luminanceReduced; }
    QString resolvedFaceID() const;
    FaceEnvironment environment() const;
    Content content() const;
    // Whether the canvas lays the palette's background before the face draws.
    bool drawsPlain() const;
    // The colour the widget's container shows behind the content.
    Color containerBackground() const;
    QString timeString() const;
    QString accessibilityLabel() const;

    void render(GraphicsContext& context, QSizeF size) const;
};

} // namespace horvex
