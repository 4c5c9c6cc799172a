#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace horvex {

// Where a full-window clock was opened from; travels as the deep link's "source".
enum class ClockDetailSource { clockCatalog, widgetJourney, watchJourney, displayJourney, deepLink, legacyGallery };

QString rawValue(ClockDetailSource source);
// Exact, case-sensitive match of the six raw values.
std::optional<ClockDetailSource> fromRawValueClockDetailSource(const QString& raw);
const QList<ClockDetailSource>& allClockDetailSources();

} // namespace horvex
