/*
 * Turns a widget's chosen ids into dated entries ready to draw, for clock faces and for utilities.
 * Both providers take the same path: settings are loaded, or fixed ones used for a preview, the
 * requested ids are resolved to usable ones, and screen data is attached to the entry. A timeline
 * adds the dates and the policy that says when to ask again. The clock path grades its data anew
 * for each date, while the utility path builds one base entry and reuses it.
 */
#include "WidgetTimeline.h"

#include "Catalogs/SharedFaceWidget.h"
#include "Catalogs/UtilityWidgetCatalog.h"
#include "Catalogs/WidgetCatalog.h"
#include "Data/ScreenDataCache.h"
#include "Data/ScreenDataResolver.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/DefaultsStore.h"

namespace horvex {

// Starts from a default record and assigns these fields outright, so a later change to their
// defaults does not alter how previews look.
HorvexSettings previewSettings()
{
    HorvexSettings s;
    s.twelveHour = false;
    s.useUTC = false;
    s.keepAwake = true;
    s.burnInShift = true;
    s.selectedFaceID = QStringLiteral("wordclock");
    s.watchSelectedFaceID = QStringLiteral("wordclock");
    s.paletteID = FacePalette::bio().id;
    s.faceVariants.clear();
    s.faceLanguages.clear();
    s.facePalettes.clear();
    s.location.reset();
    s.locationMode = LocationMode::automatic;
    s.introducedFaceIDs.clear();
    s.showFaceIntro = true;
    s.temperatureUnit = TemperatureUnit::automatic;
    s.hasCompletedAppTour = false;
    s.widgetDefaultFaceIDs.clear();
    s.utilityDefaultIDs.clear();
    return s;
}

// ---- Clock widgets ------------------------------------------------------------

ClockEntry FaceProvider::placeholder(Date now) const
{
    // The face id repeats the one in previewSettings(), so a change to either has to be made in
    // both places.
    return {now, previewSettings(), QStringLiteral("wordclock"), std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, ScreenData::mock()};
}

ClockEntry FaceProvider::snapshot(const ClockWidgetIntent& intent, bool isPreview, Date now) const
{
    const HorvexSettings settings = isPreview ? previewSettings() : HorvexSettings::load(HorvexSettings::sharedDefaults());
    // The three ids are normalized together; entries below take face, palette and variant from
    // this result, not from the intent. The language alone passes through as chosen.
    const FaceRegistry::WidgetSelection s =
        FaceRegistry::normalizedWidgetSelection(intent.faceID(), intent.variantID(), intent.themeID());
    ClockEntry entry{now, settings, s.faceID, s.paletteID, intent.languageID(), s.variantID, std::nullopt, std::nullopt};
    entry.data = WidgetSnapshotDataPolicy::resolve(isPreview, [] { return ScreenDataCache::load(); });
    return entry;
}

Timeline<ClockEntry> FaceProvider::timeline(const ClockWidgetIntent& intent, Date now) const
{
    const ClockWidgetIntent::Selection chosen = intent.selection();
    const std::optional<QString> language = intent.languageID();
    const HorvexSettings settings = HorvexSettings::load(HorvexSettings::sharedDefaults());
    const FaceRegistry::WidgetSelection s =
        FaceRegistry::normalizedWidgetSelection(chosen.faceID, chosen.variantID, chosen.paletteID);

    // The step depends on the normalized face, so this has to follow the normalization: an id that
    // was replaced there would otherwise pick the wrong spacing.
    const auto resolution = WidgetTimelinePlanner::resolution(s.faceID);
    const QList<Date> dates =
        WidgetTimelinePlanner::entryDates(now, resolution, WidgetTimelinePlanner::defaultWindow(resolution));

    // The cache is read once; only the age is judged again at each entry's date
    // (or now, for the entry already showing), so the last entries of an hour
    // say "stale" once the data will be.
    const auto weather = ScreenDataCache::loadWeather();
    const auto tide = ScreenDataCache::loadTide();
    ScreenDataResolver::Dependencies dependencies;
    // Both loaders hand back the copies read above, by reference, so those locals must outlive
    // every resolve call in the loop.
    dependencies.loadWeather = [&weather] { return weather; };
    dependencies.loadTide = [&tide] { return tide; };

    Timeline<ClockEntry> result;
    result.policy = TimelineReloadPolicy::atEnd();
    result.entries.reserve(dates.size());
    std::optional<ScreenData> previous;
    for (const Date date : dates) {
        // The first date is floored to the step and may lie before now. With five-minute steps and
        // now at 10:07 it is 10:05, but its data is judged at 10:07; the 10:10 entry is judged at
        // 10:10.
        const Date judgedAt = std::max(date, now);
        dependencies.now = [judgedAt] { return judgedAt; };
        ScreenData data = ScreenDataResolver::resolveCached(settings, ScreenDataResolver::Requirements::all(),
                                                            ScreenDataResolver::LocationPolicy::allowDefault,
                                                            staleAfter, dependencies);
        // Entries that grade alike share one value, as the whole timeline used to.
        if (previous && *previous == data)
            data = *previous;
        else
            previous = data;
        // Moving the data out is harmless, since previous keeps its own copy for the next
        // comparison.
        result.entries.append(
            {date, settings, s.faceID, s.paletteID, language, s.variantID, std::nullopt, std::move(data)});
    }
    return result;
}

// ---- Utility widgets ----------------------------------------------------------

bool UtilityProvider::updatesEveryMinute(const QString& utilityID)
{
    // World moments show the time in other places: a clock that changes every minute.
    return utilityID == QLatin1String("golden-hour") || utilityID == QLatin1String("world-moments");
}

UtilityEntry UtilityProvider::placeholder(Date now) const
{
    return {now, previewSettings(), UtilityWidgetCatalog::resolveUtilityID(std::nullopt, tier), ScreenData::mock()};
}

// Shared by snapshot and timeline. The id is resolved for this provider's tier first, and sample
// data is returned before the missing descriptor is considered, so a preview has data to draw even
// then.
UtilityEntry UtilityProvider::baseEntry(const QString& requestedID, const HorvexSettings& settings, Date now,
                                        bool mockData) const
{
    const QString id = UtilityWidgetCatalog::resolveUtilityID(requestedID, tier);
    const auto descriptor = UtilityWidgetCatalog::descriptor(id);
    if (mockData)
        return {now, settings, descriptor ? descriptor->id : id, ScreenData::mock()};
    // Without a descriptor there are no requirements to resolve, so the entry says its data is
    // unavailable and the cache is left alone.
    if (!descriptor) {
        ScreenData none;
        none.status = DataStatus::unavailable;
        return {now, settings, id, none};
    }
    const auto requirements = ScreenDataResolver::Requirements{descriptor->dataRequirements.screenDataRequirements()};
    // The place the application shows: the stored one, else the default place it falls back to,
    // so a widget never asks for a place the application already uses.
    ScreenDataResolver::Dependencies dependencies = ScreenDataResolver::Dependencies::live();
    // Ages are measured from the caller's moment instead of the live clock, so an entry drawn for
    // a given date is graded for that date.
    dependencies.now = [now] { return now; };
    return {now, settings, descriptor->id,
            ScreenDataResolver::resolveCached(settings, requirements, ScreenDataResolver::LocationPolicy::allowDefault,
                                              descriptor->refreshInterval, dependencies)};
}

UtilityEntry UtilityProvider::snapshot(const UtilityWidgetIntent& intent, bool isPreview, Date now) const
{
    const HorvexSettings settings = isPreview ? previewSettings() : HorvexSettings::load(HorvexSettings::sharedDefaults());
    return baseEntry(intent.utilityID(), settings, now, isPreview);
}

Timeline<UtilityEntry> UtilityProvider::timeline(const UtilityWidgetIntent& intent, Date now) const
{
    const HorvexSettings settings = HorvexSettings::load(HorvexSettings::sharedDefaults());
    const UtilityEntry base = baseEntry(intent.utilityID(), settings, now, false);
    Timeline<UtilityEntry> result;
    // Tests the resolved id, not the requested one, so a request that falls back to another
    // utility gets that utility's rhythm.
    if (updatesEveryMinute(base.utilityID)) {
        for (const Date date :
             WidgetTimelinePlanner::entryDates(now, WidgetTimelinePlanner::Resolution::minute, 3600)) {
            // Only the date differs between these copies; settings and data stay as read for the
            // base entry.
            UtilityEntry e = base;
            e.date = date;
            result.entries.append(std::move(e));
        }
        result.policy = TimelineReloadPolicy::atEnd();
        return result;
    }
    const auto descriptor = UtilityWidgetCatalog::descriptor(base.utilityID);
    // The same interval serves as the age limit in baseEntry. Without a descriptor an hour is
    // used: a base entry at 14:20 is renewed at 15:20.
    const double interval = descriptor ? descriptor->refreshInterval : 3600;
    result.entries.append(base);
    result.policy = TimelineReloadPolicy::after(base.date.addingTimeInterval(interval));
    return result;
}

} // namespace horvex
