/*
 * Checks how the service builds its request URLs, picks its hosts, fetches JSON and turns the
 * answers into weather, tide and air-quality values. A local fake HTTP server stands in for the
 * three public services: a test sets a route, starts a fetch, waits for the future, then takes its
 * value or the exception it carries. Other tests hand JSON straight to the parsers and need no
 * request. The environment, the time zone, the default locale and the server are shared by the
 * whole process, so a test that changes one of them has to put it back or rely on init() to do so.
 */
#include "Data/Async.h"
#include "Data/EphemerisService.h"
#include "Model/ScreenDataJSON.h"
#include "Platform/Storage/DefaultsStore.h"
#include "support/FakeHttpServer.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <cmath>

using namespace horvex;
using horvex::test::FakeHttpServer;
using ServiceError = EphemerisService::ServiceError;

namespace {

// The three paths serve twice: as the expected path of a built URL and as the route under which
// the fake server answers. They also tell the services apart, as all three hosts point at the same
// server.
const QString forecastPath = QStringLiteral("/v1/forecast");
const QString airPath = QStringLiteral("/v1/air-quality");
const QString tidePath = QStringLiteral("/api/prod/datagetter");

using test::utc;

// Bytes that are no JSON object give an empty object here, not an error. A broken fixture
// therefore shows up later, as missing fields in the parser under test.
QJsonObject parseObject(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object(); }

// The recorded forecasts joined into the full answer, with the current values the recordings lack.
QJsonObject fullForecast()
{
    // Value semantics matter here: root.value("current") hands out a copy, so the changed block
    // has to be inserted again before the function returns. The visibility is in metres, and
    // forecastFromRecordedAnswers expects 24140 to come back as 24.14 km.
    QJsonObject root = test::recordedForecast();
    QJsonObject current = root.value("current").toObject();
    current.insert("visibility", 24140.0);
    current.insert("dew_point_2m", 21.2);
    current.insert("surface_pressure", 1008.2);
    current.insert("wind_direction_10m", 190);
    root.insert("current", current);
    return root;
}

// Compact output has no line breaks or indentation, so the length of the body follows from its
// content alone. answersUpToTheCapParse counts on this when it pads an answer to an exact number
// of bytes.
QByteArray bytes(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// Runs a future to its end and hands back the service error it failed with, if any.
template <class T> std::optional<ServiceError> serviceErrorOf(QFuture<T> future)
{
    // The QtTest check macros leave with a plain return, which a function with a result cannot
    // use. A future that never finishes therefore ends the whole test program here.
    if (!test::waitFor(future))
        qFatal("future did not finish");
    try {
        // takeResult rethrows what the future failed with. Only a ServiceError is turned into a
        // value; a network or decoding failure passes on to the calling test, so it can't be
        // mistaken for success.
        takeResult(future);
    } catch (const Failure<ServiceError>& failure) {
        return failure.error;
    }
    return std::nullopt;
}

// The counterpart of serviceErrorOf for the parser alone, without server or future. An empty
// result means that the object parsed; the parsed weather is thrown away, so tests that need it
// call parseForecast again.
std::optional<ServiceError> parseErrorOf(const QJsonObject& root)
{
    try {
        EphemerisService::parseForecast(root);
    } catch (const Failure<ServiceError>& failure) {
        return failure.error;
    }
    return std::nullopt;
}

QList<std::pair<QString, QString>> itemsOf(const QUrl& url)
{
    // Decoded items let the expected lists hold plain spaces instead of percent escapes. The list
    // keeps the order of the query, so comparing two lists checks the order of the parameters as
    // well as their values.
    return QUrlQuery(url).queryItems(QUrl::FullyDecoded);
}

} // namespace

using Kind = ServiceError::Kind;
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<double>)

class TestEphemerisService : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;
    // Made in initTestCase with this object as its parent, and shared by the tests. A test that
    // expects an answer sets its own route first, so that it doesn't depend on which test ran
    // before it.
    FakeHttpServer* m_server = nullptr;

private slots:
    // Runs once, before the first test. The environment has to be in place before the service is
    // first asked for a host.
    void initTestCase()
    {
        // Moves the configuration directory into a temporary one before a setting is read or
        // written. The host test stores a default, which must not land among the settings of the
        // person running the tests.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_server = new FakeHttpServer(this);
        // As the real air-quality service does: it has no daily series.
        m_server->refuseQueryItem(airPath, "daily",
                                  {400, test::serviceFixture("openmeteo_error_daily_uv_index_invalid_variable_pretty.json")});
        // One server plays all three services. Tests that change one of these variables set it
        // back to this same base URL, as the later ones would otherwise leave the machine or fail.
        qputenv("RARIRAD_ERUD_FORECAST_HOST", m_server->baseUrl().toLatin1());
        qputenv("RARIRAD_ERUD_AIR_QUALITY_HOST", m_server->baseUrl().toLatin1());
        qputenv("RARIRAD_ERUD_TIDE_HOST", m_server->baseUrl().toLatin1());
    }
    // Runs before each test and each row of its data table. The zone is set again because the tide
    // request test moves the process to Tokyo, and the request log is emptied so that tests can
    // compare exact counts.
    void init()
    {
        test::setTimeZone("America/New_York");
        m_server->clearRequests();
    }

    // The expected list fixes the whole query, including the order and the units asked for. The
    // parser reads the answer in those units, so a change here usually needs one there too. Note
    // the padding: -74.006 is sent as -74.0060.
    void forecastRequestItems()
    {
        const QUrl url = *EphemerisService::forecastURL(40.7128, -74.006);
        QCOMPARE(url.path(), forecastPath);
        const QList<std::pair<QString, QString>> expected{
            {"latitude", "40.7128"},
            {"longitude", "-74.0060"},
            {"current", "temperature_2m,weather_code,apparent_temperature,relative_humidity_2m,precipitation,"
                        "wind_speed_10m,wind_direction_10m,wind_gusts_10m,cloud_cover,surface_pressure,"
                        "dew_point_2m,visibility"},
            {"hourly", "temperature_2m,precipitation_probability"},
            {"daily", "weather_code,temperature_2m_max,temperature_2m_min,precipitation_probability_max"},
            {"forecast_hours", "24"},
            {"forecast_days", "7"},
            {"wind_speed_unit", "kmh"},
            {"timezone", "auto"}};
        const auto items = itemsOf(url);
        // The count is checked before the loop: a failed QCOMPARE leaves the test, so at(i) can't
        // run past the end of a shorter list.
        QCOMPARE(items.size(), 9);
        for (int i = 0; i < 9; ++i)
            QCOMPARE(items.at(i), expected.at(i));
        // Four decimals, rounded, whatever the process locale says about separators.
        QLocale::setDefault(QLocale(QLocale::German));
        // With a German default locale a locale-aware formatter would write a decimal comma. The
        // expected text keeps the point: -33.86882 becomes -33.8688, and 151.20926 rounds up to
        // 151.2093.
        QCOMPARE(itemsOf(*EphemerisService::forecastURL(-33.86882, 151.20926)).at(0).second, QStringLiteral("-33.8688"));
        QCOMPARE(itemsOf(*EphemerisService::forecastURL(-33.86882, 151.20926)).at(1).second, QStringLiteral("151.2093"));
        // The default locale belongs to the whole process, so it is set to C for the tests that
        // follow.
        QLocale::setDefault(QLocale::c());
    }

    void airQualityRequestItems()
    {
        // Berlin's longitude 13.405 is sent as 13.4050. The series is asked for hourly because the
        // service has no daily UV value; the day's maximum is worked out from these hours by the
        // parser.
        const QUrl url = *EphemerisService::airQualityURL(52.52, 13.405);
        QCOMPARE(url.path(), airPath);
        const QList<std::pair<QString, QString>> expected{{"latitude", "52.5200"},
                                                          {"longitude", "13.4050"},
                                                          {"current", "us_aqi,uv_index"},
                                                          {"hourly", "uv_index"},
                                                          {"forecast_days", "1"},
                                                          {"timezone", "auto"}};
        // Comparing the two lists at once covers the number of items, their order, their names and
        // their values.
        QCOMPARE(itemsOf(url), expected);
    }

    void tideRequestItemsUseUTC()
    {
        // A request at 23:10 UTC on 31 December, made on a machine far east of UTC.
        test::setTimeZone("Asia/Tokyo");
        // Tokyo is nine hours ahead, so its clocks already show 1 January. The window begins three
        // hours earlier, at 20:10 UTC on 31 December, and ends a day later, at 23:10 on 1 January.
        // Formatted in local time, the begin would wrongly read 05:10 on 1 January.
        const Date now = utc("2025-12-31T23:10:00Z");
        // The test relies on the order of the station list: its first entry has to be station
        // 8518750, which is expected in the query below.
        const TideStation battery = TideStation::all().first();
        const QUrl url = *EphemerisService::tideURL(battery, now.addingTimeInterval(-10800), now.addingTimeInterval(86400));
        QCOMPARE(url.path(), tidePath);
        const QList<std::pair<QString, QString>> expected{{"product", "predictions"},
                                                          {"datum", "MLLW"},
                                                          {"units", "english"},
                                                          {"time_zone", "gmt"},
                                                          {"interval", "h"},
                                                          {"format", "json"},
                                                          {"application", "RariradErud_TideFace"},
                                                          {"station", "8518750"},
                                                          {"begin_date", "20251231 20:10"},
                                                          {"end_date", "20260101 23:10"}};
        const auto items = itemsOf(url);
        QCOMPARE(items.size(), 10);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(items.at(i), expected.at(i));
        // The encoded form matters too: the space between date and time has to go out as %20, not
        // as a plus sign, while the colon stays as it is.
        QVERIFY(url.toString(QUrl::FullyEncoded).contains("begin_date=20251231%2020:10"));
    }

    // Walks down the order of precedence for one host: with neither setting the built-in public
    // host, then the stored default, then the environment variable, which wins while the default
    // is still stored. The other two hosts are checked for the environment and the built-in value.
    void hostsComeFromTheEnvironmentThenTheDefaults()
    {
        qunsetenv("RARIRAD_ERUD_TIDE_HOST");
        QCOMPARE(EphemerisService::tideHost(), QStringLiteral("https://api.tidesandcurrents.noaa.gov"));
        // The station and the times don't matter here, only the scheme and host they are joined
        // to. The two dates are an hour apart at the start of the clock's count.
        const QUrl publicURL = *EphemerisService::tideURL(TideStation::all().first(), Date(0), Date(3600));
        QCOMPARE(publicURL.scheme(), QStringLiteral("https"));
        QCOMPARE(publicURL.host(), QStringLiteral("api.tidesandcurrents.noaa.gov"));
        // The stored base has a path and a trailing slash. The expected result keeps the path and
        // joins it with a single slash, so neither a doubled slash nor a lost "base" would pass.
        QVERIFY(DefaultsStore::standard().set(QStringLiteral("http://127.0.0.1:9/base/"), "horvex.service.tideHost"));
        const QUrl stored = *EphemerisService::tideURL(TideStation::all().first(), Date(0), Date(3600));
        QCOMPARE(stored.toString(QUrl::RemoveQuery), QStringLiteral("http://127.0.0.1:9/base/api/prod/datagetter"));
        // The stored value isn't removed until after this check, so the result shows that the
        // variable overrides it and doesn't merely fill a gap.
        qputenv("RARIRAD_ERUD_TIDE_HOST", m_server->baseUrl().toLatin1());
        QCOMPARE(EphemerisService::tideHost(), m_server->baseUrl());
        // The store outlives this test, so the key is taken out again. The variables for the other
        // two hosts are unset below and put back at the end for the same reason.
        DefaultsStore::standard().removeObject("horvex.service.tideHost");
        QCOMPARE(EphemerisService::forecastHost(), m_server->baseUrl());
        qunsetenv("RARIRAD_ERUD_AIR_QUALITY_HOST");
        QCOMPARE(EphemerisService::airQualityHost(), QStringLiteral("https://air-quality-api.open-meteo.com"));
        qunsetenv("RARIRAD_ERUD_FORECAST_HOST");
        QCOMPARE(EphemerisService::forecastHost(), QStringLiteral("https://api.open-meteo.com"));
        qputenv("RARIRAD_ERUD_AIR_QUALITY_HOST", m_server->baseUrl().toLatin1());
        qputenv("RARIRAD_ERUD_FORECAST_HOST", m_server->baseUrl().toLatin1());
    }

    // A base that can't be made into a URL has to fail inside the service, as a badURL error,
    // before anything is sent. The empty request log shows the second half.
    void badHostGivesBadURLWithoutRequest()
    {
        qputenv("RARIRAD_ERUD_FORECAST_HOST", "not a base url");
        const auto error = serviceErrorOf(EphemerisService::fetchForecast(40.7128, -74.006));
        // The variable is put back before the first check, because a failed check would leave the
        // function at once. serviceErrorOf has waited for the future by then, so the fetch has
        // already run with the bad value.
        qputenv("RARIRAD_ERUD_FORECAST_HOST", m_server->baseUrl().toLatin1());
        QVERIFY(error);
        QCOMPARE(error->kind, Kind::badURL);
        QCOMPARE(m_server->requests().size(), 0);
    }

    // Each row names the kind of result expected. "empty" stands for valid JSON whose root is no
    // object, while a body of no bytes is no JSON at all and so counts as "decoding". The row 299
    // shows that success isn't limited to status 200.
    void fetchJSONAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // "object", "http", "empty", "decoding"
        QTest::newRow("200 object") << 200 << QByteArray("{\"a\": 1}") << "object";
        QTest::newRow("299 object") << 299 << QByteArray("{}") << "object";
        QTest::newRow("400 with the service's error body")
            << 400 << test::serviceFixture("openmeteo_error_daily_uv_index_invalid_variable_pretty.json") << "http";
        QTest::newRow("404") << 404 << test::serviceFixture("openmeteo_error_not_found_unknown_path.json") << "http";
        // The status is judged before the body: with the order reversed, this empty body would
        // give a decoding error and hide the 500.
        QTest::newRow("500 with an empty body") << 500 << QByteArray() << "http";
        QTest::newRow("empty body") << 200 << QByteArray() << "decoding";
        QTest::newRow("malformed JSON") << 200 << QByteArray("{\"current\": {\"temperature_2m\": 1") << "decoding";
        // One valid object followed by a second one is refused as a whole; the parser must not
        // stop at the end of the first and accept it.
        QTest::newRow("two roots") << 200 << QByteArray("{} {}") << "decoding";
        QTest::newRow("array root") << 200 << QByteArray("[{\"a\": 1}]") << "empty";
        QTest::newRow("number root") << 200 << QByteArray("42") << "empty";
        QTest::newRow("string root") << 200 << QByteArray("\"ok\"") << "empty";
    }
    // One body serves all the rows: the path taken out of takeResult, by value or by one of two
    // exception types, is compared with the outcome the row names. An exception of another type
    // isn't caught and so fails the test.
    void fetchJSONAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        m_server->route("/json", status, body);
        auto future = EphemerisService::fetchJSON(QUrl(m_server->baseUrl() + "/json"));
        QVERIFY(test::waitFor(future));
        try {
            const QJsonObject object = takeResult(future);
            // If a row that expects a failure yields an object after all, this comparison fails,
            // since its outcome is then not "object".
            QCOMPARE(outcome, QStringLiteral("object"));
            QCOMPARE(object, parseObject(body));
        } catch (const Failure<ServiceError>& failure) {
            if (outcome == "http") {
                QCOMPARE(failure.error.kind, Kind::httpStatus);
                // The error has to carry the status the server sent, 400, 404 or 500, and not just
                // the fact that it was no success.
                QCOMPARE(failure.error.statusCode, status);
            } else {
                QCOMPARE(outcome, QStringLiteral("empty"));
                QCOMPARE(failure.error.kind, Kind::emptyPayload);
            }
        } catch (const Failure<DecodingError>&) {
            QCOMPARE(outcome, QStringLiteral("decoding"));
        }
    }

    void connectionRefusedIsATransportError()
    {
        // Port 0 lets the system pick a free port. Closing the socket at once leaves a port number
        // on which nothing listens, so the connection is refused without relying on a fixed
        // number.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        auto future = EphemerisService::fetchJSON(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port)));
        QVERIFY(test::waitFor(future));
        // A failure of the connection keeps Qt's own error type. Callers can so tell it from a
        // ServiceError, which is about an answer that did arrive.
        QVERIFY_THROWS_EXCEPTION(Failure<QNetworkReply::NetworkError>, takeResult(future));
    }

    // Follows a full answer from the server to the fields. The coordinates only shape the request;
    // the values come from the joined recordings, whose hourly and daily blocks are from different
    // dates.
    void forecastFromRecordedAnswers()
    {
        m_server->route(forecastPath, 200, bytes(fullForecast()));
        auto future = EphemerisService::fetchForecast(40.8964, -73.1169);
        QVERIFY(test::waitFor(future));
        const WeatherData weather = takeResult(future);
        QCOMPARE(weather.temperatureC, 23.4);
        QCOMPARE(weather.weatherCode, qint64(0));
        QCOMPARE(weather.apparentTemperatureC, std::optional(25.2));
        QCOMPARE(weather.humidityPct, std::optional(81.0));
        QCOMPARE(weather.precipitationMm, std::optional(0.0));
        QCOMPARE(weather.windSpeedKph, std::optional(8.7));
        QCOMPARE(weather.windGustKph, std::optional(16.6));
        QCOMPARE(weather.windDirectionDeg, std::optional(190.0));
        QCOMPARE(weather.cloudCoverPct, std::optional(0.0));
        QCOMPARE(weather.pressureHpa, std::optional(1008.2));
        QCOMPARE(weather.dewPointC, std::optional(21.2));
        // The service answers in metres and the field holds kilometres: 24140 / 1000 is 24.14.
        QCOMPARE(weather.visibilityKm, std::optional(24.14));
        // The forecast has no UV or air-quality values. These three fields stay absent until
        // fetchWeather joins the second answer to the first.
        QVERIFY(!weather.uvIndex && !weather.uvIndexMax && !weather.aqi);
        // Hourly stamps are wall-clock times at the answer's offset (-4 h).
        QVERIFY(!weather.hourly.isEmpty());
        // Midnight local time at four hours behind UTC is 04:00 UTC. The offset comes from the
        // answer itself, not from the zone of the machine.
        QCOMPARE(weather.hourly.first().time, utc("2026-08-23T04:00:00Z"));
        QCOMPARE(weather.precipProbabilityNow, std::optional(weather.hourly.first().precipProbability));
        // The daily block: seven rows without precipitation probabilities.
        QCOMPARE(weather.daily.size(), 7);
        // A day is kept as a calendar date, not as a moment, so no time zone can shift it to the
        // day before or after.
        QCOMPARE(weather.daily.first().date, (WeatherData::LocalDate{2024, 11, 20}));
        QCOMPARE(weather.daily.at(1).weatherCode, qint64(71));
        QCOMPARE(weather.daily.at(2).highC, 4.4);
        QCOMPARE(weather.daily.at(2).lowC, 1.8);
        // The recorded daily block has no probability series. A row is kept all the same and its
        // probability reads as 0.
        QCOMPARE(weather.daily.at(2).precipProbabilityMax, 0.0);
        // These two are the first entries of the daily series, today's high and low, and not the
        // extremes of the week.
        QCOMPARE(weather.tempMaxC, std::optional(16.3));
        QCOMPARE(weather.tempMinC, std::optional(11.7));
        // The request that was sent is the forecast request for the place.
        QCOMPARE(m_server->requests(forecastPath).size(), 1);
        // Comparing with a freshly built URL shows that the fetch sends just what forecastURL
        // builds; the content of that query is checked by forecastRequestItems.
        QCOMPARE(itemsOf(m_server->requests(forecastPath).first()), itemsOf(*EphemerisService::forecastURL(40.8964, -73.1169)));
    }

    // Both recordings are valid JSON with status 200, but have no current block. Without a present
    // temperature and weather code there is nothing to show, so the whole answer is refused.
    void recordedForecastsWithoutCurrentAreMalformed()
    {
        for (const char* name : {"openmeteo_forecast_paris_hourly_timezone_auto.json",
                                 "openmeteo_forecast_new_york_daily_timezone_auto_est.json"}) {
            m_server->route(forecastPath, 200, test::serviceFixture(name));
            const auto error = serviceErrorOf(EphemerisService::fetchForecast(48.86, 2.34));
            QVERIFY(error);
            QCOMPARE(error->kind, Kind::malformedPayload);
        }
    }

    // The rows bracket the rules for the two values a forecast can't do without. A temperature has
    // to lie from -100 to 70, both ends included: 70 passes and 70.1 doesn't, -100 passes and
    // -100.5 doesn't. A weather code has to be a whole number that is neither negative nor as high
    // as 100.
    void requiredCurrentValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined removes the key
        QTest::addColumn<bool>("parses");
        QTest::newRow("temperature as text") << "temperature_2m" << QJsonValue("12.5") << true;
        // A number sent as text is accepted, but only if the text is the number and nothing else.
        // A space on either side is enough to refuse it.
        QTest::newRow("temperature text, trailing space") << "temperature_2m" << QJsonValue("12.5 ") << false;
        QTest::newRow("temperature text, leading space") << "temperature_2m" << QJsonValue(" 12.5") << false;
        QTest::newRow("temperature letters") << "temperature_2m" << QJsonValue("warm") << false;
        QTest::newRow("temperature nan") << "temperature_2m" << QJsonValue("nan") << false;
        QTest::newRow("temperature NaN") << "temperature_2m" << QJsonValue("NaN") << false;
        QTest::newRow("temperature inf") << "temperature_2m" << QJsonValue("inf") << false;
        QTest::newRow("temperature -infinity") << "temperature_2m" << QJsonValue("-infinity") << false;
        QTest::newRow("temperature hexadecimal") << "temperature_2m" << QJsonValue("0x1p3") << false;
        // The text has the form of a number, but its value is beyond what a double can hold.
        // Reading it as infinity would let it through a check of the form alone.
        QTest::newRow("temperature overflowing") << "temperature_2m" << QJsonValue("1e999") << false;
        QTest::newRow("temperature null") << "temperature_2m" << QJsonValue() << false;
        QTest::newRow("temperature missing") << "temperature_2m" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("temperature 1e300") << "temperature_2m" << QJsonValue(1e300) << false;
        // Text goes through the same range check as a number does; being readable isn't enough.
        QTest::newRow("temperature text -201") << "temperature_2m" << QJsonValue("-201") << false;
        // The air at 2 m has been measured from -89.2 °C to 56.7 °C; 199 °C is no weather.
        QTest::newRow("temperature 199") << "temperature_2m" << QJsonValue(199) << false;
        QTest::newRow("temperature 70.1") << "temperature_2m" << QJsonValue(70.1) << false;
        QTest::newRow("temperature 70") << "temperature_2m" << QJsonValue(70) << true;
        QTest::newRow("temperature 56.7, the hottest measured") << "temperature_2m" << QJsonValue(56.7) << true;
        QTest::newRow("temperature -89.2, the coldest measured") << "temperature_2m" << QJsonValue(-89.2) << true;
        QTest::newRow("temperature -100") << "temperature_2m" << QJsonValue(-100) << true;
        QTest::newRow("temperature -100.5") << "temperature_2m" << QJsonValue(-100.5) << false;
        QTest::newRow("code 3") << "weather_code" << QJsonValue(3) << true;
        QTest::newRow("code 3.0") << "weather_code" << QJsonValue(3.0) << true;
        QTest::newRow("code text 3") << "weather_code" << QJsonValue("3") << true;
        QTest::newRow("code 3.5") << "weather_code" << QJsonValue(3.5) << false;
        QTest::newRow("code -1") << "weather_code" << QJsonValue(-1) << false;
        // JSON makes no difference between the numbers 3 and 3.0, so both are whole. As text they
        // differ: "3" is an integer and "3.0" is not.
        QTest::newRow("code text 3.0") << "weather_code" << QJsonValue("3.0") << false;
        QTest::newRow("code 1e300") << "weather_code" << QJsonValue(1e300) << false;
        // This is 2 to the power of 63, one more than the largest signed 64-bit integer. It has to
        // be refused and must not wrap round to a negative number.
        QTest::newRow("code text beyond 64 bits") << "weather_code" << QJsonValue("9223372036854775808") << false;
        QTest::newRow("code missing") << "weather_code" << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("code 123456789") << "weather_code" << QJsonValue(123456789) << false;
        QTest::newRow("code 100, past the WMO codes") << "weather_code" << QJsonValue(100) << false;
    }
    void requiredCurrentValues()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, parses);
        QJsonObject root = fullForecast();
        QJsonObject current = root.value("current").toObject();
        // An undefined value can't stand in a JSON document, so the table uses it as a mark for
        // the missing key. A null is inserted as null, which is a case of its own.
        if (value.isUndefined())
            current.remove(key);
        else
            current.insert(key, value);
        root.insert("current", current);
        const auto error = parseErrorOf(root);
        // Success is compared with the row first. The error kind below is then looked at only
        // where there is an error to look at.
        QCOMPARE(!error.has_value(), parses);
        if (error)
            QCOMPARE(error->kind, Kind::malformedPayload);
        // The accepted temperature has to reach the field unchanged: "12.5" as text gives 12.5,
        // the same as doubleValue reads from it.
        if (parses && key == "temperature_2m")
            QCOMPARE(EphemerisService::parseForecast(root).temperatureC, *EphemerisService::doubleValue(value));
        // All the accepted rows for this key stand for code 3, written in three ways. A new
        // accepted row with another code would need its own expected value.
        if (parses && key == "weather_code")
            QCOMPARE(EphemerisService::parseForecast(root).weatherCode, qint64(3));
    }

    void rootShapeChecks()
    {
        // Each broken shape starts again from a full forecast, so that the error found belongs to
        // this one change and not to the one before.
        QJsonObject root = fullForecast();
        root.remove("utc_offset_seconds");
        QCOMPARE(parseErrorOf(root)->kind, Kind::malformedPayload);
        root = fullForecast();
        // This is 108000 seconds. Without a limit on the offset, each hourly stamp would still
        // parse, but lie more than a day away from its real time.
        root.insert("utc_offset_seconds", 3600 * 30); // no zone lies thirty hours from UTC
        QCOMPARE(parseErrorOf(root)->kind, Kind::malformedPayload);
        root = fullForecast();
        root.insert("current", QJsonArray{1, 2});
        QCOMPARE(parseErrorOf(root)->kind, Kind::malformedPayload);
        // Optional current values that are missing, null or unreadable are simply absent.
        root = fullForecast();
        // One value is removed and three are made unreadable in different ways, as null and as
        // text that names no finite number. All four are optional, so the forecast still has to
        // parse.
        QJsonObject current = root.value("current").toObject();
        current.remove("visibility");
        current.insert("wind_gusts_10m", QJsonValue());
        current.insert("cloud_cover", "nan");
        current.insert("relative_humidity_2m", "inf");
        root.insert("current", current);
        const WeatherData weather = EphemerisService::parseForecast(root);
        QVERIFY(!weather.visibilityKm && !weather.windGustKph && !weather.cloudCoverPct && !weather.humidityPct);
        // The same object with the visibility put back shows that the absence came from the
        // missing key: 1000 m reads as 1 km.
        current.insert("visibility", 1000);
        root.insert("current", current);
        QCOMPARE(EphemerisService::parseForecast(root).visibilityKm, std::optional(1.0));
    }

    // The rows stand on both sides of the limits for the optional readings. A reading outside them
    // is dropped as if it had not been sent, unlike the required temperature, which makes the
    // whole answer fail. Record values, such as gusts of 408 km/h, have to stay inside.
    void optionalReadingsNoWeatherHasAreAbsent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<double>>("kept"); // the field's value, or none
        const auto none = std::optional<double>();
        QTest::newRow("felt 1e300") << "apparent_temperature" << QJsonValue(1e300) << none;
        QTest::newRow("felt -45") << "apparent_temperature" << QJsonValue(-45) << std::optional(-45.0);
        // A heat index of about 81 °C has been reached in the most humid heat.
        QTest::newRow("felt 81") << "apparent_temperature" << QJsonValue(81) << std::optional(81.0);
        QTest::newRow("felt 91") << "apparent_temperature" << QJsonValue(91) << none;
        QTest::newRow("felt -120") << "apparent_temperature" << QJsonValue(-120) << std::optional(-120.0);
        QTest::newRow("felt -121") << "apparent_temperature" << QJsonValue(-121) << none;
        QTest::newRow("dew point -1e300") << "dew_point_2m" << QJsonValue(-1e300) << none;
        QTest::newRow("dew point 35") << "dew_point_2m" << QJsonValue(35) << std::optional(35.0);
        QTest::newRow("dew point 199") << "dew_point_2m" << QJsonValue(199) << none;
        QTest::newRow("humidity 101") << "relative_humidity_2m" << QJsonValue(101) << none;
        // The upper end belongs to the range: 100 is kept and 101 is dropped. Directions follow
        // the same rule, and 360 is kept as it is, not turned into 0.
        QTest::newRow("humidity 100") << "relative_humidity_2m" << QJsonValue(100) << std::optional(100.0);
        QTest::newRow("humidity -1") << "relative_humidity_2m" << QJsonValue(-1) << none;
        QTest::newRow("cloud cover 1e308") << "cloud_cover" << QJsonValue(1e308) << none;
        QTest::newRow("precipitation -0.5") << "precipitation" << QJsonValue(-0.5) << none;
        QTest::newRow("precipitation 1e9") << "precipitation" << QJsonValue(1e9) << none;
        QTest::newRow("precipitation 305, the wettest hour") << "precipitation" << QJsonValue(305) << std::optional(305.0);
        QTest::newRow("precipitation 401") << "precipitation" << QJsonValue(401) << none;
        QTest::newRow("wind -3") << "wind_speed_10m" << QJsonValue(-3) << none;
        QTest::newRow("wind 451") << "wind_speed_10m" << QJsonValue(451) << none;
        QTest::newRow("gusts 1e12") << "wind_gusts_10m" << QJsonValue(1e12) << none;
        QTest::newRow("gusts 408, the strongest measured") << "wind_gusts_10m" << QJsonValue(408) << std::optional(408.0);
        QTest::newRow("gusts 499") << "wind_gusts_10m" << QJsonValue(499) << none;
        QTest::newRow("direction 361") << "wind_direction_10m" << QJsonValue(361) << none;
        QTest::newRow("direction 360") << "wind_direction_10m" << QJsonValue(360) << std::optional(360.0);
        QTest::newRow("pressure 1e6") << "surface_pressure" << QJsonValue(1e6) << none;
        // Zero is a finite number and could pass for a reading, but no air has it. The lower limit
        // lies somewhere between 200, which is dropped, and 300, which is kept.
        QTest::newRow("pressure 0") << "surface_pressure" << QJsonValue(0) << none;
        QTest::newRow("pressure 1084.8, the highest measured") << "surface_pressure" << QJsonValue(1084.8) << std::optional(1084.8);
        QTest::newRow("pressure 1150") << "surface_pressure" << QJsonValue(1150) << none;
        QTest::newRow("pressure 300 on a summit") << "surface_pressure" << QJsonValue(300) << std::optional(300.0);
        QTest::newRow("pressure 200") << "surface_pressure" << QJsonValue(200) << none;
        QTest::newRow("visibility -1 m") << "visibility" << QJsonValue(-1) << none;
        QTest::newRow("visibility 1e300 m") << "visibility" << QJsonValue(1e300) << none;
        // The limit is checked on a value in metres and the field is in kilometres: 443000 m gives
        // 443, while 900000 m is too far to be kept.
        QTest::newRow("visibility 443 km") << "visibility" << QJsonValue(443000) << std::optional(443.0);
        QTest::newRow("visibility 900 km") << "visibility" << QJsonValue(900000) << none;
    }
    void optionalReadingsNoWeatherHasAreAbsent()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(std::optional<double>, kept);
        // Pointers to members let one body check ten different fields: the JSON key of the row
        // picks the field that should hold the value. A row with a new key needs an entry here.
        const QHash<QString, std::optional<double> WeatherData::*> fields{
            {"apparent_temperature", &WeatherData::apparentTemperatureC},
            {"dew_point_2m", &WeatherData::dewPointC},
            {"relative_humidity_2m", &WeatherData::humidityPct},
            {"cloud_cover", &WeatherData::cloudCoverPct},
            {"precipitation", &WeatherData::precipitationMm},
            {"wind_speed_10m", &WeatherData::windSpeedKph},
            {"wind_gusts_10m", &WeatherData::windGustKph},
            {"wind_direction_10m", &WeatherData::windDirectionDeg},
            {"surface_pressure", &WeatherData::pressureHpa},
            {"visibility", &WeatherData::visibilityKm}};
        // A key that isn't in the table would give a null member pointer, and reading through it
        // below is undefined. This check stops the test first.
        QVERIFY(fields.contains(key));
        QJsonObject root = fullForecast();
        QJsonObject current = root.value("current").toObject();
        current.insert(key, value);
        root.insert("current", current);
        // The rest of the answer stands.
        const WeatherData weather = EphemerisService::parseForecast(root);
        // The field is compared as an optional, so the rows with a value and those without one
        // need no separate branches.
        QCOMPARE(weather.*fields.value(key), kept);
        QCOMPARE(weather.temperatureC, 23.4);
        QCOMPARE(weather.daily.size(), 7);
    }

    void dailyAndHourlyRowsWithReadingsNoWeatherHas()
    {
        QJsonObject root = fullForecast();
        // With no offset the local stamps are UTC, which keeps the hours easy to follow.
        root.insert("utc_offset_seconds", 0);
        QJsonObject daily;
        daily.insert("time", QJsonArray{"2024-03-01", "2024-03-02", "2024-03-03", "2024-03-04", "2024-03-05"});
        // The five days are numbered from 1 in the explanation below. Days 1 to 3 each lose
        // something a row needs, the code, the high or the low, while day 4 loses only its
        // probability and day 5 is whole.
        daily.insert("weather_code", QJsonArray{123456789, -1, 3, 3, 61});
        daily.insert("temperature_2m_max", QJsonArray{1e300, 10, 11, 12, 13});
        daily.insert("temperature_2m_min", QJsonArray{0, 1, -1e300, 3, 4});
        daily.insert("precipitation_probability_max", QJsonArray{0, 0, 0, 1e9, 40});
        root.insert("daily", daily);
        QJsonObject hourly;
        hourly.insert("time", QJsonArray{"2024-03-01T00:00", "2024-03-01T01:00", "2024-03-01T02:00"});
        hourly.insert("temperature_2m", QJsonArray{1e300, 5.5, 6.5});
        hourly.insert("precipitation_probability", QJsonArray{250, -3, 30});
        root.insert("hourly", hourly);
        const WeatherData weather = EphemerisService::parseForecast(root);
        // Day 1 has a code past the WMO codes and a high of 1e300, day 2 a negative code, day 3 a
        // low of -1e300; day 4's probability of 1e9 reads as an unreadable one does.
        QCOMPARE(weather.daily.size(), 2);
        // The first row kept is the fourth day: dropped rows close up, so an index into the result
        // doesn't match the index in the answer.
        QCOMPARE(weather.daily.at(0).date, (WeatherData::LocalDate{2024, 3, 4}));
        QCOMPARE(weather.daily.at(0).precipProbabilityMax, 0.0);
        QCOMPARE(weather.daily.at(1).precipProbabilityMax, 40.0);
        // Today's high and low come straight from the first entry of each series, not from the
        // first row kept. The high of 1e300 is therefore absent, while the low of 0 stands,
        // although the row they belong to was dropped.
        QVERIFY(!weather.tempMaxC);
        QCOMPARE(weather.tempMinC, std::optional(0.0));
        // The hour at 1e300 degrees is skipped; probabilities outside 0...100 read as 0.
        QCOMPARE(weather.hourly.size(), 2);
        QCOMPARE(weather.hourly.at(0).temperatureC, 5.5);
        QCOMPARE(weather.hourly.at(0).precipProbability, 0.0);
        QCOMPARE(weather.hourly.at(1).precipProbability, 30.0);
        // The probability of the moment is also read from the start of its series. The 250 there
        // is dropped and leaves the value unknown, whereas an hourly row takes such a value as 0.
        QVERIFY(!weather.precipProbabilityNow);
    }

    // Takes the daily block apart step by step: rows with something wrong in the middle, then an
    // empty list of highs, then no block at all. None of these is an error for the forecast as a
    // whole.
    void dailyRows()
    {
        QJsonObject root = fullForecast();
        QJsonObject daily;
        // Nine dates against a limit of seven rows. The third is 30 February, which has the right
        // form but is no day, so the calendar has to be consulted as well.
        daily.insert("time", QJsonArray{"2024-02-27", "2024-02-28", "2023-02-30", "2024-03-01", "2024-03-02",
                                        "2024-03-03", "2024-03-04", "2024-03-05", "2024-03-06"});
        daily.insert("weather_code", QJsonArray{1, 2, 3, QJsonValue(), 5, 6, 7, 8, 9});
        daily.insert("temperature_2m_max", QJsonArray{10, 11, 12, 13, QJsonValue(), "nan", 16, 17, 18});
        daily.insert("temperature_2m_min", QJsonArray{0, 1, 2, 3, 4, 5, 6, 7, 8});
        root.insert("daily", daily);
        const WeatherData weather = EphemerisService::parseForecast(root);
        // Rows 2 (30 February), 3 (no code), 4 (null high) and 5 (unreadable high) are skipped and
        // rows past the seventh never fill their places.
        QCOMPARE(weather.daily.size(), 3);
        QCOMPARE(weather.daily.at(0).date, (WeatherData::LocalDate{2024, 2, 27}));
        QCOMPARE(weather.daily.at(1).date, (WeatherData::LocalDate{2024, 2, 28}));
        // The last row kept is index 6, the seventh in the answer. The limit counts the rows of
        // the answer and not the rows kept; otherwise 5 and 6 March would have followed.
        QCOMPARE(weather.daily.at(2).date, (WeatherData::LocalDate{2024, 3, 4}));
        for (const auto& day : weather.daily)
            QCOMPARE(day.precipProbabilityMax, 0.0);
        // The high of the first entry, 10, and not 16, the highest of the three rows kept.
        QCOMPARE(weather.tempMaxC, std::optional(10.0));

        // With no highs every row lacks a value it needs, so the list of days is empty. Today's
        // low is read on its own and stays 0, and the single probability of 40 brings no row back.
        daily.insert("temperature_2m_max", QJsonArray());
        daily.insert("precipitation_probability_max", QJsonArray{40});
        root.insert("daily", daily);
        const WeatherData noHighs = EphemerisService::parseForecast(root);
        QVERIFY(!noHighs.tempMaxC);
        QCOMPARE(noHighs.tempMinC, std::optional(0.0));
        QVERIFY(noHighs.daily.isEmpty());

        root.remove("daily");
        const WeatherData noDaily = EphemerisService::parseForecast(root);
        QVERIFY(noDaily.daily.isEmpty() && !noDaily.tempMaxC && !noDaily.tempMinC);
    }

    // The three hourly lists have different lengths: six stamps, five temperatures and three
    // probabilities. A row needs a stamp and a temperature; a missing probability only reads as 0.
    void hourlyRows()
    {
        QJsonObject root = fullForecast();
        root.insert("utc_offset_seconds", 7200);
        QJsonObject hourly;
        hourly.insert("time", QJsonArray{"2024-08-17T00:00", "2024-08-17T01:00", "2024-08-17T02:00",
                                         "2024-08-17 03:00", "2024-08-17T04:00", "2024-08-17T05:00"});
        hourly.insert("temperature_2m", QJsonArray{22.9, QJsonValue(), 22.2, 21.6, 21.3});
        hourly.insert("precipitation_probability", QJsonArray{23, "x", QJsonValue()});
        root.insert("hourly", hourly);
        const WeatherData weather = EphemerisService::parseForecast(root);
        // Hour 1 has no temperature, hour 3 an unreadable stamp, hour 5 lies past the temperatures.
        QCOMPARE(weather.hourly.size(), 3);
        // Midnight at two hours ahead of UTC is 22:00 UTC on the day before, so the date changes
        // too.
        QCOMPARE(weather.hourly.at(0).time, utc("2024-08-16T22:00:00Z"));
        QCOMPARE(weather.hourly.at(0).precipProbability, 23.0);
        QCOMPARE(weather.hourly.at(1).time, utc("2024-08-17T00:00:00Z"));
        // This is the hour 02:00, whose probability is null. The next row is 04:00, for which the
        // probability list has no entry at all. Both read as 0.
        QCOMPARE(weather.hourly.at(1).precipProbability, 0.0);
        QCOMPARE(weather.hourly.at(2).precipProbability, 0.0);
        QCOMPARE(weather.precipProbabilityNow, std::optional(23.0));

        hourly.remove("time");
        root.insert("hourly", hourly);
        const WeatherData noTimes = EphemerisService::parseForecast(root);
        QVERIFY(noTimes.hourly.isEmpty());
        // Without stamps there are no rows, yet the probability of the moment is still 23: it
        // comes from the first entry of its own list and not from a row.
        QCOMPARE(noTimes.precipProbabilityNow, std::optional(23.0));

        root.remove("hourly");
        const WeatherData noHourly = EphemerisService::parseForecast(root);
        QVERIFY(noHourly.hourly.isEmpty() && !noHourly.precipProbabilityNow);
    }

    // Pins down the two readers on which the parsers' handling of numbers rests. Each row gives
    // both expected results, as a value can be a good double and still no integer.
    void numberReaders_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<std::optional<double>>("asDouble");
        QTest::addColumn<std::optional<qint64>>("asInt");
        const std::optional<double> noDouble;
        const std::optional<qint64> noInt;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << noDouble << noInt;
        QTest::newRow("null") << QJsonValue() << noDouble << noInt;
        // A boolean isn't taken as 0 or 1; it counts as no number for both readers.
        QTest::newRow("bool") << QJsonValue(true) << noDouble << noInt;
        QTest::newRow("integer") << QJsonValue(7) << std::optional(7.0) << std::optional<qint64>(7);
        // This is 2 to the power of 53 plus one, the first whole number a double can't hold. The
        // double reader gives its neighbour 9007199254740992, while the integer reader has to
        // return it exactly and so can't go by way of a double.
        QTest::newRow("large integer") << QJsonValue(qint64(9007199254740993)) << std::optional(9007199254740992.0)
                                       << std::optional<qint64>(9007199254740993);
        QTest::newRow("fraction") << QJsonValue(2.5) << std::optional(2.5) << noInt;
        QTest::newRow("text decimal") << QJsonValue("-0.214") << std::optional(-0.214) << noInt;
        // The value is the whole number 150, but the integer reader goes by the form of the text
        // and takes no exponent. A trailing dot, as in "5.", shuts it out in the same way.
        QTest::newRow("text exponent") << QJsonValue("1.5e2") << std::optional(150.0) << noInt;
        QTest::newRow("text plus integer") << QJsonValue("+42") << std::optional(42.0) << std::optional<qint64>(42);
        QTest::newRow("text trailing dot") << QJsonValue("5.") << std::optional(5.0) << noInt;
        QTest::newRow("text empty") << QJsonValue("") << noDouble << noInt;
        QTest::newRow("text space") << QJsonValue(" 1") << noDouble << noInt;
        QTest::newRow("text nan") << QJsonValue("nan") << noDouble << noInt;
        QTest::newRow("text inf") << QJsonValue("inf") << noDouble << noInt;
        QTest::newRow("text Infinity") << QJsonValue("Infinity") << noDouble << noInt;
        QTest::newRow("text hexadecimal float") << QJsonValue("0x1p3") << noDouble << noInt;
        QTest::newRow("text hexadecimal") << QJsonValue("0x10") << noDouble << noInt;
        QTest::newRow("text overflow") << QJsonValue("1e400") << noDouble << noInt;
        // The largest signed 64-bit integer fits the integer reader exactly. As a double it is
        // rounded to the nearest value that can be held, and the literal on the expected side is
        // rounded alike.
        QTest::newRow("text int64 max") << QJsonValue("9223372036854775807") << std::optional(9223372036854775807.0)
                                        << std::optional<qint64>(9223372036854775807);
        // One below the smallest signed 64-bit integer: the double reader still gives a value, and
        // the integer reader has to give none instead of wrapping round.
        QTest::newRow("text past int64") << QJsonValue("-9223372036854775809") << std::optional(-9223372036854775809.0)
                                         << noInt;
        // About 9.22e18 is the limit for a signed 64-bit integer. Converting this larger double
        // without a check would be undefined.
        QTest::newRow("double past int64") << QJsonValue(1e19) << std::optional(1e19) << noInt;
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << noDouble << noInt;
        // A newline at the end is easy to miss: a pattern closed with a dollar sign would match
        // before it and let the text through.
        QTest::newRow("text integer, trailing newline") << QJsonValue("3\n") << noDouble << noInt;
        QTest::newRow("text decimal, trailing newline") << QJsonValue("2.5\n") << noDouble << noInt;
    }
    void numberReaders()
    {
        QFETCH(QJsonValue, value);
        QTEST(EphemerisService::doubleValue(value), "asDouble");
        QTEST(EphemerisService::intValue(value), "asInt");
    }

    void dayAndTimeStamps()
    {
        // 2024 is a leap year, so 29 February exists. The list that follows begins with the same
        // day in 2023, when it doesn't, and goes on to texts with stray signs, wrong separators
        // and line breaks.
        QCOMPARE(EphemerisService::parseLocalDate("2024-02-29"), std::optional(WeatherData::LocalDate{2024, 2, 29}));
        for (const char* bad : {"2023-02-29", "2024-02-30", "2024-13-01", "2024-00-10", "2024-1-", "2024--01-01",
                                "-2024-01-01", "2024-01-01-", "2024/01/01", "2024-01-0x1", " 2024-01-01",
                                "2024-06-21\n", "2024-06\n-21"})
            QVERIFY2(!EphemerisService::parseLocalDate(QString::fromLatin1(bad)), bad);
        // 02:30 at five hours behind UTC is 07:30 UTC. In New York, the zone set by init(), clocks
        // skipped this hour on that day, so a reader that went through the local zone could move
        // it. Plain arithmetic with the offset can't.
        QCOMPARE(EphemerisService::parseLocalTime("2024-03-10T02:30", -18000), std::optional(utc("2024-03-10T07:30:00Z")));
        QVERIFY(!EphemerisService::parseLocalTime("2024-03-10T02:30:00", 0));
        QVERIFY(!EphemerisService::parseLocalTime("2024-03-10 02:30", 0));
        // An offset of 2 to the power of 40 seconds would shift the stamp by more than thirty
        // thousand years. It has to be refused, not added.
        QVERIFY(!EphemerisService::parseLocalTime("2024-03-10T02:30", qint64(1) << 40));
        // Tide stamps have a space where the forecast has a T, and are read as UTC, which the
        // request asks for. Each reader refuses the other's form, and neither takes seconds.
        QCOMPARE(EphemerisService::parseTideTime("2015-01-01 03:40"), std::optional(utc("2015-01-01T03:40:00Z")));
        QVERIFY(!EphemerisService::parseTideTime("2015-01-01T03:40"));
        QVERIFY(!EphemerisService::parseTideTime("2015-01-01 03:40:00"));
    }

    void tideParsing()
    {
        // Despite the units named in the fixture, the parser reads the heights as feet, since that
        // is what the service's own request asks for. The numbers below are converted accordingly.
        const QJsonObject seattle = parseObject(test::serviceFixture("noaa_coops_predictions_hilo_gmt_metric_mllw_seattle_9447130.json"));
        const TideData tide = EphemerisService::parseTide(seattle, "Seattle, WA");
        QCOMPARE(tide.stationLabel, QStringLiteral("Seattle, WA"));
        // Of the two days recorded, the 27 hours a request asks for: up to 2015-01-02 06:40.
        QCOMPARE(tide.points.size(), 5);
        QCOMPARE(tide.points.first().time, utc("2015-01-01T03:40:00Z"));
        QCOMPARE(tide.points.last().time, utc("2015-01-02T04:26:00Z"));
        // The factor turns feet into metres: 0.011 becomes about 0.0034. Heights can be negative,
        // as the last point shows, because they are measured from a mean low water and not from
        // the lowest.
        QCOMPARE(tide.points.first().heightM, 0.011 * 0.3048);
        QCOMPARE(tide.points.at(4).heightM, -0.214 * 0.3048);

        // Reduces a parse to the kind of error, or to nothing if it succeeds, so that each case
        // below fits on one line. The label "X" plays no part in the result.
        auto errorOf = [](const QByteArray& json) -> std::optional<Kind> {
            try {
                EphemerisService::parseTide(parseObject(json), "X");
            } catch (const Failure<ServiceError>& failure) {
                return failure.error.kind;
            }
            return std::nullopt;
        };
        QCOMPARE(errorOf(test::serviceFixture("noaa_coops_error_no_predictions_data.json")), Kind::malformedPayload);
        // An empty list is well formed but holds no tide, and gets a kind of its own. An answer
        // without the list, like the recorded error above, is malformed.
        QCOMPARE(errorOf(R"({"predictions": []})"), Kind::emptyPayload);
        QCOMPARE(errorOf(R"({"predictions": [1]})"), Kind::malformedPayload);
        QCOMPARE(errorOf(R"({"predictions": [{}]})"), Kind::malformedPayload);
        // One bad prediction refuses the whole answer, even if the others are good. This is
        // stricter than for forecast rows, which are skipped one at a time.
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": 1}, {"t": "2015-01-01 03:40:00", "v": 1}]})"),
                 Kind::malformedPayload);
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": "nan"}]})"), Kind::malformedPayload);
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": null}]})"), Kind::malformedPayload);
        // The largest tides rise about 16 m (52 feet) above the lowest low water: no prediction stands
        // 25 m (82 feet) above it or 10 m (33 feet) below.
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": 1e300}]})"), Kind::malformedPayload);
        // The unfit height stands second, so the check can't stop at the first prediction. -33
        // feet is -10.06 m and just past the limit; -32 feet, or -9.75 m, passes further down.
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": 1}, {"t": "2015-01-01 04:40", "v": -33}]})"),
                 Kind::malformedPayload);
        // 83 feet is 25.3 m and over the limit, while the 82 feet of the next line is 24.99 m and
        // just under it.
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": 83}]})"), Kind::malformedPayload);
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": 82}]})"), std::nullopt);
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": -32}]})"), std::nullopt);
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": 53.5}]})"), std::nullopt); // Bay of Fundy
        QCOMPARE(errorOf(R"({"predictions": [{"t": "2015-01-01 03:40", "v": 1}]})"), std::nullopt);
        QCOMPARE(EphemerisService::parseTide(parseObject(R"({"predictions": [{"t": "2015-01-01 03:40", "v": 1}]})"), "X")
                     .points.first().heightM, 0.3048);
    }

    void tideFetchAsksTheNearestStation()
    {
        m_server->route(tidePath, 200, test::serviceFixture("noaa_coops_predictions_hilo_gmt_metric_mllw_seattle_9447130.json"));
        // The clock is read on both sides of the call. The service takes its own time between the
        // two, so the begin of the window can be checked without knowing that time exactly.
        const Date before = Date::now();
        auto future = EphemerisService::fetchTide(40.7128, -74.006);
        const Date after = Date::now();
        QVERIFY(test::waitFor(future));
        const auto tide = takeResult(future);
        QVERIFY(tide);
        // The coordinates are those of New York, so the nearest station has to be the one at its
        // harbour, with the same number as in the query below.
        QCOMPARE(tide->stationLabel, QStringLiteral("The Battery, NY"));
        QCOMPARE(m_server->hits(tidePath), 1);
        const QUrlQuery query(m_server->requests(tidePath).first());
        QCOMPARE(query.queryItemValue("station"), QStringLiteral("8518750"));
        // The window runs from three hours back to a day ahead, in UTC minutes.
        const QDateTime begin = QDateTime::fromString(query.queryItemValue("begin_date", QUrl::FullyDecoded) + " +0000",
                                                      "yyyyMMdd HH:mm t");
        // The offset added to the text makes the stamp read as UTC. Without it the stamp would be
        // taken as New York time and lie four or five hours off.
        QVERIFY(begin.isValid());
        // Read against the clock before and after the request was made, however long that took.
        const double offset = Date::fromQDateTime(begin).timeIntervalSince(before);
        // The stamp has whole minutes, so up to 60 seconds are cut off: a request at 12:00:59
        // gives 09:00, which is 10859 seconds back and still above the lower limit of -10861. The
        // upper side allows a second more than the call itself took.
        QVERIFY2(offset > -10800 - 61 && offset <= -10800 + 1 + after.timeIntervalSince(before),
                 qPrintable(QString::number(offset)));

        // Denver has no station within 250 km: no tide, no request.
        m_server->clearRequests();
        auto inland = EphemerisService::fetchTide(39.7392, -104.9903);
        QVERIFY(test::waitFor(inland));
        // Having no station nearby is a proper result, an empty optional, and not a failure.
        // takeResult would otherwise throw here.
        QCOMPARE(takeResult(inland), std::nullopt);
        QCOMPARE(m_server->requests().size(), 0);
    }

    void weatherJoinsAirQuality()
    {
        m_server->route(forecastPath, 200, bytes(fullForecast()));
        QJsonObject air = parseObject(test::serviceFixture("openmeteo_air_quality_berlin_current_uv_index_ozone_pretty.json"));
        QJsonObject current = air.value("current").toObject();
        // The index is put in as text, as the number readers accept both forms; the field below
        // has to hold 57 as a number.
        current.insert("us_aqi", "57");
        air.insert("current", current);
        // The day's UV maximum comes from the hourly series; unreadable hours are skipped.
        air.insert("hourly", QJsonObject{{"time", QJsonArray{"2021-11-24T00:00", "2021-11-24T01:00", "2021-11-24T02:00",
                                                             "2021-11-24T03:00"}},
                                         {"uv_index", QJsonArray{0.0, 3.1, QJsonValue(), "2.2"}}});
        m_server->route(airPath, 200, bytes(air));
        auto future = EphemerisService::fetchWeather(52.52, 13.405);
        QVERIFY(test::waitFor(future));
        const WeatherData weather = takeResult(future);
        QCOMPARE(weather.uvIndex, std::optional(1.85));
        QCOMPARE(weather.aqi, std::optional(57.0));
        // The largest readable hour is 3.1. The null is skipped, the text "2.2" counts as a
        // number, and the current reading of 1.85 is lower than the maximum, so it doesn't change
        // it.
        QCOMPARE(weather.uvIndexMax, std::optional(3.1));
        QCOMPARE(m_server->hits(airPath), 1);
        QCOMPARE(itemsOf(m_server->requests(airPath).first()), itemsOf(*EphemerisService::airQualityURL(52.52, 13.405)));
        // Forecast first, then air quality.
        QCOMPARE(m_server->requests().first().path(), forecastPath);
    }

    // Air quality is an addition to the weather. If its request fails, the forecast is still
    // handed out, with the three fields it would have filled left absent.
    void airQualityFailureLeavesItsFieldsAbsent()
    {
        m_server->route(forecastPath, 200, bytes(fullForecast()));
        m_server->route(airPath, 400, test::serviceFixture("openmeteo_error_daily_uv_index_invalid_variable_pretty.json"));
        auto future = EphemerisService::fetchWeather(52.52, 13.405);
        QVERIFY(test::waitFor(future));
        const WeatherData weather = takeResult(future);
        QCOMPARE(weather.temperatureC, 23.4);
        QVERIFY(!weather.uvIndex && !weather.uvIndexMax && !weather.aqi);

        // The recorded hourly answer has no current block: the fields stay absent, without error.
        m_server->route(airPath, 200, test::serviceFixture("openmeteo_air_quality_lahore_hourly_us_aqi_5day.json"));
        auto hourlyOnly = EphemerisService::fetchAirQuality(31.52, 74.36);
        QVERIFY(test::waitFor(hourlyOnly));
        // A default AirQuality has nothing in its fields. Equality with it shows that the missing
        // current block gave neither zeros nor an error.
        QCOMPARE(takeResult(hourlyOnly), EphemerisService::AirQuality{});
    }

    void airQualityReadingsNoAirHasAreAbsent()
    {
        // Both current readings are far out of range and dropped. Of the four hours, 1e308 and -4
        // are dropped as well, which leaves 2.5 and 7.25, so the maximum is 7.25 even without a
        // current value.
        m_server->route(airPath, 200, R"({"current": {"us_aqi": -1e9, "uv_index": 1e308},
                                          "hourly": {"uv_index": [1e308, 2.5, -4, 7.25]}})");
        auto future = EphemerisService::fetchAirQuality(52.52, 13.405);
        QVERIFY(test::waitFor(future));
        QCOMPARE(takeResult(future), (EphemerisService::AirQuality{std::nullopt, 7.25, std::nullopt}));
        // The highest UV index measured is about 43.3, and the US scale ends at 500.
        m_server->route(airPath, 200, R"({"current": {"us_aqi": 999, "uv_index": 49.9}})");
        auto beyond = EphemerisService::fetchAirQuality(52.52, 13.405);
        QVERIFY(test::waitFor(beyond));
        QCOMPARE(takeResult(beyond), EphemerisService::AirQuality{});
        // Both values are just past their limits. The next answer has 500 and 45, which are kept,
        // so the ends belong to the ranges.
        m_server->route(airPath, 200, R"({"current": {"us_aqi": 501, "uv_index": 45.1}})");
        auto past = EphemerisService::fetchAirQuality(52.52, 13.405);
        QVERIFY(test::waitFor(past));
        QCOMPARE(takeResult(past), EphemerisService::AirQuality{});
        m_server->route(airPath, 200, R"({"current": {"us_aqi": 500, "uv_index": 45}})");
        auto edges = EphemerisService::fetchAirQuality(52.52, 13.405);
        QVERIFY(test::waitFor(edges));
        // The day's maximum stays absent although there is a current reading of 45: one reading
        // without a series says nothing about the rest of the day.
        QCOMPARE(takeResult(edges), (EphemerisService::AirQuality{45.0, std::nullopt, 500.0}));
    }

    // Without a UV series the day's highest UV index is unknown, never 0.
    void uvMaximumWithoutASeriesIsUnknown_data()
    {
        // Five ways in which the series can be missing or hold nothing. The current index is 0 in
        // all of them, a real reading that has to survive as 0 and must not be taken for a missing
        // one.
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no hourly block") << QByteArray(R"({"current": {"us_aqi": 40, "uv_index": 0}})");
        QTest::newRow("hourly block without uv_index")
            << QByteArray(R"({"current": {"us_aqi": 40, "uv_index": 0}, "hourly": {"time": ["2024-03-01T00:00"]}})");
        QTest::newRow("empty series") << QByteArray(R"({"current": {"us_aqi": 40, "uv_index": 0}, "hourly": {"uv_index": []}})");
        QTest::newRow("series of nulls")
            << QByteArray(R"({"current": {"us_aqi": 40, "uv_index": 0}, "hourly": {"uv_index": [null, null]}})");
        // A number where a list should be counts as no series at all. It doesn't make the answer
        // fail.
        QTest::newRow("series not a list")
            << QByteArray(R"({"current": {"us_aqi": 40, "uv_index": 0}, "hourly": {"uv_index": 0}})");
    }
    void uvMaximumWithoutASeriesIsUnknown()
    {
        QFETCH(QByteArray, answer);
        m_server->route(forecastPath, 200, bytes(fullForecast()));
        m_server->route(airPath, 200, answer);
        auto future = EphemerisService::fetchWeather(52.52, 13.405);
        QVERIFY(test::waitFor(future));
        const WeatherData weather = takeResult(future);
        QCOMPARE(weather.uvIndexMax, std::nullopt);
        QCOMPARE(weather.uvIndex, std::optional(0.0));
        QCOMPARE(weather.aqi, std::optional(40.0));
    }

    // The day's highest UV index is read off the hours of the day asked for, and is never below
    // the reading of the moment.
    void uvDayMaximum_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::optional<double>>("maximum");
        const auto none = std::optional<double>();
        // The hours in the series are all 0, but the reading of the moment is 2.1. A maximum of 0
        // would contradict it, so the larger of the two is taken.
        QTest::newRow("three night hours beside a current 2.1")
            << QByteArray(R"({"current": {"uv_index": 2.1}, "hourly": {"uv_index": [0, 0, 0]}})") << std::optional(2.1);
        QTest::newRow("the day's series above the current reading")
            << QByteArray(R"({"current": {"uv_index": 2.1}, "hourly": {"uv_index": [0, 3.5, 6.75, 2]}})") << std::optional(6.75);
        QTest::newRow("a series and no current reading")
            << QByteArray(R"({"hourly": {"uv_index": [0, 0.5, 0]}})") << std::optional(0.5);
        // The current reading is checked before it is compared. Otherwise the impossible 49.9
        // would win over the 1 from the series.
        QTest::newRow("a current reading no air has beside the series")
            << QByteArray(R"({"current": {"uv_index": 49.9}, "hourly": {"uv_index": [0, 1]}})") << std::optional(1.0);
        QTest::newRow("no series: unknown, whatever the current reading")
            << QByteArray(R"({"current": {"uv_index": 2.1}})") << none;
        // Builds 48 hourly values with 5.5 at hour 13 and 9.5 at hour 37, which is the same time
        // on the second day. Reading past the first 24 entries would give 9.5 for today.
        QByteArray twoDays = R"({"current": {"uv_index": 1}, "hourly": {"uv_index": [)";
        for (int hour = 0; hour < 48; ++hour)
            twoDays += QByteArray(hour ? "," : "") + (hour == 13 ? "5.5" : hour == 37 ? "9.5" : "0");
        twoDays += "]}}";
        QTest::newRow("only the first day's hours") << twoDays << std::optional(5.5);
    }
    void uvDayMaximum()
    {
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<double>, maximum);
        QCOMPARE(EphemerisService::parseAirQuality(parseObject(answer)).uvIndexMax, maximum);
    }

    // Of an answer only what was asked for is kept: the first 24 hours, 7 days, and the tide
    // predictions of the 27 hours asked for, counted from the first one.
    void onlyWhatWasAskedForIsKept()
    {
        QJsonObject root = fullForecast();
        // 300 hours are more than the 24 kept, but have to stay within the length limit of the
        // next test, or the answer would be refused instead of cut.
        root.insert("hourly", test::hourlyBlock(300));
        const WeatherData weather = EphemerisService::parseForecast(root);
        QCOMPARE(weather.hourly.size(), EphemerisService::forecastHours);
        QCOMPARE(weather.hourly.first().time, utc("2026-08-23T04:00:00Z"));
        // The first hour is 04:00 UTC and the 24th lies 23 hours later, at 03:00 on the next day.
        QCOMPARE(weather.hourly.last().time, utc("2026-08-24T03:00:00Z"));
        QCOMPARE(weather.daily.size(), EphemerisService::forecastDays);

        // Hourly predictions of five days, and the same every six minutes.
        for (int minutes : {60, 6}) {
            // 120 hourly predictions cover five days and 440 at six minutes almost two. Both reach
            // past 27 hours, so there is something to cut off.
            const TideData tide = EphemerisService::parseTide(test::tidePredictions(minutes == 60 ? 120 : 440, minutes), "X");
            QCOMPARE(tide.points.first().time, utc("2026-08-23T00:00:00Z"));
            QCOMPARE(tide.points.last().time, utc("2026-08-24T03:00:00Z"));
            // The limit is one of time, not of count, and both ends belong to it: 27 hours give 28
            // points at one an hour and 271 at one every six minutes.
            QCOMPARE(tide.points.size(), 27 * 60 / minutes + 1);
        }
    }

    // A series far longer than asked for is no answer to the request: the whole answer is
    // refused, as one of absurd size is, and a series up to that length is cut to what was asked.
    void seriesFarLongerThanAskedAreRefused_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("refused");
        // The limits are worked out from the service's own factor, so these rows follow if it
        // changes. The fixed lengths do not: 10080 tide predictions have to stay above 28 times
        // the factor.
        const int factor = EphemerisService::seriesLengthFactor;
        QTest::newRow("30 000 forecast hours") << "hourly" << 30000 << true;
        QTest::newRow("forecast hours, just past") << "hourly" << 24 * factor + 1 << true;
        QTest::newRow("forecast hours, at the limit") << "hourly" << 24 * factor << false;
        QTest::newRow("forecast days, just past") << "daily" << 7 * factor + 1 << true;
        QTest::newRow("forecast days, at the limit") << "daily" << 7 * factor << false;
        QTest::newRow("UV hours, just past") << "uv" << 24 * factor + 1 << true;
        QTest::newRow("UV hours, at the limit") << "uv" << 24 * factor << false;
        // The base is 28, not 27, because hourly predictions over 27 hours include both the first
        // and the last.
        QTest::newRow("tide predictions, just past") << "tide" << 28 * factor + 1 << true;
        QTest::newRow("tide predictions, at the limit") << "tide" << 28 * factor << false;
        QTest::newRow("tide predictions every minute for a week") << "tide" << 7 * 24 * 60 << true;
    }
    void seriesFarLongerThanAskedAreRefused()
    {
        QFETCH(QString, series);
        QFETCH(int, length);
        QFETCH(bool, refused);
        // Stays empty if the parser accepts the answer. The one comparison after the try block
        // then covers both the refused rows and those at the limit.
        std::optional<Kind> error;
        try {
            if (series == "hourly" || series == "daily") {
                QJsonObject root = fullForecast();
                if (series == "hourly") {
                    root.insert("hourly", test::hourlyBlock(length));
                } else {
                    // Only the list of dates is made longer; the other daily lists keep their
                    // length. The number of dates alone has to be enough for the refusal.
                    QJsonObject daily = root.value("daily").toObject();
                    QJsonArray times;
                    for (int i = 0; i < length; ++i)
                        times.append(QDate(2026, 1, 1).addDays(i).toString(Qt::ISODate));
                    daily.insert("time", times);
                    root.insert("daily", daily);
                }
                const WeatherData weather = EphemerisService::parseForecast(root);
                QVERIFY(weather.hourly.size() <= EphemerisService::forecastHours);
                QVERIFY(weather.daily.size() <= EphemerisService::forecastDays);
            } else if (series == "uv") {
                QJsonArray values;
                // Every day has its 4.5 at hour 12, so the first day's maximum is 4.5 however long
                // the series is.
                for (int i = 0; i < length; ++i)
                    values.append(i % 24 == 12 ? 4.5 : 0.0);
                const QJsonObject root{{"current", QJsonObject{{"uv_index", 1.0}}}, {"hourly", QJsonObject{{"uv_index", values}}}};
                QCOMPARE(EphemerisService::parseAirQuality(root).uvIndexMax, std::optional(4.5));
            } else {
                const TideData tide = EphemerisService::parseTide(test::tidePredictions(length, 60), "X");
                QCOMPARE(tide.points.size(), 28);
            }
        } catch (const Failure<ServiceError>& failure) {
            error = failure.error.kind;
        }
        // A long series that was quietly cut and accepted would pass the size checks above, but is
        // caught here, as the error is then missing.
        QCOMPARE(error, refused ? std::optional(Kind::malformedPayload) : std::nullopt);
    }

    // The two requests run one after the other. A failed forecast ends the fetch with its own
    // error, and the count of 0 shows that the second request was never sent.
    void failedForecastSkipsAirQuality()
    {
        m_server->route(forecastPath, 500, QByteArray("{\"error\":true}"));
        const auto error = serviceErrorOf(EphemerisService::fetchWeather(52.52, 13.405));
        QVERIFY(error);
        QCOMPARE(error->kind, Kind::httpStatus);
        QCOMPARE(error->statusCode, 500);
        QCOMPARE(m_server->hits(airPath), 0);
    }

    // The cap itself is still allowed and one byte more is not, which fixes the comparison in the
    // service as "greater than".
    void answersUpToTheCapParse_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("parses");
        QTest::newRow("megabytes, exactly the cap") << EphemerisService::maxAnswerBytes << true;
        QTest::newRow("one byte past the cap") << EphemerisService::maxAnswerBytes + 1 << false;
    }
    void answersUpToTheCapParse()
    {
        QFETCH(qint64, size);
        QFETCH(bool, parses);
        QJsonObject root = fullForecast();
        // The empty padding goes in first, so that its key, quotes and comma are already counted
        // when the rest is worked out. Each further x then adds exactly one byte to the compact
        // text.
        root.insert("padding", QString());
        root.insert("padding", QString(qsizetype(size - bytes(root).size()), QLatin1Char('x')));
        const QByteArray body = bytes(root);
        QCOMPARE(body.size(), size);
        m_server->route(forecastPath, 200, body);
        QElapsedTimer timer;
        timer.start();
        auto future = EphemerisService::fetchForecast(40.9, -73.1);
        QVERIFY(test::waitFor(future));
        if (parses) {
            QCOMPARE(takeResult(future).temperatureC, 23.4);
            // The time taken is printed and not checked, as it depends on the machine.
            qDebug() << "forecast of" << body.size() << "bytes fetched and parsed in" << timer.elapsed() << "ms";
        } else {
            try {
                takeResult(future);
                QFAIL("an answer past the cap was taken");
            } catch (const Failure<QNetworkReply::NetworkError>& failure) {
                // An answer that is too long is reported as a network error with this code, not as
                // a malformed payload: it is given up while being read and never reaches the
                // parser.
                QCOMPARE(failure.error, QNetworkReply::UnknownContentError);
            }
        }
    }

    // A 200 MB answer, valid JSON all the way: reading stops at the cap, whether the length is
    // announced or the body simply runs on, and the answer is refused. (How long the window is
    // held meanwhile and how much memory it takes are figures of bench/huge-answer.)
    void hugeAnswersAreAbandoned_data()
    {
        QTest::addColumn<bool>("announced");
        QTest::newRow("length announced") << true;
        QTest::newRow("no length, ends when the connection closes") << false;
    }
    void hugeAnswersAreAbandoned()
    {
        QFETCH(bool, announced);
        constexpr qint64 huge = 200LL * 1024 * 1024;
        FakeHttpServer::Response answer;
        // The server produces this many bytes as it sends, and announceLength decides whether the
        // client learns the size beforehand or has to count what arrives.
        answer.streamedBytes = huge;
        answer.announceLength = announced;
        m_server->route(forecastPath, answer);
        // The counter runs on across tests and rows, so only the difference belongs to this
        // request.
        const qint64 sentBefore = m_server->streamedBytesSent();
        auto future = EphemerisService::fetchForecast(40.9, -73.1);
        QVERIFY(test::waitFor(future, 30000));
        try {
            takeResult(future);
            QFAIL("a 200 MB answer was taken");
        } catch (const Failure<QNetworkReply::NetworkError>& failure) {
            QCOMPARE(failure.error, QNetworkReply::UnknownContentError);
        }
        // What the server managed to push into the socket buffers before the connection was cut,
        // beyond the cap itself; far short of the whole answer.
        const qint64 sentMB = (m_server->streamedBytesSent() - sentBefore) >> 20;
        // The shift by 20 bits gives whole megabytes. Fewer than 32 out of 200 shows that the
        // connection was cut early, and not that the full body was read and then thrown away.
        QVERIFY2(sentMB < 32, qPrintable(QString::number(sentMB)));
    }

    void redirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sameHost");
        QTest::newRow("302 within the host") << 302 << true;
        QTest::newRow("307 within the host") << 307 << true;
        QTest::newRow("302 to another host") << 302 << false;
        QTest::newRow("301 to another host") << 301 << false;
    }
    void redirects()
    {
        QFETCH(int, status);
        QFETCH(bool, sameHost);
        // A second server at another loopback address differs in its host, not just in its port.
        // It would answer with a good forecast, so a redirect that was followed would show up as a
        // success.
        FakeHttpServer elsewhere(nullptr, QHostAddress(QStringLiteral("127.0.0.2")));
        elsewhere.route(forecastPath, 200, bytes(fullForecast()));
        m_server->route("/moved", 200, bytes(fullForecast()));
        const QString target = sameHost ? m_server->baseUrl() + "/moved" : elsewhere.baseUrl() + forecastPath;
        FakeHttpServer::Response redirect{status, {}};
        redirect.headers = {"Location: " + target.toLatin1()};
        m_server->route(forecastPath, redirect);
        auto future = EphemerisService::fetchForecast(40.9, -73.1);
        QVERIFY(test::waitFor(future));
        if (sameHost) {
            // Within the same host the redirect is followed and the forecast comes from the new
            // path, where the server counts one hit.
            QCOMPARE(takeResult(future).temperatureC, 23.4);
            QCOMPARE(m_server->hits("/moved"), 1);
            return;
        }
        // The kind of failure is left open here. What counts is that no forecast comes back and,
        // below, that the other host never received a request.
        bool refused = false;
        try {
            takeResult(future);
        } catch (...) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    void bodyThatNeverFinishesTimesOut()
    {
        // The body breaks off in the middle of an object and the answer is never completed. The
        // client can't tell this from a slow server, so only its time limit ends the wait.
        m_server->route(forecastPath, FakeHttpServer::Response{200, "{\"current\": {", 0, true});
        QElapsedTimer timer;
        timer.start();
        auto future = EphemerisService::fetchForecast(40.9, -73.1);
        QVERIFY(test::waitFor(future, 20000));
        const qint64 elapsed = timer.elapsed();
        QVERIFY_THROWS_EXCEPTION(Failure<QNetworkReply::NetworkError>, takeResult(future));
        // At least nine seconds show that the time limit ended the fetch and not an early error
        // over the half-finished JSON. The wait above sets the upper bound at twenty.
        QVERIFY2(elapsed >= 9000, qPrintable(QString::number(elapsed)));
        qDebug() << "stalled body abandoned after" << elapsed << "ms";
    }
};

// Runs with a core application: the network code needs an event loop, but the tests need no
// display.
QTEST_GUILESS_MAIN(TestEphemerisService)
#include "tst_EphemerisService.moc"
