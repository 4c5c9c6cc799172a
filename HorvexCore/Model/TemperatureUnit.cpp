/*
 * Turns the unit setting into text and back, and settles whether it means Fahrenheit. Parsing runs
 * through the same switch that writes the text, so the two cannot drift apart. The locale overload
 * only reduces the locale to a region code and leaves the decision to the other overload.
 */
#include "Model/TemperatureUnit.h"

namespace horvex {

QString rawValue(TemperatureUnit unit)
{
    switch (unit) {
    case TemperatureUnit::automatic:
        return QStringLiteral("auto");
    case TemperatureUnit::celsius:
        return QStringLiteral("celsius");
    case TemperatureUnit::fahrenheit:
        return QStringLiteral("fahrenheit");
    }
    return QStringLiteral("auto");
}

std::optional<TemperatureUnit> temperatureUnitFromRawValue(const QString& raw)
{
    // Matching is exact and case-sensitive: "Celsius" gives nothing rather than falling back to
    // automatic.
    for (TemperatureUnit unit : {TemperatureUnit::automatic, TemperatureUnit::celsius, TemperatureUnit::fahrenheit})
        if (rawValue(unit) == raw)
            return unit;
    return std::nullopt;
}

bool isFahrenheit(TemperatureUnit unit, const QString& regionCode)
{
    switch (unit) {
    case TemperatureUnit::celsius:
        return false;
    case TemperatureUnit::fahrenheit:
        return true;
    case TemperatureUnit::automatic:
        return regionCode == QLatin1String("US") || regionCode == QLatin1String("LR") || regionCode == QLatin1String("MM");
    }
    return false;
}

bool isFahrenheit(TemperatureUnit unit, const QLocale& locale)
{
    // The C locale (and any locale without a territory) has no region.
    const QLocale::Territory territory = locale.territory();
    // The empty code equals none of the three regions.
    const QString region = territory == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(territory);
    return isFahrenheit(unit, region);
}

} // namespace horvex
