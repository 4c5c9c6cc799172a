#include "Data/EphemerisService.h"

#include "Data/Async.h"
#include "Model/ScreenDataJSON.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/WorkerPools.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTime>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>
#include <QVariant>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace horvex {

namespace {

using ServiceError = EphemerisService::ServiceError;

[[noreturn]] void fail(ServiceError error) { throw Failure<ServiceError>(error); }

// Keeps no cookie it is offered and offers none.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

QString configuredHost(const char* environmentName, const QString& key, const QString& fallback)
{
    const QString fromEnvironment = qEnvironmentVariable(environmentName).trimmed();
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (const auto stored = DefaultsStore::standard().string(key); stored && !stored->trimmed().isEmpty())
        return stored->trimmed();
    return fallback;
}

std::optional<QUrl> buildURL(const QString& base, const QString& path,
                             const QList<std::pair<QString, QString>>& items)
{
    QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    QString prefix = url.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    QUrlQuery query;
    for (const auto& [name, value] : items)
        query.addQueryItem(name, value);
    url.setQuery(query);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// "%.4f" without any locale.
QString fourDecimals(double value) { return QString::number(value, 'f', 4); }

std::optional<QJsonObject> asObject(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

QJsonArray asArray(const QJsonValue& value) { return value.isArray() ? value.toArray() : QJsonArray(); }

// An array whose elements are all strings; empty otherwise.
std::optional<QStringList> asStringArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

std::optional<double> firstDouble(const QJsonValue& arrayValue)
{
    const QJsonArray array = asArray(arrayValue);
    if (array.isEmpty())
        return std::nullopt;
    return EphemerisService::doubleValue(array.at(0));
}

// What a reading can be: what has been observed on Earth, with a margin. A value outside is
// broken data rather than weather: stored, it would be drawn as a temperature of 199 degrees or
// a gauge wound past its end.
struct Range {
    double low;
    double high;
    // The value when there is one within the range (its ends included), else none.
    std::optional<double> operator()(const std::optional<double>& value) const
    {
        if (value && *value >= low && *value <= high)
            return value;
        return std::nullopt;
    }
};
// Air and dew point at 2 m: the coldest reading is -89.2 °C (Vostok), the hottest 56.7 °C.
constexpr Range temperatureRange{-100, 70};
// Felt: wind chill below the coldest air, a heat index of about 81 °C at the most humid heat.
constexpr Range apparentTemperatureRange{-120, 90};
constexpr Range percentRange{0, 100};
constexpr Range windRange{0, 450};          // km/h; the strongest gust measured is about 408
constexpr Range directionRange{0, 360};     // degrees
constexpr Range precipitationRange{0, 400}; // mm; the wettest hour measured brought about 305
// hPa at the ground: about 300 on the highest summit, 1084.8 the highest ever (at sea level).
constexpr Range pressureRange{250, 1100};
constexpr Range visibilityRange{0, 500};    // km; the longest sight line seen is about 440
constexpr Range uvRange{0, 45};             // the highest index measured is about 43.3
constexpr Range aqiRange{0, 500};           // the US scale ends at 500
// Metres above mean lower low water: the largest tides rise about 16 m above it.
constexpr Range tideRange{-10, 25};

// A series of the answer that holds far more entries than were asked for.
bool farLongerThan(const QJsonArray& series, int asked) { return series.size() > qsizetype(asked) * EphemerisService::seriesLengthFactor; }

// The WMO weather interpretation codes run from 0 to 99.
bool isWeatherCode(const std::optional<qint64>& code) { return code && *code >= 0 && *code <= 99; }

// "yyyy-MM-dd" + separator + "HH:mm" at a fixed offset; nothing else is accepted.
std::optional<Date> parseStamp(const QString& text, QChar separator, int offsetSeconds)
{
    if (text.size() != 16 || text.at(10) != separator)
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QTimeZone zone(offsetSeconds);
    if (!zone.isValid())
        return std::nullopt;
    const QDateTime moment(date, time, zone);
    if (!moment.isValid())
        return std::nullopt;
    return Date::fromQDateTime(moment);
}

QString tideStamp(Date date)
{
    const QDateTime moment = date.toQDateTime();
    return moment.isValid() ? moment.toString(QStringLiteral("yyyyMMdd HH:mm")) : QString();
}

// The JSON object of an answer's body; throws as fetchJSON documents.
QJsonObject decodeObject(const QByteArray& body)
{
    const QJsonValue root = parseJSONData(body);
    if (!root.isObject())
        fail(ServiceError::emptyPayload());
    return root.toObject();
}

// Where answers are decoded and parsed: a small pool of its own, so that neither the window nor
// the faces drawing on Qt's global pool wait for a large answer.
QThreadPool* parserPool()
{
    static QThreadPool* pool = workers::poolEndingWithTheApplication(QStringLiteral("answer-parsers"), 2);
    return pool;
}

// The body of one GET, read as it arrives and given up past maxAnswerBytes. Completes on the GUI
// thread with the status and transport checks of fetchJSON done.
QFuture<QByteArray> fetchBody(const QUrl& url)
{
    auto promise = std::make_shared<QPromise<QByteArray>>();
    promise->start();
    QFuture<QByteArray> future = promise->future();

    QNetworkRequest request(url);
    request.setTransferTimeout(EphemerisService::timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A redirect to another host would hand that host's answer in as the user's weather.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = EphemerisService::session().get(request);
    // Qt holds back no more than this unread: the rest waits in the socket until we read.
    reply->setReadBufferSize(256 * 1024);

    // The transfer time-out restarts with every byte; this one bounds the whole request, so a body
    // that trickles in forever still ends.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(EphemerisService::timeoutMilliseconds);

    struct Transfer {
        QByteArray body;
        bool tooLarge = false;
    };
    auto transfer = std::make_shared<Transfer>();
    const auto refuse = [transfer, reply] {
        transfer->tooLarge = true;
        transfer->body = QByteArray();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        bool known = false;
        const qlonglong announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && announced > EphemerisService::maxAnswerBytes)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, refuse] {
        if (transfer->tooLarge)
            return;
        if (transfer->body.size() + reply->bytesAvailable() > EphemerisService::maxAnswerBytes)
            return refuse();
        transfer->body.append(reply->readAll());
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [promise, reply, transfer] {
        try {
            if (transfer->tooLarge)
                throw Failure<QNetworkReply::NetworkError>(QNetworkReply::UnknownContentError);
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid()) {
                const int code = status.toInt();
                if (unsigned(code) - 200u >= 100u)
                    fail(ServiceError::httpStatus(code));
            }
            if (reply->error() != QNetworkReply::NoError)
                throw Failure<QNetworkReply::NetworkError>(reply->error());
            if (transfer->body.size() + reply->bytesAvailable() > EphemerisService::maxAnswerBytes)
                throw Failure<QNetworkReply::NetworkError>(QNetworkReply::UnknownContentError);
            transfer->body.append(reply->readAll());
            promise->addResult(std::move(transfer->body));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

// The answer at a URL parsed off the GUI thread; the future completes back on the GUI thread.
template <class Parse>
auto fetchParsed(const QUrl& url, Parse parse) -> QFuture<std::invoke_result_t<Parse, const QJsonObject&>>
{
    using Result = std::invoke_result_t<Parse, const QJsonObject&>;
    return fetchBody(url)
        .then(parserPool(), [parse](const QByteArray& body) { return parse(decodeObject(body)); })
        .then(&EphemerisService::session(), [](Result value) { return value; });
}

} // namespace

QString EphemerisService::forecastHost()
{
    return configuredHost("RARIRAD_ERUD_FORECAST_HOST", QStringLiteral("horvex.service.forecastHost"),
                          QStringLiteral("https://api.open-meteo.com"));
}

QString EphemerisService::airQualityHost()
{
    return configuredHost("RARIRAD_ERUD_AIR_QUALITY_HOST", QStringLiteral("horvex.service.airQualityHost"),
                          QStringLiteral("https://air-quality-api.open-meteo.com"));
}

QString EphemerisService::tideHost()
{
    return configuredHost("RARIRAD_ERUD_TIDE_HOST", QStringLiteral("horvex.service.tideHost"),
                          QStringLiteral("https://api.tidesandcurrents.noaa.gov"));
}

QNetworkAccessManager& EphemerisService::session()
{
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new NoCookieJar(manager));
        manager->setAutoDeleteReplies(true);
        manager->setTransferTimeout(timeoutMilliseconds);
        shared = manager;
    }
    return *shared;
}

QFuture<QJsonObject> EphemerisService::fetchJSON(const QUrl& url)
{
    return fetchParsed(url, [](const QJsonObject& root) { return root; });
}

std::optional<QUrl> EphemerisService::forecastURL(double lat, double lon)
{
    return buildURL(forecastHost(), QStringLiteral("/v1/forecast"),
                    {{QStringLiteral("latitude"), fourDecimals(lat)},
                     {QStringLiteral("longitude"), fourDecimals(lon)},
                     {QStringLiteral("current"),
                      QStringLiteral("temperature_2m,weather_code,apparent_temperature,relative_humidity_2m,"
                                     "precipitation,wind_speed_10m,wind_direction_10m,wind_gusts_10m,cloud_cover,"
                                     "surface_pressure,dew_point_2m,visibility")},
                     {QStringLiteral("hourly"), QStringLiteral("temperature_2m,precipitation_probability")},
                     {QStringLiteral("daily"),
                      QStringLiteral("weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max")},
                     {QStringLiteral("forecast_hours"), QString::number(forecastHours)},
                     {QStringLiteral("forecast_days"), QString::number(forecastDays)},
                     {QStringLiteral("wind_speed_unit"), QStringLiteral("kmh")},
                     {QStringLiteral("timezone"), QStringLiteral("auto")}});
}

std::optional<QUrl> EphemerisService::airQualityURL(double lat, double lon)
{
    return buildURL(airQualityHost(), QStringLiteral("/v1/air-quality"),
                    {{QStringLiteral("latitude"), fourDecimals(lat)},
                     {QStringLiteral("longitude"), fourDecimals(lon)},
                     {QStringLiteral("current"), QStringLiteral("us_aqi,uv_index")},
                     // The service has no daily series (it refuses a "daily" item with HTTP 400):
                     // the day's highest UV index is read off the hourly series of the place's day.
                     {QStringLiteral("hourly"), QStringLiteral("uv_index")},
                     {QStringLiteral("forecast_days"), QStringLiteral("1")},
                     {QStringLiteral("timezone"), QStringLiteral("auto")}});
}

std::optional<QUrl> EphemerisService::tideURL(const TideStation& station, Date begin, Date end)
{
    const QString beginText = tideStamp(begin);
    const QString endText = tideStamp(end);
    if (beginText.isEmpty() || endText.isEmpty())
        return std::nullopt;
    return buildURL(tideHost(), QStringLiteral("/api/prod/datagetter"),
                    {{QStringLiteral("product"), QStringLiteral("predictions")},
                     {QStringLiteral("datum"), QStringLiteral("MLLW")},
                     {QStringLiteral("units"), QStringLiteral("english")},
                     {QStringLiteral("time_zone"), QStringLiteral("gmt")},
                     {QStringLiteral("interval"), QStringLiteral("h")},
                     {QStringLiteral("format"), QStringLiteral("json")},
                     {QStringLiteral("application"), QStringLiteral("RariradErud_TideFace")},
                     {QStringLiteral("station"), station.id},
                     {QStringLiteral("begin_date"), beginText},
                     {QStringLiteral("end_date"), endText}});
}

QFuture<WeatherData> EphemerisService::fetchForecast(double lat, double lon)
{
    const auto url = forecastURL(lat, lon);
    if (!url)
        return failedFuture<WeatherData>(ServiceError::badURL());
    return fetchParsed(*url, &EphemerisService::parseForecast);
}

QFuture<EphemerisService::AirQuality> EphemerisService::fetchAirQuality(double lat, double lon)
{
    const auto url = airQualityURL(lat, lon);
    if (!url)
        return failedFuture<AirQuality>(ServiceError::badURL());
    return fetchParsed(*url, &EphemerisService::parseAirQuality);
}

QFuture<WeatherData> EphemerisService::fetchWeather(double lat, double lon)
{
    auto promise = std::make_shared<QPromise<WeatherData>>();
    promise->start();
    QFuture<WeatherData> future = promise->future();
    // The air quality is asked for only after the forecast has arrived, never at the same time.
    fetchForecast(lat, lon).then([promise, lat, lon](QFuture<WeatherData> forecast) {
        WeatherData weather;
        try {
            weather = takeResult(forecast);
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        fetchAirQuality(lat, lon).then([promise, weather](QFuture<AirQuality> airQuality) mutable {
            try {
                const AirQuality reading = takeResult(airQuality);
                weather.uvIndex = reading.uvIndex;
                weather.uvIndexMax = reading.uvIndexMax;
                weather.aqi = reading.aqi;
            } catch (...) {
                // The forecast stands on its own; the air quality is a bonus.
            }
            promise->addResult(weather);
            promise->finish();
        });
    });
    return future;
}

QFuture<std::optional<TideData>> EphemerisService::fetchTide(double lat, double lon)
{
    const auto station = TideStation::nearest(lat, lon, 250);
    if (!station)
        return readyFuture(std::optional<TideData>());
    const Date now = Date::now();
    const auto url = tideURL(*station, now.addingTimeInterval(-3600.0 * tideHoursBack),
                             now.addingTimeInterval(3600.0 * tideHoursAhead));
    if (!url)
        return failedFuture<std::optional<TideData>>(ServiceError::badURL());
    return fetchParsed(*url, [label = station->name](const QJsonObject& root) {
        return std::optional<TideData>(parseTide(root, label));
    });
}

WeatherData EphemerisService::parseForecast(const QJsonObject& root)
{
    const auto current = asObject(root.value(QLatin1String("current")));
    if (!current)
        fail(ServiceError::malformedPayload());
    WeatherData weather;
    const auto temperature = temperatureRange(doubleValue(current->value(QLatin1String("temperature_2m"))));
    if (!temperature)
        fail(ServiceError::malformedPayload());
    weather.temperatureC = *temperature;
    const auto code = intValue(current->value(QLatin1String("weather_code")));
    if (!isWeatherCode(code))
        fail(ServiceError::malformedPayload());
    weather.weatherCode = *code;
    const auto offset = intValue(root.value(QLatin1String("utc_offset_seconds")));
    if (!offset || *offset < std::numeric_limits<int>::min() || *offset > std::numeric_limits<int>::max()
        || !QTimeZone(int(*offset)).isValid())
        fail(ServiceError::malformedPayload());

    auto optional = [&](const char* key, Range range) { return range(doubleValue(current->value(QLatin1String(key)))); };
    weather.apparentTemperatureC = optional("apparent_temperature", apparentTemperatureRange);
    weather.humidityPct = optional("relative_humidity_2m", percentRange);
    weather.precipitationMm = optional("precipitation", precipitationRange);
    weather.windSpeedKph = optional("wind_speed_10m", windRange);
    weather.windDirectionDeg = optional("wind_direction_10m", directionRange);
    weather.windGustKph = optional("wind_gusts_10m", windRange);
    weather.cloudCoverPct = optional("cloud_cover", percentRange);
    weather.pressureHpa = optional("surface_pressure", pressureRange);
    weather.dewPointC = optional("dew_point_2m", temperatureRange);
    if (const auto visibility = doubleValue(current->value(QLatin1String("visibility"))))
        weather.visibilityKm = visibilityRange(*visibility / 1000.0);

    if (const auto daily = asObject(root.value(QLatin1String("daily")))) {
        weather.tempMaxC = temperatureRange(firstDouble(daily->value(QLatin1String("temperature_2m_max"))));
        weather.tempMinC = temperatureRange(firstDouble(daily->value(QLatin1String("temperature_2m_min"))));
        const QStringList times = asStringArray(daily->value(QLatin1String("time"))).value_or(QStringList());
        const QJsonArray codes = asArray(daily->value(QLatin1String("weather_code")));
        const QJsonArray highs = asArray(daily->value(QLatin1String("temperature_2m_max")));
        const QJsonArray lows = asArray(daily->value(QLatin1String("temperature_2m_min")));
        const QJsonArray precips = asArray(daily->value(QLatin1String("precipitation_probability_max")));
        for (const QJsonArray& series : {asArray(daily->value(QLatin1String("time"))), codes, highs, lows, precips})
            if (farLongerThan(series, forecastDays))
                fail(ServiceError::malformedPayload());
        const qsizetype rows = std::min<qsizetype>(times.size(), forecastDays);
        for (qsizetype i = 0; i < rows; ++i) {
            if (i >= codes.size() || i >= highs.size() || i >= lows.size())
                continue;
            const auto date = parseLocalDate(times.at(i));
            if (!date)
                continue;
            const auto dayCode = intValue(codes.at(i));
            if (!isWeatherCode(dayCode))
                continue;
            const auto high = temperatureRange(doubleValue(highs.at(i)));
            const auto low = temperatureRange(doubleValue(lows.at(i)));
            if (!high || !low)
                continue;
            const double precip = i < precips.size() ? percentRange(doubleValue(precips.at(i))).value_or(0.0) : 0.0;
            weather.daily.append(WeatherData::DayPoint{*date, *dayCode, *high, *low, precip});
        }
    }

    if (const auto hourly = asObject(root.value(QLatin1String("hourly")))) {
        const QJsonArray temps = asArray(hourly->value(QLatin1String("temperature_2m")));
        const QJsonArray precips = asArray(hourly->value(QLatin1String("precipitation_probability")));
        for (const QJsonArray& series : {asArray(hourly->value(QLatin1String("time"))), temps, precips})
            if (farLongerThan(series, forecastHours))
                fail(ServiceError::malformedPayload());
        if (const auto times = asStringArray(hourly->value(QLatin1String("time")))) {
            for (qsizetype i = 0; i < times->size() && weather.hourly.size() < forecastHours; ++i) {
                if (i >= temps.size())
                    break;
                const auto time = parseLocalTime(times->at(i), *offset);
                if (!time)
                    continue;
                const auto temperatureAt = temperatureRange(doubleValue(temps.at(i)));
                if (!temperatureAt)
                    continue;
                const double precip = i < precips.size() ? percentRange(doubleValue(precips.at(i))).value_or(0.0) : 0.0;
                weather.hourly.append(WeatherData::HourPoint{*time, *temperatureAt, precip});
            }
        }
        weather.precipProbabilityNow = percentRange(firstDouble(hourly->value(QLatin1String("precipitation_probability"))));
    }
    return weather;
}

EphemerisService::AirQuality EphemerisService::parseAirQuality(const QJsonObject& root)
{
    AirQuality reading;
    if (const auto current = asObject(root.value(QLatin1String("current")))) {
        reading.uvIndex = uvRange(doubleValue(current->value(QLatin1String("uv_index"))));
        reading.aqi = aqiRange(doubleValue(current->value(QLatin1String("us_aqi"))));
    }
    if (const auto hourly = asObject(root.value(QLatin1String("hourly")))) {
        const QJsonArray series = asArray(hourly->value(QLatin1String("uv_index")));
        if (farLongerThan(series, airQualityHours))
            fail(ServiceError::malformedPayload());
        // The first day's hours: the request asks for one day from the place's midnight.
        for (qsizetype i = 0; i < std::min<qsizetype>(series.size(), airQualityHours); ++i) {
            const auto uv = uvRange(doubleValue(series.at(i)));
            if (uv && (!reading.uvIndexMax || *uv > *reading.uvIndexMax))
                reading.uvIndexMax = uv;
        }
        // A series of the night hours alone would say the day's highest is below what is
        // measured now; what is known says it is at least that.
        if (reading.uvIndexMax && reading.uvIndex && *reading.uvIndex > *reading.uvIndexMax)
            reading.uvIndexMax = reading.uvIndex;
    }
    return reading;
}

TideData EphemerisService::parseTide(const QJsonObject& root, const QString& stationLabel)
{
    const QJsonValue predictions = root.value(QLatin1String("predictions"));
    if (!predictions.isArray())
        fail(ServiceError::malformedPayload());
    const QJsonArray list = predictions.toArray();
    for (const QJsonValue& element : list)
        if (!element.isObject())
            fail(ServiceError::malformedPayload());
    if (list.isEmpty())
        fail(ServiceError::emptyPayload());
    if (farLongerThan(list, tidePredictions))
        fail(ServiceError::malformedPayload());
    TideData tide;
    tide.stationLabel = stationLabel;
    tide.points.reserve(list.size());
    // Every prediction is checked; those farther from the first one than the span asked for are
    // not kept: the tide faces draw that span.
    constexpr double span = 3600.0 * (tideHoursBack + tideHoursAhead);
    std::optional<Date> first;
    for (const QJsonValue& element : list) {
        const QJsonObject prediction = element.toObject();
        if (prediction.isEmpty())
            fail(ServiceError::malformedPayload());
        const QJsonValue t = prediction.value(QLatin1String("t"));
        if (!t.isString())
            fail(ServiceError::malformedPayload());
        const auto time = parseTideTime(t.toString());
        if (!time)
            fail(ServiceError::malformedPayload());
        // The service answers in feet.
        const auto feet = doubleValue(prediction.value(QLatin1String("v")));
        const auto height = tideRange(feet ? std::optional(*feet * 0.3048) : std::nullopt);
        if (!height)
            fail(ServiceError::malformedPayload());
        if (!first)
            first = *time;
        if (std::abs(time->timeIntervalSince(*first)) <= span)
            tide.points.append(TideData::Point{*time, *height});
    }
    return tide;
}

std::optional<Date> EphemerisService::parseLocalTime(const QString& text, qint64 utcOffsetSeconds)
{
    if (utcOffsetSeconds < std::numeric_limits<int>::min() || utcOffsetSeconds > std::numeric_limits<int>::max())
        return std::nullopt;
    return parseStamp(text, QLatin1Char('T'), int(utcOffsetSeconds));
}

std::optional<Date> EphemerisService::parseTideTime(const QString& text)
{
    return parseStamp(text, QLatin1Char(' '), 0);
}

std::optional<WeatherData::LocalDate> EphemerisService::parseLocalDate(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    qint64 numbers[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (pieces.at(i).isEmpty())
            return std::nullopt;
        const auto number = intValue(QJsonValue(pieces.at(i)));
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    const WeatherData::LocalDate candidate{numbers[0], numbers[1], numbers[2]};
    if (candidate.month < 1 || candidate.month > 12 || candidate.day < 1 || candidate.day > 31)
        return std::nullopt;
    if (WeatherData::LocalDate::fromDate(candidate.dateAtNoonUTC()) != candidate)
        return std::nullopt;
    return candidate;
}

std::optional<double> EphemerisService::doubleValue(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return number;
    }
    if (!value.isString())
        return std::nullopt;
    // Only plain decimal spellings: the C library would also take "nan", "inf" and hexadecimal
    // forms, none of which a service means as a reading. Anchored at the true end of the text
    // ("$" would also accept a trailing newline).
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(
            QStringLiteral("[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?")));
    const QString text = value.toString();
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    // The process locale may use a decimal comma; the services never do.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const QByteArray latin = text.toLatin1();
    char* end = nullptr;
    const double number = strtod_l(latin.constData(), &end, cLocale);
    if (end != latin.constData() + latin.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<qint64> EphemerisService::intValue(const QJsonValue& value)
{
    if (value.isDouble()) {
        const QVariant variant = value.toVariant();
        if (variant.typeId() == QMetaType::LongLong)
            return variant.toLongLong();
        return exactInt64(value.toDouble());
    }
    if (!value.isString())
        return std::nullopt;
    static const QRegularExpression integer(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    const QString text = value.toString();
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace horvex
