#pragma once

#include "WidgetBundle.h"
#include "WidgetPlacements.h"
#include "WidgetTimeline.h"

#include <QImage>
#include <QSize>
#include <QUrl>

#include <optional>

namespace horvex {

// What one placed widget shows: its current timeline, the entry for a moment,
// and when it next needs attention. No timers here; the window schedules.
class WidgetContent {
public:
    explicit WidgetContent(WidgetPlacement placement);

    const WidgetPlacement& placement() const { return m_placement; }
    // New choices drop the timeline; the next `reload` builds one for them.
    void setPlacement(WidgetPlacement placement);
    WidgetDescriptor descriptor() const { return m_descriptor; }
    QSize pixelSize() const { return HorvexWidgetsBundle::pixelSize(m_descriptor.family); }

    // Asks the provider for a new timeline.
    void reload(Date now);
    bool hasTimeline() const { return m_clock.has_value() || m_utility.has_value(); }
    // The timeline's reload date has come, or the wall clock was set back to before the
    // timeline's first entry (or there is no timeline).
    bool needsReload(Date now) const;
    // The next moment something changes: the next entry's date or the reload date.
    std::optional<Date> nextWake(Date now) const;
    int entryCount() const;

    QImage render(Date now, double scale = 1.0) const;
    // What a screen reader says the widget shows at `now`: the clock face and its time ("Binary,
    // 5:47 PM"), or the instrument ("Temperature"); the widget's own name when it has no entry.
    QString spokenContent(Date now) const;
    std::optional<QUrl> link(Date now) const;

    // One entry drawn as its widget family shows it.
    static QImage render(const ClockEntry& entry, const WidgetEnvironment& environment, QSize size, double scale);
    static QImage render(const UtilityEntry& entry, const WidgetEnvironment& environment, QSize size, double scale);

private:
    WidgetEnvironment environment() const { return {m_descriptor.family, true, false}; }
    std::optional<Date> reloadDate() const;

    WidgetPlacement m_placement;
    WidgetDescriptor m_descriptor;
    std::optional<Timeline<ClockEntry>> m_clock;
    std::optional<Timeline<UtilityEntry>> m_utility;
};

} // namespace horvex
