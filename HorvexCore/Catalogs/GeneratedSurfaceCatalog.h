#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace horvex {

// Widget families a surface preview can take.
enum class SurfacePreviewFamily {
    accessoryRectangular,
    accessoryCircular,
    accessoryCorner,
    accessoryInline,
    systemSmall,
    systemMedium,
    systemLarge,
    systemExtraLarge,
};

QString rawValue(SurfacePreviewFamily family);
std::optional<SurfacePreviewFamily> fromRawValueSurfacePreviewFamily(const QString& raw);
const QList<SurfacePreviewFamily>& allSurfacePreviewFamilies();

// A watch accessory widget or complication.
struct WatchWidgetSurface {
    QString kind;  // also its identity
    QString name;
    QList<SurfacePreviewFamily> families;  // in preference order
    std::optional<QString> deepLinkFaceID;

    const QString& id() const { return kind; }
    // "rariraderud://face/<id>" without a source, only for a deep-link face that
    // is a watch face; absent otherwise.
    std::optional<QUrl> watchDeepLinkURL() const;
    // The family when supported, else the first supported one (the family itself
    // when the surface lists none).
    SurfacePreviewFamily normalizedFamily(SurfacePreviewFamily family) const;

    friend bool operator==(const WatchWidgetSurface&, const WatchWidgetSurface&) = default;
};

// A face a watch app shows in its foreground.
struct WatchForegroundPresentation {
    QString id;
    QString faceID;
    std::optional<QString> variantID;
    friend bool operator==(const WatchForegroundPresentation&, const WatchForegroundPresentation&) = default;
};

// The compiled-in id lists that decide what each surface may offer. The lists
// are returned exactly as written: nothing here deduplicates them or checks them
// against the face registry; their readers do what they need.
namespace GeneratedSurfaceCatalog {
const QStringList& quellorHomeNativeWidgetIDs();
const QStringList& roomScreenFaceIDs();
const QStringList& pendingRoomScreenFaceIDs();
const QStringList& afterDarkFaceIDs();
const QStringList& pendingAfterDarkFaceIDs();
const QList<WatchForegroundPresentation>& watchForegroundPresentations();
const QList<WatchForegroundPresentation>& pendingWatchForegroundPresentations();
const QList<WatchWidgetSurface>& watchAccessorySurfaces();
const QStringList& featuredContentIDs();
} // namespace GeneratedSurfaceCatalog

} // namespace horvex
