/*
 * Supplies fixed lists of face, widget and watch surface identifiers, together with the conversion
 * between preview families and their text names. Each list is a function-local static, built on
 * the first call and then handed out by const reference, so callers share one copy and may keep
 * the reference. The identifiers are plain strings that nothing here checks against the faces
 * themselves, so a misspelt one goes unnoticed in this code. Order is part of the data, above all
 * in a surface's families, where normalizedFamily() falls back to the first.
 */
#include "Catalogs/GeneratedSurfaceCatalog.h"

namespace horvex {

namespace {
// Indexed by the enum's integer value, so the names must stand in the order of the enumerators. A
// family added in the middle of the enum needs its name at the same place here, or later families
// take their neighbour's name.
constexpr const char* familyRawValues[] = {"accessoryRectangular", "accessoryCircular", "accessoryCorner",
                                           "accessoryInline",      "systemSmall",       "systemMedium",
                                           "systemLarge",          "systemExtraLarge"};

// Items are read as Latin-1, which suits the ASCII identifiers used below; a character outside it
// would come out garbled.
QStringList strings(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromLatin1(item);
    return list;
}
} // namespace

// The index is not checked: a value cast from an integer outside the enum would read past the
// table.
QString rawValue(SurfacePreviewFamily family)
{
    return QString::fromLatin1(familyRawValues[int(family)]);
}

// The reverse of rawValue(). The match is exact and case-sensitive, so "systemsmall" finds
// nothing.
std::optional<SurfacePreviewFamily> fromRawValueSurfacePreviewFamily(const QString& raw)
{
    // Only families in allSurfacePreviewFamilies() are tried, so one left out of that list would
    // have a name but could not be read back from it.
    for (SurfacePreviewFamily f : allSurfacePreviewFamilies())
        if (raw == QLatin1String(familyRawValues[int(f)]))
            return f;
    return std::nullopt;
}

const QList<SurfacePreviewFamily>& allSurfacePreviewFamilies()
{
    using F = SurfacePreviewFamily;
    static const QList<F> list{F::accessoryRectangular, F::accessoryCircular, F::accessoryCorner,
                               F::accessoryInline,      F::systemSmall,       F::systemMedium,
                               F::systemLarge,          F::systemExtraLarge};
    return list;
}

// Swaps a family the surface does not offer for its first one. The seven day forecast lists only
// accessoryRectangular, so a request for accessoryCircular comes back as accessoryRectangular.
SurfacePreviewFamily WatchWidgetSurface::normalizedFamily(SurfacePreviewFamily family) const
{
    // An empty list sets no limit, so the request passes unchanged; this also keeps first() from
    // being called on an empty list.
    if (families.isEmpty() || families.contains(family))
        return family;
    return families.first();
}

namespace GeneratedSurfaceCatalog {

const QStringList& quellorHomeNativeWidgetIDs()
{
    static const QStringList list = strings({"master-digital", "clock", "weather", "timezone"});
    return list;
}

const QStringList& roomScreenFaceIDs()
{
    static const QStringList list =
        strings({"wordclock", "braun", "anti-grid", "quellor-sky", "cosmic", "plainlanguage", "day-arc", "moon-track",
                 "ascii-globe", "spoken", "dial", "tide", "lorenz", "mandaza", "concentric"});
    return list;
}

// None of these identifiers appears in roomScreenFaceIDs(); the two lists are kept apart, and
// moving a face means taking it out of one and adding it to the other.
const QStringList& pendingRoomScreenFaceIDs()
{
    static const QStringList list = strings({"about-time", "inkwell-ledger", "warp", "orbital", "lumina"});
    return list;
}

const QStringList& afterDarkFaceIDs()
{
    static const QStringList list =
        strings({"space-rage-sortie", "space-rage-convoy", "meteor-warp", "meteor-bounce"});
    return list;
}

const QStringList& pendingAfterDarkFaceIDs()
{
    // Empty, yet still a static object, because callers receive a reference.
    static const QStringList none;
    return none;
}

const QList<WatchForegroundPresentation>& watchForegroundPresentations()
{
    auto s = [](const char* text) { return QString::fromLatin1(text); };
    static const QList<WatchForegroundPresentation> list{
        {s("watch-app-wordclock"), s("wordclock"), std::nullopt},
        {s("watch-app-binary"), s("binary"), std::nullopt},
        {s("watch-app-spoken"), s("spoken"), std::nullopt},
        {s("watch-app-year"), s("year"), std::nullopt},
        {s("watch-app-braun"), s("braun"), std::nullopt},
        {s("watch-app-moon-track"), s("moon-track"), std::nullopt},
    };
    return list;
}

// The face cannot be worked out from the presentation's own identifier: "watch-app-minimalist"
// uses the face "braun" with the extra value "minimalist", and "watch-app-cipher-roman" uses
// "cipher" with "roman". Entries without such a value hold nullopt. As "braun" also occurs in
// watchForegroundPresentations(), a face identifier alone does not single out an entry across both
// lists.
const QList<WatchForegroundPresentation>& pendingWatchForegroundPresentations()
{
    auto s = [](const char* text) { return QString::fromLatin1(text); };
    static const QList<WatchForegroundPresentation> list{
        {s("watch-app-dial"), s("dial"), s("plain")},
        {s("watch-app-cipher-roman"), s("cipher"), s("roman")},
        {s("watch-app-minimalist"), s("braun"), s("minimalist")},
        {s("watch-app-skagen"), s("skagen"), std::nullopt},
        {s("watch-app-station-master"), s("station-master"), std::nullopt},
        {s("watch-app-daisy-clock"), s("daisy-clock"), std::nullopt},
        {s("watch-app-about-time"), s("about-time"), std::nullopt},
    };
    return list;
}

// Put the preferred family first in each entry, as that is the one normalizedFamily() falls back
// to; here it is accessoryRectangular throughout. The last value is not a unique key:
// "wordWeather" and "spoken" each serve two widgets, and the compliment widget has none.
const QList<WatchWidgetSurface>& watchAccessorySurfaces()
{
    using F = SurfacePreviewFamily;
    auto s = [](const char* text) { return QString::fromLatin1(text); };
    static const QList<WatchWidgetSurface> list{
        {s("TideClockWidget"), s("Tide Clock"),
         {F::accessoryRectangular, F::accessoryCircular, F::accessoryCorner, F::accessoryInline}, s("tide")},
        {s("RainWidget"), s("Rain"), {F::accessoryRectangular, F::accessoryCircular, F::accessoryInline},
         s("wordWeather")},
        {s("SevenDayForecastWidget"), s("Seven Day Forecast"), {F::accessoryRectangular}, s("wordWeather")},
        {s("GoldenHourComplication"), s("Golden Hour"),
         {F::accessoryRectangular, F::accessoryCircular, F::accessoryCorner, F::accessoryInline}, s("day-arc")},
        {s("MoonPhaseComplication"), s("Moon Phase"),
         {F::accessoryRectangular, F::accessoryCircular, F::accessoryCorner, F::accessoryInline}, s("moon-track")},
        {s("WorldMomentsWidget"), s("World Moments"),
         {F::accessoryRectangular, F::accessoryCircular, F::accessoryInline}, s("spoken")},
        {s("WordPhraseComplication"), s("Word Phrase"), {F::accessoryRectangular, F::accessoryInline},
         s("wordclock")},
        {s("ComplimentWidget"), s("Compliment"), {F::accessoryRectangular}, std::nullopt},
        {s("PoeticWidget"), s("Poetic"), {F::accessoryRectangular, F::accessoryCircular, F::accessoryInline},
         s("spoken")},
    };
    return list;
}

// Being listed here is independent of the watch lists above: "skagen" and "daisy-clock" are
// featured although their watch presentations are in the pending list. "minimalist" stands here as
// an identifier of its own, not as a value attached to "braun".
const QStringList& featuredContentIDs()
{
    static const QStringList list = strings(
        {"year", "ascii-globe", "binary", "dial", "ipa", "digit-cascade", "flipboard", "concentric", "ishihara",
         "googly", "quasar", "bloom", "daisy-clock", "bloom-digits", "bloom-hour", "donut", "wordclock", "ipa-grid",
         "stellar-parallax-anchors", "syntax-tree", "hesitant", "ink-splat", "morse-tree", "fibonacci",
         "bitwheel-constellation", "republican", "refract", "heptapod", "meteor-ember", "vernier-combination",
         "anti-grid", "orbits-arrival", "ginkgo-garland", "skagen", "code-curtain", "mandaza", "flow", "magnifier",
         "braun", "glass", "minimalist", "vernier", "rotor", "carousel", "planetary-hours", "circular-calendar",
         "polyrhythm", "moon-track", "spoken", "tide", "cosmic", "neon"});
    return list;
}

} // namespace GeneratedSurfaceCatalog
} // namespace horvex
