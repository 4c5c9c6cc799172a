#pragma once

#include "Model/ScreenData.h"
#include "Model/TideStation.h"
#include "Platform/Failure.h"

#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkReply>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

namespace horvex {

// The one network client: the forecast, air-quality and tide services over one shared HTTP client.
//
// Every fetch returns a QFuture that completes on the GUI thread (where the fetch must be started);
// the body is decoded and parsed on a thread of its own, so no answer holds up the window.
// A redirect is followed only within the same scheme, host and port: an answer from anywhere else
// is never taken for the user's weather (Failure<QNetworkReply::NetworkError> InsecureRedirectError).
// A failed fetch carries its error as an exception, rethrown by QFuture::result():
//   Failure<ServiceError>                  the service's answer is unusable (see Kind);
//   Failure<QNetworkReply::NetworkError>   transport trouble: no connection, time-out, abort;
//   Failure<DecodingError>                 the body is not JSON (from Data/ScreenDataJSON.h).
// The service hosts are settings: the environment variables RARIRAD_ERUD_FORECAST_HOST,
// RARIRAD_ERUD_AIR_QUALITY_HOST and RARIRAD_ERUD_TIDE_HOST, else the same-named keys
// "horvex.service.forecastHost", "horvex.service.airQualityHost", "horvex.service.tideHost" of the
// standard defaults, else the public endpoints. Each holds a base URL with scheme
// ("https://api.open-meteo.com").
class EphemerisService {
public:
    struct ServiceError {
        enum class Kind { httpStatus, badURL, emptyPayload, malformedPayload };
        Kind kind = Kind::badURL;
        int statusCode = 0; // httpStatus only

        static ServiceError httpStatus(int code) { return {Kind::httpStatus, code}; }
        static ServiceError badURL() { return {Kind::badURL, 0}; }
        static ServiceError emptyPayload() { return {Kind::emptyPayload, 0}; }
        static ServiceError malformedPayload() { return {Kind::malformedPayload, 0}; }
    };

    struct AirQuality {
        std::optional<double> uvIndex;
        std::optional<double> uvIndexMax;
        std::optional<double> aqi;
        friend bool operator==(const AirQuality&, const AirQuality&) = default;
    };

    // Requests time out after this long without completing.
    static constexpr int timeoutMilliseconds = 10000;
    // The longest answer read. The services answer a few kilobytes; a body announced or arriving
    // past this is abandoned as it comes and fails as Failure<QNetworkReply::NetworkError> with
    // UnknownContentError, so a huge answer costs neither memory nor time.
    static constexpr qint64 maxAnswerBytes = 4 * 1024 * 1024;

    // The shared client: no disk cache, no cookies; created on first use, lives with the application.
    static QNetworkAccessManager& session();

    static QFuture<WeatherData> fetchWeather(double lat, double lon);
    static QFuture<WeatherData> fetchForecast(double lat, double lon);
    static QFuture<AirQuality> fetchAirQuality(double lat, double lon);
    // No tide (and no request) when no station lies within 250 km.
    static QFuture<std::optional<TideData>> fetchTide(double lat, double lon);
    static QFuture<QJsonObject> fetchJSON(const QUrl& url);

    static std::optional<QUrl> forecastURL(double lat, double lon);
    static std::optional<QUrl> airQualityURL(double lat, double lon);
    static std::optional<QUrl> tideURL(const TideStation& station, Date begin, Date end);

    // What the requests ask for, and so all that is kept of an answer: the faces and cards show
    // no more, and the settings suite that caches it has room for no more.
    static constexpr int forecastHours = 24;   // hourly forecast points, from the current hour
    static constexpr int forecastDays = 7;     // daily forecast rows
    static constexpr int airQualityHours = 24; // the hourly UV series of the place's day
    static constexpr int tideHoursBack = 3;    // tide predictions from three hours ago...
    static constexpr int tideHoursAhead = 24;  // ...to a day ahead, one an hour
    static constexpr int tidePredictions = tideHoursBack + tideHoursAhead + 1;
    // A series more than this many times as long as asked for does not answer the request: the
    // whole answer is refused as malformed, as an answer of absurd size is refused as it arrives.
    static constexpr int seriesLengthFactor = 16;

    // Throws Failure<ServiceError>. Readings beyond what has been observed on Earth, with a
    // margin (see the table in the source: a temperature past -100...70 °C, a UV index past 45,
    // an AQI past the scale's 500, a weather code outside the WMO codes 0...99, a percentage
    // outside 0...100, a tide height past -10...25 m, ...), count as unreadable: a required one
    // fails the answer, an optional one is left absent, a row holding one is skipped as a row
    // with an unreadable value is. Of a series only what was asked for is kept (the first
    // `forecastHours` hours, `forecastDays` days, the tide predictions of the asked span from
    // the first one); a series far longer than asked fails the answer (`seriesLengthFactor`).
    static WeatherData parseForecast(const QJsonObject& root);
    // The day's highest UV index is that of the hourly series of the day asked for, and never
    // below the current reading: a series covering a few night hours only gives the current
    // reading. Without any readable value in the series it is unknown (absent).
    static AirQuality parseAirQuality(const QJsonObject& root);
    static TideData parseTide(const QJsonObject& root, const QString& stationLabel);

    static std::optional<Date> parseLocalTime(const QString& text, qint64 utcOffsetSeconds);
    static std::optional<WeatherData::LocalDate> parseLocalDate(const QString& text);
    static std::optional<Date> parseTideTime(const QString& text);

    // Tolerant readers. An undefined value stands for a missing key. Numbers and strings spelling a
    // plain decimal number are read; non-finite values and other spellings ("nan", "inf", hex) are not.
    static std::optional<double> doubleValue(const QJsonValue& value);
    static std::optional<qint64> intValue(const QJsonValue& value);

    static QString forecastHost();
    static QString airQualityHost();
    static QString tideHost();
};

} // namespace horvex
