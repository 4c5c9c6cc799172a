/*
 * Converts the snapshot records to JSON and back. Writing goes from toJSON, where number refuses
 * non-finite values, to encodeJSONData for the text; reading goes from parseJSONData into the
 * fromJSON specialisations, which nest as the records do. Small readers sort the failures into
 * missing, null and wrong kind, and fail throws them. An exception ends the whole call, so the
 * caller gets a complete record or none. Writer and reader spell the member names separately, so a
 * rename must be made on both sides.
 */
#include "Model/ScreenDataJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QVariant>
#include <cmath>

namespace horvex {

namespace {

// Being noreturn lets readers that return a value end in a call to it without a return statement.
[[noreturn]] void fail(DecodingError error) { throw Failure<DecodingError>(error); }

// Doubles enter a record only through here. Without the test, Qt would write NaN or an infinity as
// null, and the value would read back as absent or fail as valueNotFound.
QJsonValue number(double value)
{
    if (!std::isfinite(value))
        throw Failure<EncodingError>(EncodingError::invalidValue);
    return QJsonValue(value);
}

// The stored number is the raw secondsSinceReferenceDate, and the readers hand it straight to
// Date's constructor, so both sides must keep the same unit and origin.
QJsonValue instant(Date date) { return number(date.secondsSinceReferenceDate); }

// An absent value leaves its key out instead of writing null; optionalMember reads both the same
// way.
void putOptional(QJsonObject& object, const char* key, const std::optional<double>& value)
{
    if (value)
        object.insert(QLatin1String(key), number(*value));
}

// Callers pass a lambda because toJSON is overloaded and its bare name could not be deduced as F.
// Order is kept, and an empty list gives an empty array.
template <class T, class F> QJsonArray arrayOf(const QList<T>& list, F&& convert)
{
    QJsonArray array;
    for (const T& element : list)
        array.append(convert(element));
    return array;
}

// The caller's storage holds the converted object, so it must outlive the returned reference. Null
// is tested before the kind; otherwise it would be reported as typeMismatch.
const QJsonObject& asObject(const QJsonValue& value, QJsonObject& storage)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (!value.isObject())
        fail(DecodingError::typeMismatch);
    storage = value.toObject();
    return storage;
}

// A required member: present, not null.
QJsonValue required(const QJsonObject& object, const char* key)
{
    const auto it = object.constFind(QLatin1String(key));
    if (it == object.constEnd())
        fail(DecodingError::keyNotFound);
    if (it->isNull())
        fail(DecodingError::valueNotFound);
    return *it;
}

// An optional member: missing or null reads as absent.
std::optional<QJsonValue> optionalMember(const QJsonObject& object, const char* key)
{
    const auto it = object.constFind(QLatin1String(key));
    if (it == object.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

// isDouble also holds for numbers written without a fraction, so 19 is accepted while the text
// "19" is not.
double readDouble(const QJsonValue& value)
{
    if (!value.isDouble())
        fail(DecodingError::typeMismatch);
    return value.toDouble();
}

qint64 readInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        fail(DecodingError::typeMismatch);
    // The reader keeps integers that fit 64 bits exactly; anything else is a double that must be
    // integral and in range to count as a whole number.
    const QVariant variant = value.toVariant();
    // This branch matters above 2^53: 9007199254740993 taken through a double would become
    // 9007199254740992.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    // 3.5 is not integral and 1e19 exceeds the range, so both fall through to typeMismatch.
    if (const auto exact = exactInt64(value.toDouble()))
        return *exact;
    fail(DecodingError::typeMismatch);
}

QString readString(const QJsonValue& value)
{
    if (!value.isString())
        fail(DecodingError::typeMismatch);
    return value.toString();
}

QJsonArray readArray(const QJsonValue& value)
{
    if (!value.isArray())
        fail(DecodingError::typeMismatch);
    return value.toArray();
}

std::optional<double> optionalDouble(const QJsonObject& object, const char* key)
{
    if (const auto member = optionalMember(object, key))
        return readDouble(*member);
    return std::nullopt;
}

// One bad element throws and abandons the whole list; a null element ends as valueNotFound through
// asObject. The fromJSON specialisations must be declared before this use, which the header does.
template <class T> QList<T> listOf(const QJsonArray& array)
{
    QList<T> list;
    list.reserve(array.size());
    for (const QJsonValue& element : array)
        list.append(fromJSON<T>(element));
    return list;
}

} // namespace

QJsonValue toJSON(LocationMode mode) { return rawValue(mode); }
QJsonValue toJSON(DataStatus status) { return rawValue(status); }

QJsonObject toJSON(const GeoLocation& location)
{
    QJsonObject object;
    object.insert(QLatin1String("lat"), number(location.lat));
    object.insert(QLatin1String("lon"), number(location.lon));
    object.insert(QLatin1String("label"), location.label);
    if (location.timeZoneIdentifier)
        object.insert(QLatin1String("timeZoneIdentifier"), *location.timeZoneIdentifier);
    return object;
}

// Whole numbers bypass number: QJsonValue holds a qint64 exactly, and an integer has no non-finite
// form to refuse.
QJsonObject toJSON(const WeatherData::LocalDate& date)
{
    return QJsonObject{{QLatin1String("year"), QJsonValue(date.year)},
                       {QLatin1String("month"), QJsonValue(date.month)},
                       {QLatin1String("day"), QJsonValue(date.day)}};
}

QJsonObject toJSON(const WeatherData::HourPoint& point)
{
    return QJsonObject{{QLatin1String("time"), instant(point.time)},
                       {QLatin1String("temperatureC"), number(point.temperatureC)},
                       {QLatin1String("precipProbability"), number(point.precipProbability)}};
}

QJsonObject toJSON(const WeatherData::DayPoint& point)
{
    return QJsonObject{{QLatin1String("date"), toJSON(point.date)},
                       {QLatin1String("weatherCode"), QJsonValue(point.weatherCode)},
                       {QLatin1String("highC"), number(point.highC)},
                       {QLatin1String("lowC"), number(point.lowC)},
                       {QLatin1String("precipProbabilityMax"), number(point.precipProbabilityMax)}};
}

// hourly and daily are written even when empty. The reader insists on hourly, so leaving an empty
// one out would make the record unreadable.
QJsonObject toJSON(const WeatherData& weather)
{
    QJsonObject object;
    object.insert(QLatin1String("temperatureC"), number(weather.temperatureC));
    object.insert(QLatin1String("weatherCode"), QJsonValue(weather.weatherCode));
    object.insert(QLatin1String("hourly"),
                  arrayOf(weather.hourly, [](const WeatherData::HourPoint& p) { return toJSON(p); }));
    object.insert(QLatin1String("daily"),
                  arrayOf(weather.daily, [](const WeatherData::DayPoint& p) { return toJSON(p); }));
    putOptional(object, "uvIndex", weather.uvIndex);
    putOptional(object, "uvIndexMax", weather.uvIndexMax);
    putOptional(object, "aqi", weather.aqi);
    if (weather.airQualityFetchedAt)
        object.insert(QLatin1String("airQualityFetchedAt"), instant(*weather.airQualityFetchedAt));
    putOptional(object, "apparentTemperatureC", weather.apparentTemperatureC);
    putOptional(object, "tempMaxC", weather.tempMaxC);
    putOptional(object, "tempMinC", weather.tempMinC);
    putOptional(object, "precipitationMm", weather.precipitationMm);
    putOptional(object, "precipProbabilityNow", weather.precipProbabilityNow);
    putOptional(object, "windSpeedKph", weather.windSpeedKph);
    putOptional(object, "windDirectionDeg", weather.windDirectionDeg);
    putOptional(object, "windGustKph", weather.windGustKph);
    putOptional(object, "cloudCoverPct", weather.cloudCoverPct);
    putOptional(object, "humidityPct", weather.humidityPct);
    putOptional(object, "dewPointC", weather.dewPointC);
    putOptional(object, "pressureHpa", weather.pressureHpa);
    putOptional(object, "visibilityKm", weather.visibilityKm);
    return object;
}

QJsonObject toJSON(const TideData::Point& point)
{
    return QJsonObject{{QLatin1String("time"), instant(point.time)},
                       {QLatin1String("heightM"), number(point.heightM)}};
}

QJsonObject toJSON(const TideData& tide)
{
    QJsonObject object;
    object.insert(QLatin1String("stationLabel"), tide.stationLabel);
    object.insert(QLatin1String("points"), arrayOf(tide.points, [](const TideData::Point& p) { return toJSON(p); }));
    return object;
}

// weatherFetch and tideFetch stay out of the JSON, so a decoded snapshot has both absent and, by
// the rule stated in ScreenData, its readings count as old as the snapshot. status is written
// unconditionally because the reader requires it.
QJsonObject toJSON(const ScreenData& data)
{
    QJsonObject object;
    if (data.location)
        object.insert(QLatin1String("location"), toJSON(*data.location));
    if (data.weather)
        object.insert(QLatin1String("weather"), toJSON(*data.weather));
    if (data.tide)
        object.insert(QLatin1String("tide"), toJSON(*data.tide));
    if (data.fetchedAt)
        object.insert(QLatin1String("fetchedAt"), instant(*data.fetchedAt));
    object.insert(QLatin1String("status"), toJSON(data.status));
    return object;
}

// readString would call null a typeMismatch, so null is caught first as valueNotFound. A string
// that names no mode, such as "Auto", is dataCorrupted instead.
template <> LocationMode fromJSON<LocationMode>(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (const auto mode = locationModeFromRawValue(readString(value)))
        return *mode;
    fail(DecodingError::dataCorrupted);
}

template <> DataStatus fromJSON<DataStatus>(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined())
        fail(DecodingError::valueNotFound);
    if (const auto status = dataStatusFromRawValue(readString(value)))
        return *status;
    fail(DecodingError::dataCorrupted);
}

// A missing or null zone stays absent, while an empty text is kept as a zone. Coordinates are
// checked for kind only, not for range.
template <> GeoLocation fromJSON<GeoLocation>(const QJsonValue& value)
{
    QJsonObject storage;
    const QJsonObject& object = asObject(value, storage);
    GeoLocation location;
    location.lat = readDouble(required(object, "lat"));
    location.lon = readDouble(required(object, "lon"));
    location.label = readString(required(object, "label"));
    if (const auto zone = optionalMember(object, "timeZoneIdentifier"))
        location.timeZoneIdentifier = readString(*zone);
    return location;
}

// Whole numbers outside the calendar, such as month 14, are accepted as they stand; dateAtNoonUTC
// carries them when the day is placed. Braces evaluate left to right, so a bad year is reported
// before a bad month.
template <> WeatherData::LocalDate fromJSON<WeatherData::LocalDate>(const QJsonValue& value)
{
    QJsonObject storage;
    const QJsonObject& object = asObject(value, storage);
    return WeatherData::LocalDate{readInteger(required(object, "year")), readInteger(required(object, "month")),
                                  readInteger(required(object, "day"))};
}

template <> WeatherData::HourPoint fromJSON<WeatherData::HourPoint>(const QJsonValue& value)
{
    QJsonObject storage;
    const QJsonObject& object = asObject(value, storage);
    return WeatherData::HourPoint{Date(readDouble(required(object, "time"))),
                                  readDouble(required(object, "temperatureC")),
                                  readDouble(required(object, "precipProbability"))};
}

template <> WeatherData::DayPoint fromJSON<WeatherData::DayPoint>(const QJsonValue& value)
{
    QJsonObject storage;
    const QJsonObject& object = asObject(value, storage);
    WeatherData::DayPoint point;
    // Older writers stored the day as an instant; the object form wins when it reads.
    try {
        point.date = fromJSON<WeatherData::LocalDate>(required(object, "date"));
    } catch (const Failure<DecodingError>&) {
        // Any failure of the object form lands here, and this second read decides the error: a
        // missing date throws keyNotFound again, while an object lacking its year throws
        // typeMismatch because it is not a number. A number becomes the calendar day of that
        // instant.
        point.date = WeatherData::LocalDate::fromDate(Date(readDouble(required(object, "date"))));
    }
    point.weatherCode = readInteger(required(object, "weatherCode"));
    point.highC = readDouble(required(object, "highC"));
    point.lowC = readDouble(required(object, "lowC"));
    point.precipProbabilityMax = readDouble(required(object, "precipProbabilityMax"));
    return point;
}

template <> WeatherData fromJSON<WeatherData>(const QJsonValue& value)
{
    QJsonObject storage;
    const QJsonObject& object = asObject(value, storage);
    WeatherData weather;
    weather.temperatureC = readDouble(required(object, "temperatureC"));
    weather.weatherCode = readInteger(required(object, "weatherCode"));
    weather.hourly = listOf<WeatherData::HourPoint>(readArray(required(object, "hourly")));
    // A missing or null daily leaves the list empty, but a present value that is not an array
    // still throws.
    if (const auto daily = optionalMember(object, "daily"))
        weather.daily = listOf<WeatherData::DayPoint>(readArray(*daily));
    weather.uvIndex = optionalDouble(object, "uvIndex");
    weather.uvIndexMax = optionalDouble(object, "uvIndexMax");
    weather.aqi = optionalDouble(object, "aqi");
    // The test is for presence, not value, so a stored 0 counts as a real instant.
    if (const auto at = optionalDouble(object, "airQualityFetchedAt"))
        weather.airQualityFetchedAt = Date(*at);
    weather.apparentTemperatureC = optionalDouble(object, "apparentTemperatureC");
    weather.tempMaxC = optionalDouble(object, "tempMaxC");
    weather.tempMinC = optionalDouble(object, "tempMinC");
    weather.precipitationMm = optionalDouble(object, "precipitationMm");
    weather.precipProbabilityNow = optionalDouble(object, "precipProbabilityNow");
    weather.windSpeedKph = optionalDouble(object, "windSpeedKph");
    weather.windDirectionDeg = optionalDouble(object, "windDirectionDeg");
    weather.windGustKph = optionalDouble(object, "windGustKph");
    weather.cloudCoverPct = optionalDouble(object, "cloudCoverPct");
    weather.humidityPct = optionalDouble(object, "humidityPct");
    weather.dewPointC = optionalDouble(object, "dewPointC");
    weather.pressureHpa = optionalDouble(object, "pressureHpa");
    weather.visibilityKm = optionalDouble(object, "visibilityKm");
    return weather;
}

template <> TideData::Point fromJSON<TideData::Point>(const QJsonValue& value)
{
    QJsonObject storage;
    const QJsonObject& object = asObject(value, storage);
    return TideData::Point{Date(readDouble(required(object, "time"))), readDouble(required(object, "heightM"))};
}

// Both members are required, though points may be an empty array.
template <> TideData fromJSON<TideData>(const QJsonValue& value)
{
    QJsonObject storage;
    const QJsonObject& object = asObject(value, storage);
    TideData tide;
    tide.stationLabel = readString(required(object, "stationLabel"));
    tide.points = listOf<TideData::Point>(readArray(required(object, "points")));
    return tide;
}

// A part that is present but malformed throws instead of being dropped, so one bad tide point
// refuses the whole snapshot. Only status is required: {"status":"noLocation"} reads as a snapshot
// with everything else absent.
template <> ScreenData fromJSON<ScreenData>(const QJsonValue& value)
{
    QJsonObject storage;
    const QJsonObject& object = asObject(value, storage);
    ScreenData data;
    if (const auto member = optionalMember(object, "location"))
        data.location = fromJSON<GeoLocation>(*member);
    if (const auto member = optionalMember(object, "weather"))
        data.weather = fromJSON<WeatherData>(*member);
    if (const auto member = optionalMember(object, "tide"))
        data.tide = fromJSON<TideData>(*member);
    if (const auto member = optionalMember(object, "fetchedAt"))
        data.fetchedAt = Date(readDouble(*member));
    data.status = fromJSON<DataStatus>(required(object, "status"));
    return data;
}

QByteArray encodeJSONData(const QJsonValue& value)
{
    // QJsonDocument takes only an object or an array as its root, so these two kinds can be
    // written directly.
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A lone scalar: write it inside an array and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Compact output puts nothing between the brackets and the value, so dropping the first and
    // last byte leaves it whole: ["fresh"] becomes "fresh", quotes included.
    return wrapped.mid(1, wrapped.size() - 2);
}

QJsonValue parseJSONData(const QByteArray& data)
{
    // The document reader only takes objects and arrays at the top; reading the text as the one
    // element of an array accepts every JSON value and still refuses anything that is not one.
    QByteArray wrapped;
    wrapped.reserve(data.size() + 2);
    wrapped.append('[').append(data).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    // The size test catches texts that are valid only inside the added brackets: empty input
    // becomes [] with no element, and 1,2 becomes [1,2] with two.
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        fail(DecodingError::dataCorrupted);
    // A root null passes here without error; the fromJSON specialisations then refuse it as
    // valueNotFound.
    return document.array().at(0);
}

} // namespace horvex
