#pragma once

#include "Model/ClockFace.h"

#include <QList>
#include <QString>
#include <optional>

namespace horvex {

// A daybook on ruled paper: the day's nine journal entries (observations, good
// news, a weather note, a line about time) appear as their times come, under the
// date, with the time written at the foot beside a line that grows each minute.
class InkwellLedgerFace : public ClockFace {
public:
    enum class EntryKind { opening, observation, goodNews, weather, aboutTime, fieldNote, closing };
    static QString rawValue(EntryKind kind);
    static std::optional<EntryKind> entryKindFromRawValue(const QString& raw);

    struct JournalEntry {
        int minuteOfDay = 0;
        EntryKind kind = EntryKind::opening;
        QString eyebrow;
        QString title;
        QString detail;
        friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
    };

    static const FaceDescriptor& descriptor();
    static const QList<FacePalette>& palettes();
    const FaceDescriptor& faceDescriptor() const override { return descriptor(); }
    void render(GraphicsContext& context, SizeF size, Date date, const FaceEnvironment& env) const override;

    // year × 372 + month × 31 + day on the clock's calendar.
    static int daySeed(Date date, bool useUTC);
    // The day's nine entries, in time order. `age` is an old reading's ("3 H AGO"), empty for a
    // current one.
    static QList<JournalEntry> entries(Date date, bool useUTC, const std::optional<WeatherData>& weather,
                                       bool fahrenheit, const QString& age = {});
    // "23°C, a partly clouded sky".
    static QString weatherSummary(const WeatherData& weather, bool fahrenheit);
    // The entries due by a minute of the day, the latest `maximum` of them; the
    // opening entry alone before any is due.
    static QList<JournalEntry> visibleEntries(const QList<JournalEntry>& entries, int minuteOfDay, int maximum);
    // "Saturday, December 12, 2026".
    static QString dateHeading(Date date, bool useUTC);
};

} // namespace horvex
