#pragma once

#include "Model/ScreenData.h"
#include "Platform/Failure.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

namespace horvex {

// Why a JSON record could not be read.
enum class DecodingError {
    dataCorrupted, // not JSON at all, or a text value of an enumeration that does not exist
    keyNotFound,   // a required member is missing
    valueNotFound, // a required member is null
    typeMismatch,  // a member holds the wrong kind of JSON value, or a number that does not fit
};
// Why a record could not be written: JSON has no form for NaN or the infinities.
enum class EncodingError { invalidValue };

// Writing. Each throws Failure<EncodingError> when a number is not finite; nothing partial escapes.
QJsonValue toJSON(LocationMode mode);
QJsonValue toJSON(DataStatus status);
QJsonObject toJSON(const GeoLocation& location);
QJsonObject toJSON(const WeatherData::LocalDate& date);
QJsonObject toJSON(const WeatherData::HourPoint& point);
QJsonObject toJSON(const WeatherData::DayPoint& point);
QJsonObject toJSON(const WeatherData& weather);
QJsonObject toJSON(const TideData::Point& point);
QJsonObject toJSON(const TideData& tide);
QJsonObject toJSON(const ScreenData& data);

// Reading: strict, except that unknown members are ignored, optional members may be missing or
// null, "daily" may be missing or null, and a day point's "date" may be an instant.
// Each throws Failure<DecodingError>.
template <class T> T fromJSON(const QJsonValue& value);
template <> LocationMode fromJSON<LocationMode>(const QJsonValue& value);
template <> DataStatus fromJSON<DataStatus>(const QJsonValue& value);
template <> GeoLocation fromJSON<GeoLocation>(const QJsonValue& value);
template <> WeatherData::LocalDate fromJSON<WeatherData::LocalDate>(const QJsonValue& value);
template <> WeatherData::HourPoint fromJSON<WeatherData::HourPoint>(const QJsonValue& value);
template <> WeatherData::DayPoint fromJSON<WeatherData::DayPoint>(const QJsonValue& value);
template <> WeatherData fromJSON<WeatherData>(const QJsonValue& value);
template <> TideData::Point fromJSON<TideData::Point>(const QJsonValue& value);
template <> TideData fromJSON<TideData>(const QJsonValue& value);
template <> ScreenData fromJSON<ScreenData>(const QJsonValue& value);

// Compact JSON text of a record (throws Failure<EncodingError>).
QByteArray encodeJSONData(const QJsonValue& value);
template <class T> QByteArray encodeJSON(const T& record) { return encodeJSONData(QJsonValue(toJSON(record))); }

// The JSON value of a text; any root kind, scalars included (throws Failure<DecodingError>).
QJsonValue parseJSONData(const QByteArray& data);
template <class T> T decodeJSON(const QByteArray& data) { return fromJSON<T>(parseJSONData(data)); }

} // namespace horvex
