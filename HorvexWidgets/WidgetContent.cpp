/*
 * Keeps the timeline of one placed widget and answers from it what to draw, say and open, and when
 * to wake. A reload fills either the clock or the utility timeline, and new choices empty both, so
 * at most one is held and the other methods just test which is present. Times are passed in by the
 * caller, who is expected to check needsReload, reload if told to, render, and sleep until
 * nextWake.
 */
#include "WidgetContent.h"

#include "Catalogs/SharedFaceWidget.h"
#include "Catalogs/UtilityWidgetCatalog.h"
#include "Model/ClockTime.h"
#include "Model/FaceRegistry.h"
#include "Platform/Surface/GraphicsContext.h"

#include <cmath>

namespace horvex {

namespace {

QImage canvas(QSize size, double scale)
{
    // Rounds instead of cutting off: a width of 155 at scale 1.25 is 193.75 and gives 194 pixels.
    const QSize pixels(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be filled. The black stays visible wherever a
    // view paints nothing.
    image.fill(Qt::black);
    return image;
}

} // namespace

// The descriptor is looked up from m_placement, not from the moved-from parameter, which relies on
// m_placement being declared first.
WidgetContent::WidgetContent(WidgetPlacement placement)
    : m_placement(std::move(placement)),
      m_descriptor(m_placement.descriptor().value_or(HorvexWidgetsBundle::widgets().first()))
{
}

void WidgetContent::setPlacement(WidgetPlacement placement)
{
    m_placement = std::move(placement);
    m_descriptor = m_placement.descriptor().value_or(HorvexWidgetsBundle::widgets().first());
    m_clock.reset();
    m_utility.reset();
}

void WidgetContent::reload(Date now)
{
    if (m_descriptor.isClock)
        m_clock = FaceProvider{}.timeline(m_placement.clockIntent(), now);
    else
        m_utility = UtilityProvider{m_descriptor.tier}.timeline(m_placement.utilityIntent(), now);
}

std::optional<Date> WidgetContent::reloadDate() const
{
    if (m_clock)
        return m_clock->reloadDate();
    if (m_utility)
        return m_utility->reloadDate();
    return std::nullopt;
}

bool WidgetContent::needsReload(Date now) const
{
    if (!hasTimeline())
        return true;
    // hasTimeline() was true, so without a clock timeline the utility one must exist.
    if (!(m_clock ? m_clock->covers(now) : m_utility->covers(now)))
        return true;
    const auto date = reloadDate();
    // A reload date equal to now is already due; a timeline without one is never due by date.
    return date && *date <= now;
}

std::optional<Date> WidgetContent::nextWake(Date now) const
{
    std::optional<Date> next = m_clock ? m_clock->nextEntryDate(now) : m_utility ? m_utility->nextEntryDate(now)
                                                                                 : std::nullopt;
    const auto reload = reloadDate();
    // The earlier moment wins: an entry at 10:05 and a reload at 10:00 give 10:00. With neither
    // there is nothing to wake for.
    if (reload && (!next || *reload < *next))
        next = reload;
    return next;
}

int WidgetContent::entryCount() const
{
    return int(m_clock ? m_clock->entries.size() : m_utility ? m_utility->entries.size() : 0);
}

QImage WidgetContent::render(const ClockEntry& entry, const WidgetEnvironment& environment, QSize size, double scale)
{
    QImage image = canvas(size, scale);
    {
        GraphicsContext context(image, scale);
        FaceWidgetView{entry, environment}.render(context, QSizeF(size));
    }
    return image;
}

QImage WidgetContent::render(const UtilityEntry& entry, const WidgetEnvironment& environment, QSize size,
                             double scale)
{
    QImage image = canvas(size, scale);
    {
        GraphicsContext context(image, scale);
        UtilityWidgetView{entry, environment}.render(context, QSizeF(size));
    }
    return image;
}

QImage WidgetContent::render(Date now, double scale) const
{
    if (m_clock)
        if (const ClockEntry* entry = m_clock->entryAt(now))
            return render(*entry, environment(), pixelSize(), scale);
    if (m_utility)
        if (const UtilityEntry* entry = m_utility->entryAt(now))
            return render(*entry, environment(), pixelSize(), scale);
    // Reached without a timeline or without an entry for this moment; the widget is then plain
    // black.
    return canvas(pixelSize(), scale);
}

QString WidgetContent::spokenContent(Date now) const
{
    if (m_clock)
        if (const ClockEntry* entry = m_clock->entryAt(now)) {
            const QString faceID = SharedFaceWidgetView{FaceWidgetView{*entry, environment()}.configuration()}
                                       .resolvedFaceID();
            const std::optional<FaceDescriptor> face = FaceRegistry::displayDescriptor(faceID);
            // The time spoken is `now`, not the entry's date, which may lie earlier; the entry
            // only supplies the UTC and twelve-hour settings.
            const QString time = ClockTime(now, entry->settings.useUTC).timeString(entry->settings.twelveHour);
            return (face ? face->name : m_descriptor.displayName) + QStringLiteral(", ") + time;
        }
    if (m_utility)
        if (const UtilityEntry* entry = m_utility->entryAt(now))
            if (const auto utility = UtilityWidgetCatalog::descriptor(entry->utilityID))
                return utility->name;
    return m_descriptor.displayName;
}

std::optional<QUrl> WidgetContent::link(Date now) const
{
    if (m_clock)
        if (const ClockEntry* entry = m_clock->entryAt(now))
            return FaceWidgetView{*entry, environment()}.url();
    if (m_utility)
        if (const UtilityEntry* entry = m_utility->entryAt(now))
            return UtilityWidgetView{*entry, environment()}.url();
    return std::nullopt;
}

} // namespace horvex
