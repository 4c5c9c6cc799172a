#pragma once

#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Catalogs/UtilityWidgetCatalog.h"
#include "Model/WidgetTier.h"
#include "Model/ClockFace.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace horvex {

// The watch widgets a gallery can preview.
enum class WatchWidgetPreviewKind {
    tideClock,
    rain,
    sevenDayForecast,
    goldenHour,
    wordPhrase,
    worldMoments,
    moonPhase,
    compliment,
    poetic,
};

QString rawValue(WatchWidgetPreviewKind kind);
std::optional<WatchWidgetPreviewKind> fromRawValueWatchWidgetPreviewKind(const QString& raw);
// The preview kind made from a surface kind ("TideClockWidget" -> tideClock).
std::optional<WatchWidgetPreviewKind> watchWidgetPreviewKind(const QString& surfaceKind);
const QList<WatchWidgetPreviewKind>& allWatchWidgetPreviewKinds();

enum class WatchRenderSchedule { perMinute, perSecond, continuous };

namespace SurfaceGalleryCatalog {
const QList<WatchWidgetSurface>& watchWidgets();
const WatchWidgetSurface& tideClock();
const WatchWidgetSurface& rain();
const WatchWidgetSurface& sevenDayForecast();
const WatchWidgetSurface& goldenHour();
const WatchWidgetSurface& wordPhrase();
const WatchWidgetSurface& worldMoments();
const WatchWidgetSurface& moonPhase();
const WatchWidgetSurface& poetic();
const WatchWidgetSurface& compliment();
// The room-screen faces, first occurrence of each kept.
QStringList roomFaceIDs();
} // namespace SurfaceGalleryCatalog

namespace LockScreenWidgetCatalog {
QString defaultSurfaceKind();
const QStringList& surfaceKinds();
QList<WatchWidgetSurface> surfaces();
// Never absent: an unknown or absent kind gives the default surface.
WatchWidgetSurface surface(const std::optional<QString>& kind);
UtilityWidgetDataRequirements dataRequirements(const QString& kind);
double refreshInterval(const QString& kind);
} // namespace LockScreenWidgetCatalog

// Proportions at which a gallery draws widget and watch previews; aspects are
// width over height.
namespace SurfaceGalleryGeometry {
enum class HorizontalClass { compact, regular };

inline constexpr double compactAspect = 1.0;
inline constexpr double standardAspect = 329.0 / 155.0;
inline constexpr double showcaseAspect = 329.0 / 345.0;
inline constexpr double extraLargeAspect = 2.0;
inline constexpr double smartStackAspect = 194.0 / 81.0;
inline constexpr double watchCaseAspect = 10.0 / 11.0;
inline constexpr double watchScreenAspect = 26.0 / 31.0;
// In unit coordinates of the watch case.
inline const QRectF watchScreenFrame{1.0 / 13.0, 19.0 / 286.0, 4.0 / 5.0, 124.0 / 143.0};

double widgetCornerRadius(double height);
double watchColumnMinimum(HorizontalClass horizontalClass);
int watchWidgetColumnCount(HorizontalClass horizontalClass);
double homeWidgetColumnMinimum(WidgetTier tier);
} // namespace SurfaceGalleryGeometry

namespace WatchFaceCatalog {
const QList<WatchForegroundPresentation>& presentations();
const QStringList& faceIDs();
QList<WatchForegroundPresentation> availablePresentations();
QStringList availableFaceIDs();
QList<FaceDescriptor> descriptors();
QList<FaceDescriptor> availableDescriptors();
} // namespace WatchFaceCatalog

namespace WatchRenderPolicy {
WatchRenderSchedule schedule(FaceCadence cadence, bool accessibilityReduceMotion, bool luminanceReduced);
bool effectiveReducedMotion(bool accessibilityReduceMotion, bool luminanceReduced);
} // namespace WatchRenderPolicy

} // namespace horvex
