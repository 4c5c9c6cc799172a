#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace horvex {

enum class TemperatureUnit { automatic, celsius, fahrenheit };

// "auto", "celsius", "fahrenheit".
QString rawValue(TemperatureUnit unit);
std::optional<TemperatureUnit> temperatureUnitFromRawValue(const QString& raw);

// Whether temperatures show in Fahrenheit. `automatic` follows the locale's
// region: the United States, Liberia and Myanmar use Fahrenheit; any other
// region, or a locale with no region, Celsius.
bool isFahrenheit(TemperatureUnit unit, const QLocale& locale);
// The same rule on a region code ("US"); an empty code is no region.
bool isFahrenheit(TemperatureUnit unit, const QString& regionCode);

} // namespace horvex
