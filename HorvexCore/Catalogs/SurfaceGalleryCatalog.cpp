/*
 * Answers what the galleries, lock screen and watch can offer, by filtering and ordering the lists
 * of the generated catalogue. Widget surfaces are looked up by their kind string, while faces pass
 * through the face registry before they count as available. Lists that are built once are kept in
 * function-local statics, and the others are rebuilt on each call. Small policies at the end of
 * the chain choose preview sizes and how often a watch face is redrawn.
 */
#include "Catalogs/SurfaceGalleryCatalog.h"

#include "Model/FaceRegistry.h"
#include "Model/RariradErudDeepLink.h"

#include <QSet>

namespace horvex {

namespace {
struct PreviewKindRow {
    WatchWidgetPreviewKind kind;
    const char* raw;
    const char* surfaceKind;
};
// Rows must stay in the order of the enum, because rawValue() uses the enum value as the index. A
// new kind needs its row at the same position.
constexpr PreviewKindRow previewKindRows[] = {
    {WatchWidgetPreviewKind::tideClock, "tideClock", "TideClockWidget"},
    {WatchWidgetPreviewKind::rain, "rain", "RainWidget"},
    {WatchWidgetPreviewKind::sevenDayForecast, "sevenDayForecast", "SevenDayForecastWidget"},
    {WatchWidgetPreviewKind::goldenHour, "goldenHour", "GoldenHourComplication"},
    {WatchWidgetPreviewKind::wordPhrase, "wordPhrase", "WordPhraseComplication"},
    {WatchWidgetPreviewKind::worldMoments, "worldMoments", "WorldMomentsWidget"},
    {WatchWidgetPreviewKind::moonPhase, "moonPhase", "MoonPhaseComplication"},
    {WatchWidgetPreviewKind::compliment, "compliment", "ComplimentWidget"},
    {WatchWidgetPreviewKind::poetic, "poetic", "PoeticWidget"},
};

// The first of the fixed watch widgets with this kind; every kind asked for here is in the list.
const WatchWidgetSurface& namedSurface(const char* kind)
{
    // The reference handed out points into the catalogue's own list, so that list must stay in
    // place for as long as the reference is used.
    for (const WatchWidgetSurface& surface : SurfaceGalleryCatalog::watchWidgets())
        if (surface.kind == QLatin1String(kind))
            return surface;
    // Ends the program, which is why no return follows.
    qFatal("watch widget surface %s is missing from the generated catalogue", kind);
}

// Keeps the order of the input and drops later items whose key was already seen: a, b, a becomes
// a, b.
template <class T, class Key>
QList<T> firstOccurrences(const QList<T>& items, Key key)
{
    QList<T> kept;
    QSet<QString> seen;
    for (const T& item : items) {
        const QString k = key(item);
        if (seen.contains(k))
            continue;
        seen.insert(k);
        kept.append(item);
    }
    return kept;
}
} // namespace

QString rawValue(WatchWidgetPreviewKind kind)
{
    // No range check, so the kind must be one of the declared values.
    return QString::fromLatin1(previewKindRows[int(kind)].raw);
}

std::optional<WatchWidgetPreviewKind> fromRawValueWatchWidgetPreviewKind(const QString& raw)
{
    // The match is exact and case-sensitive; an unknown string gives no kind.
    for (const auto& row : previewKindRows)
        if (raw == QLatin1String(row.raw))
            return row.kind;
    return std::nullopt;
}

std::optional<WatchWidgetPreviewKind> watchWidgetPreviewKind(const QString& surfaceKind)
{
    for (const auto& row : previewKindRows)
        if (surfaceKind == QLatin1String(row.surfaceKind))
            return row.kind;
    return std::nullopt;
}

const QList<WatchWidgetPreviewKind>& allWatchWidgetPreviewKinds()
{
    // Built from the table on first use, so it follows the table's order.
    static const QList<WatchWidgetPreviewKind> list = [] {
        QList<WatchWidgetPreviewKind> kinds;
        for (const auto& row : previewKindRows)
            kinds.append(row.kind);
        return kinds;
    }();
    return list;
}

std::optional<QUrl> WatchWidgetSurface::watchDeepLinkURL() const
{
    // No link without a face, nor for a face outside the watch catalogue. The test uses faceIDs(),
    // so the registry is not asked here.
    if (!deepLinkFaceID || !WatchFaceCatalog::faceIDs().contains(*deepLinkFaceID))
        return std::nullopt;
    return RariradErudDeepLink::face(*deepLinkFaceID).url();
}

namespace SurfaceGalleryCatalog {

const QList<WatchWidgetSurface>& watchWidgets()
{
    return GeneratedSurfaceCatalog::watchAccessorySurfaces();
}

// Each accessor searches once, on its first call, and keeps the reference. A kind missing from the
// catalogue therefore stops the program at that first call, not at start-up.
const WatchWidgetSurface& tideClock() { static const auto& s = namedSurface("TideClockWidget"); return s; }
const WatchWidgetSurface& rain() { static const auto& s = namedSurface("RainWidget"); return s; }
const WatchWidgetSurface& sevenDayForecast() { static const auto& s = namedSurface("SevenDayForecastWidget"); return s; }
const WatchWidgetSurface& goldenHour() { static const auto& s = namedSurface("GoldenHourComplication"); return s; }
const WatchWidgetSurface& wordPhrase() { static const auto& s = namedSurface("WordPhraseComplication"); return s; }
const WatchWidgetSurface& worldMoments() { static const auto& s = namedSurface("WorldMomentsWidget"); return s; }
const WatchWidgetSurface& moonPhase() { static const auto& s = namedSurface("MoonPhaseComplication"); return s; }
const WatchWidgetSurface& poetic() { static const auto& s = namedSurface("PoeticWidget"); return s; }
const WatchWidgetSurface& compliment() { static const auto& s = namedSurface("ComplimentWidget"); return s; }

QStringList roomFaceIDs()
{
    return firstOccurrences(GeneratedSurfaceCatalog::roomScreenFaceIDs(), [](const QString& id) { return id; });
}

} // namespace SurfaceGalleryCatalog

namespace LockScreenWidgetCatalog {

QString defaultSurfaceKind()
{
    return QStringLiteral("MoonPhaseComplication");
}

const QStringList& surfaceKinds()
{
    // This order is also the order of surfaces(), and membership here decides which kinds
    // surface() accepts.
    static const QStringList kinds{QStringLiteral("MoonPhaseComplication"), QStringLiteral("GoldenHourComplication"),
                                   QStringLiteral("RainWidget"), QStringLiteral("TideClockWidget"),
                                   QStringLiteral("PoeticWidget")};
    return kinds;
}

QList<WatchWidgetSurface> surfaces()
{
    QList<WatchWidgetSurface> list;
    // The kinds form the outer loop so that the result follows their order, not the catalogue's. A
    // kind without a surface is left out.
    for (const QString& kind : surfaceKinds())
        for (const WatchWidgetSurface& surface : SurfaceGalleryCatalog::watchWidgets())
            if (surface.kind == kind) {
                list.append(surface);
                // Only the first surface of a kind is taken, as in namedSurface().
                break;
            }
    return list;
}

WatchWidgetSurface surface(const std::optional<QString>& kind)
{
    // A kind that exists as a watch widget but is not in surfaceKinds(), such as
    // "WorldMomentsWidget", also becomes the default.
    const QString wanted = kind && surfaceKinds().contains(*kind) ? *kind : defaultSurfaceKind();
    const QList<WatchWidgetSurface> all = surfaces();
    for (const WatchWidgetSurface& s : all)
        if (s.kind == wanted)
            return s;
    // Every lock-screen kind is one of the fixed watch widgets.
    return SurfaceGalleryCatalog::moonPhase();
}

// What a widget must have loaded before it can draw, as combined flags. Weather and tide come
// together with the location. Kinds not named here, the moon phase among them, ask for nothing.
UtilityWidgetDataRequirements dataRequirements(const QString& kind)
{
    using R = UtilityWidgetDataRequirements;
    if (kind == QLatin1String("GoldenHourComplication"))
        return R::location();
    if (kind == QLatin1String("RainWidget") || kind == QLatin1String("PoeticWidget"))
        return R::location() | R::weather();
    if (kind == QLatin1String("TideClockWidget"))
        return R::location() | R::tide();
    return R::none();
}

double refreshInterval(const QString& kind)
{
    if (kind == QLatin1String("GoldenHourComplication"))
        return 900;
    if (kind == QLatin1String("TideClockWidget"))
        return 1800;
    // Also the answer for the weather-based kinds and for unknown ones.
    return 3600;
}

} // namespace LockScreenWidgetCatalog

namespace SurfaceGalleryGeometry {

double widgetCornerRadius(double height)
{
    // Scales with the height: 155 gives 21.67 and 310 gives 43.34.
    return height * 21.67 / 155.0;
}

double watchColumnMinimum(HorizontalClass horizontalClass)
{
    return horizontalClass == HorizontalClass::compact ? 150 : 210;
}

int watchWidgetColumnCount(HorizontalClass horizontalClass)
{
    return horizontalClass == HorizontalClass::compact ? 1 : 2;
}

double homeWidgetColumnMinimum(WidgetTier tier)
{
    // Every tier other than small shares the wider minimum.
    return tier == WidgetTier::small ? 138 : 260;
}

} // namespace SurfaceGalleryGeometry

namespace WatchFaceCatalog {

const QList<WatchForegroundPresentation>& presentations()
{
    return GeneratedSurfaceCatalog::watchForegroundPresentations();
}

const QStringList& faceIDs()
{
    // One entry per presentation, in catalogue order, so a face with two presentations is listed
    // twice.
    static const QStringList ids = [] {
        QStringList list;
        for (const auto& p : presentations())
            list.append(p.faceID);
        return list;
    }();
    return ids;
}

QList<WatchForegroundPresentation> availablePresentations()
{
    // Unique by presentation id, not by face, so two entries may still share a face.
    return firstOccurrences(presentations(), [](const WatchForegroundPresentation& p) { return p.id; });
}

// Only faces the registry can show: the settings validate the watch face against
// this list, so a presentation of a face that is not built must not pass.
QStringList availableFaceIDs()
{
    QStringList ids;
    // displayDescriptor() serves here as the test of whether the registry can show the face.
    for (const auto& p : availablePresentations())
        if (FaceRegistry::displayDescriptor(p.faceID))
            ids.append(p.faceID);
    // Needed although the presentations are already unique: two of them with different ids can
    // name the same face, which must be listed once.
    return firstOccurrences(ids, [](const QString& id) { return id; });
}

QList<FaceDescriptor> descriptors()
{
    // Follows faceIDs() entry by entry, repeats included, and skips ids without a descriptor.
    QList<FaceDescriptor> list;
    for (const QString& id : faceIDs())
        if (auto d = FaceRegistry::descriptor(id))
            list.append(*d);
    return list;
}

QList<FaceDescriptor> availableDescriptors()
{
    QList<FaceDescriptor> list;
    // Looks each face up again, because availableFaceIDs() hands back only the ids.
    for (const QString& id : availableFaceIDs())
        if (auto d = FaceRegistry::displayDescriptor(id))
            list.append(*d);
    return list;
}

} // namespace WatchFaceCatalog

namespace WatchRenderPolicy {

WatchRenderSchedule schedule(FaceCadence cadence, bool accessibilityReduceMotion, bool luminanceReduced)
{
    // The order of the tests sets the priority: reduced luminance wins over everything, so with
    // both flags set the face is drawn per minute. Reduced motion alone holds even a continuous
    // face to once per second.
    if (luminanceReduced)
        return WatchRenderSchedule::perMinute;
    if (accessibilityReduceMotion)
        return WatchRenderSchedule::perSecond;
    // Only a continuous cadence gets the continuous schedule; other cadences tick each second.
    return cadence == FaceCadence::continuous ? WatchRenderSchedule::continuous : WatchRenderSchedule::perSecond;
}

bool effectiveReducedMotion(bool accessibilityReduceMotion, bool luminanceReduced)
{
    // Reduced luminance counts as reduced motion, in keeping with the per-minute schedule above,
    // which leaves no room for smooth movement.
    return accessibilityReduceMotion || luminanceReduced;
}

} // namespace WatchRenderPolicy
} // namespace horvex
