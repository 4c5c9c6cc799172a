#pragma once

#include "ClockWidgetIntent.h"
#include "UtilityWidgetIntent.h"
#include "Model/HorvexSettings.h"
#include "Model/ScreenData.h"
#include "Model/WidgetTier.h"
#include "Platform/Date.h"

#include <QList>
#include <QString>

#include <optional>

namespace horvex {

// When the host asks a widget's provider for its next timeline.
struct TimelineReloadPolicy {
    enum class Kind { atEnd, after, never };
    Kind kind = Kind::atEnd;
    Date date; // for `after`

    static TimelineReloadPolicy atEnd() { return {Kind::atEnd, {}}; }
    static TimelineReloadPolicy after(Date date) { return {Kind::after, date}; }
    static TimelineReloadPolicy never() { return {Kind::never, {}}; }
    friend bool operator==(const TimelineReloadPolicy&, const TimelineReloadPolicy&) = default;
};

template <class Entry>
struct Timeline {
    QList<Entry> entries; // in date order
    TimelineReloadPolicy policy;

    // When the host asks again: the last entry's date for `atEnd`, the policy's
    // date for `after`, never otherwise.
    std::optional<Date> reloadDate() const
    {
        switch (policy.kind) {
        case TimelineReloadPolicy::Kind::atEnd:
            if (entries.isEmpty())
                return std::nullopt;
            return entries.last().date;
        case TimelineReloadPolicy::Kind::after: return policy.date;
        case TimelineReloadPolicy::Kind::never: break;
        }
        return std::nullopt;
    }
    // The entry shown at `at`: the last one whose date has come, else the first.
    const Entry* entryAt(Date at) const
    {
        if (entries.isEmpty())
            return nullptr;
        const Entry* shown = &entries.first();
        for (const Entry& e : entries)
            if (e.date <= at)
                shown = &e;
        return shown;
    }
    // Whether the timeline was made for `at`: its entries start at the moment it was asked for
    // (or the step before), so a moment before its first entry means the wall clock has been
    // set back since, and every entry lies in a future that is not there yet.
    bool covers(Date at) const { return entries.isEmpty() || entries.first().date <= at; }
    // The first entry date after `at`.
    std::optional<Date> nextEntryDate(Date at) const
    {
        for (const Entry& e : entries)
            if (e.date > at)
                return e.date;
        return std::nullopt;
    }
};

// The fixed settings placeholders and previews draw with; they never read the suite.
HorvexSettings previewSettings();

// One moment of a clock widget.
struct ClockEntry {
    Date date;
    HorvexSettings settings;
    QString faceID;
    std::optional<QString> themeID;
    std::optional<QString> language;
    std::optional<QString> variantID;
    std::optional<QString> locationOverride; // never set
    std::optional<ScreenData> data;
};

// The clock widgets' timelines. Reads the shared settings and the cache afresh on
// every call and keeps nothing, so concurrent calls are safe.
struct FaceProvider {
    ClockEntry placeholder(Date now = Date::now()) const;
    ClockEntry snapshot(const ClockWidgetIntent& intent, bool isPreview, Date now = Date::now()) const;
    // 60 entries from `now` floored to the step (five minutes for the word clock,
    // one minute otherwise), reload at the end. Each entry's data is graded by
    // its own date, so an entry drawn after the cache has aged says so.
    Timeline<ClockEntry> timeline(const ClockWidgetIntent& intent, Date now = Date::now()) const;

    static constexpr double staleAfter = 1800;
};

// One moment of a utility widget.
struct UtilityEntry {
    Date date;
    HorvexSettings settings;
    QString utilityID;
    ScreenData data;
};

struct UtilityProvider {
    WidgetTier tier = WidgetTier::small;

    UtilityEntry placeholder(Date now = Date::now()) const;
    UtilityEntry snapshot(const UtilityWidgetIntent& intent, bool isPreview, Date now = Date::now()) const;
    // Golden hour and world moments show times that move: an entry a minute for
    // an hour. Every other utility: one entry, renewed after its refresh interval.
    Timeline<UtilityEntry> timeline(const UtilityWidgetIntent& intent, Date now = Date::now()) const;

    // The base entry for a settings record (cache read unless `mockData`).
    UtilityEntry baseEntry(const QString& requestedID, const HorvexSettings& settings, Date now, bool mockData) const;
    // Whether the utility's timeline runs minute by minute.
    static bool updatesEveryMinute(const QString& utilityID);
};

} // namespace horvex
