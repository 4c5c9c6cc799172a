/*
 * Tests the snapshot of weather, tide and location: its JSON form in both directions, its
 * equality, its calendar dates and its temperature rounding. Many cases start from
 * ScreenData::mock() or a small JSON object, change one thing, and check the value or the kind of
 * error that comes out. Failed reads arrive as a thrown Failure<DecodingError>, which
 * decodingErrorOf() turns into a comparable optional; failed writes throw Failure<EncodingError>.
 * init() sets the time zone before each test, so a test that needs another zone sets it in its own
 * body.
 */
#include "Model/ScreenData.h"
#include "Model/ScreenDataJSON.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <cmath>
#include <limits>

using namespace horvex;

namespace {

using test::utc;

// Text that does not parse gives a null document and so an empty object. A typo in a literal
// therefore shows up as missing members, not as a parse error.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// A minimal weather object with every required member.
QJsonObject minimalWeather()
{
    return object(R"({"temperatureC": 12.5, "weatherCode": 3, "hourly": [], "daily": []})");
}

// Runs the read and returns nullopt if it finishes, or the error kind if it throws
// Failure<DecodingError>; other exceptions pass through. A failing QVERIFY or QCOMPARE inside the
// lambda returns from the lambda only: QtTest records the failure, but the result here is still
// nullopt.
std::optional<DecodingError> decodingErrorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const Failure<DecodingError>& failure) {
        return failure.error;
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(DecodingError)

class TestScreenData : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each data row as well, so a zone set by one test, such as
    // Asia/Tokyo in dayPointDate(), does not carry over to the next.
    void init() { test::setTimeZone("America/New_York"); }

    void mockRoundTripsThroughJSON()
    {
        const ScreenData sample = ScreenData::mock();
        const QByteArray bytes = encodeJSON(sample);
        const ScreenData back = decodeJSON<ScreenData>(bytes);
        QCOMPARE(back, sample);
        // Fractional instants and the awkward doubles of the sample come back bit for bit.
        QCOMPARE(back.weather->hourly.at(5).temperatureC, sample.weather->hourly.at(5).temperatureC);
        QCOMPARE(back.fetchedAt->secondsSinceReferenceDate, sample.fetchedAt->secondsSinceReferenceDate);

        // Air quality carried over from an earlier refresh keeps its own time through the cache;
        // a record without one stays without one.
        QVERIFY(!toJSON(sample).value("weather").toObject().contains("airQualityFetchedAt"));
        ScreenData carried = sample;
        // A quarter of a second is exact in binary, so the comparison below does not depend on how
        // a rounded fraction is printed.
        carried.weather->airQualityFetchedAt = Date(799999123.25);
        const ScreenData carriedBack = decodeJSON<ScreenData>(encodeJSON(carried));
        QCOMPARE(carriedBack.weather->airQualityFetchedAt, std::optional(Date(799999123.25)));
        QCOMPARE(carriedBack, carried);
    }

    void writtenMemberNames()
    {
        ScreenData data = ScreenData::mock();
        // Set here so that the written member can be compared with a known text, whatever zone the
        // sample carries.
        data.location->timeZoneIdentifier = QStringLiteral("Europe/Paris");
        const QJsonObject root = toJSON(data);
        QCOMPARE(root.value("status").toString(), QStringLiteral("fresh"));
        QCOMPARE(root.value("location").toObject().value("timeZoneIdentifier").toString(), QStringLiteral("Europe/Paris"));
        const QJsonObject weather = root.value("weather").toObject();
        for (const char* key : {"temperatureC", "weatherCode", "hourly", "daily", "uvIndex", "uvIndexMax", "aqi",
                                "apparentTemperatureC", "tempMaxC", "tempMinC", "precipitationMm",
                                "precipProbabilityNow", "windSpeedKph", "windDirectionDeg", "windGustKph",
                                "cloudCoverPct", "humidityPct", "dewPointC", "pressureHpa", "visibilityKm"})
            QVERIFY2(weather.contains(QLatin1String(key)), key);
        const QJsonObject day = weather.value("daily").toArray().at(0).toObject();
        // A day is written as an object of year, month and day. An instant would need a time zone
        // to say which day it means.
        QVERIFY(day.value("date").isObject());
        // toVariant() gives LongLong only for a number held as an integer, so a weather code that
        // turned fractional on the way out would fail here.
        QVERIFY(day.value("weatherCode").toVariant().typeId() == QMetaType::LongLong);
        // Instants are written as a bare number, the seconds since the reference date, not as date
        // text.
        QCOMPARE(root.value("fetchedAt").toDouble(), data.fetchedAt->secondsSinceReferenceDate);
        QVERIFY(root.value("tide").toObject().value("points").toArray().at(0).toObject().contains("heightM"));
    }

    void emptySnapshotIsOnlyStatus()
    {
        ScreenData data;
        data.status = DataStatus::unavailable;
        const QJsonObject root = toJSON(data);
        // Empty optionals are left out altogether. Had they been written as null, their names
        // would appear among the keys.
        QCOMPARE(root.keys(), QStringList{QStringLiteral("status")});
        QCOMPARE(fromJSON<ScreenData>(root), data);
    }

    void weatherReading_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QJsonValue>("value"); // undefined: remove the member
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("dailyCount");
        // A default-constructed QJsonValue is JSON null, a member that is present. A missing
        // member needs the Undefined kind, which weatherReading() takes as the sign to remove the
        // member.
        const QJsonValue removed(QJsonValue::Undefined);
        QTest::newRow("daily missing") << "daily" << removed << true << 0;
        QTest::newRow("daily null") << "daily" << QJsonValue() << true << 0;
        // Leniency towards daily covers absence only: missing or null gives an empty list, while a
        // value of another kind fails the record. hourly has no such leniency, as the next two
        // rows show.
        QTest::newRow("daily not a list") << "daily" << QJsonValue(3) << false << 0;
        QTest::newRow("hourly missing") << "hourly" << removed << false << 0;
        QTest::newRow("hourly null") << "hourly" << QJsonValue() << false << 0;
        QTest::newRow("temperature missing") << "temperatureC" << removed << false << 0;
        QTest::newRow("temperature as text") << "temperatureC" << QJsonValue("12.5") << false << 0;
        // 3.5 has no exact integer and is refused instead of being cut to 3, while the 3.0 of the
        // next row stands for 3.
        QTest::newRow("code fractional") << "weatherCode" << QJsonValue(3.5) << false << 0;
        QTest::newRow("code integral double") << "weatherCode" << QJsonValue(3.0) << true << 0;
        QTest::newRow("optional null") << "uvIndex" << QJsonValue() << true << 0;
        // Null reads as an empty optional, but text in place of a number is an error even for an
        // optional member.
        QTest::newRow("optional of wrong kind") << "uvIndex" << QJsonValue("4") << false << 0;
        QTest::newRow("unknown member") << "somethingNew" << QJsonValue("x") << true << 0;
    }
    void weatherReading()
    {
        QFETCH(QString, member);
        QFETCH(QJsonValue, value);
        QFETCH(bool, reads);
        QJsonObject weather = minimalWeather();
        if (value.isUndefined())
            weather.remove(member);
        else
            weather.insert(member, value);
        // The checks inside run only if fromJSON() returns. In the failing rows the exception
        // leaves the lambda first, and only the error is compared below.
        const auto error = decodingErrorOf([&] {
            const WeatherData read = fromJSON<WeatherData>(weather);
            QCOMPARE(read.temperatureC, 12.5);
            QVERIFY(read.daily.isEmpty());
            QVERIFY(!read.uvIndex);
        });
        QCOMPARE(!error.has_value(), reads);
        // A snapshot holding a weather record that fails fails as a whole.
        const QJsonObject root{{"status", "fresh"}, {"weather", weather}};
        QCOMPARE(!decodingErrorOf([&] { fromJSON<ScreenData>(root); }).has_value(), reads);
    }

    void dayPointDate_data()
    {
        QTest::addColumn<QJsonValue>("date");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<qint64>("year");
        QTest::addColumn<qint64>("month");
        QTest::addColumn<qint64>("day");
        QTest::newRow("object") << QJsonValue(QJsonObject{{"year", 2024}, {"month", 2}, {"day", 29}}) << true
                                << qint64(2024) << qint64(2) << qint64(29);
        // 23:30 UTC is still that day in UTC, though it is the next day east of UTC.
        QTest::newRow("instant late in the day")
            << QJsonValue(utc("2024-03-10T23:30:00Z").secondsSinceReferenceDate) << true << qint64(2024)
            << qint64(3) << qint64(10);
        // With day missing, the object form does not apply. Reading then tries the value as an
        // instant, and since an object is not a number, that fails as well.
        QTest::newRow("object lacking day falls back and fails")
            << QJsonValue(QJsonObject{{"year", 2024}, {"month", 2}}) << false << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("null") << QJsonValue() << false << qint64(0) << qint64(0) << qint64(0);
        QTest::newRow("string") << QJsonValue("2024-03-10") << false << qint64(0) << qint64(0) << qint64(0);
    }
    void dayPointDate()
    {
        QFETCH(QJsonValue, date);
        QFETCH(bool, reads);
        // Tokyo is nine hours ahead of UTC, so 23:30 UTC on 10 March is 08:30 on 11 March there.
        // The expected day 10 comes out only if the instant is read in the UTC calendar and the
        // machine's zone plays no part.
        test::setTimeZone("Asia/Tokyo");
        QJsonObject point{{"weatherCode", 61}, {"highC", 10.0}, {"lowC", 2.0}, {"precipProbabilityMax", 50}};
        if (!date.isUndefined())
            point.insert("date", date);
        // Both ends check the expectation: a read that succeeds where it should fail stops at
        // QVERIFY(reads), and one that throws where it should succeed is caught by
        // QVERIFY(!reads).
        try {
            const auto read = fromJSON<WeatherData::DayPoint>(point);
            QVERIFY(reads);
            QFETCH(qint64, year);
            QFETCH(qint64, month);
            QFETCH(qint64, day);
            QCOMPARE(read.date, (WeatherData::LocalDate{year, month, day}));
            QCOMPARE(read.weatherCode, qint64(61));
            // Written back, it always carries the object form.
            QVERIFY(toJSON(read).value("date").isObject());
        } catch (const Failure<DecodingError>&) {
            QVERIFY(!reads);
        }
    }

    void statusAndModeTexts_data()
    {
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<bool>("reads");
        QTest::newRow("fresh") << QJsonValue("fresh") << true;
        QTest::newRow("stale") << QJsonValue("stale") << true;
        QTest::newRow("unavailable") << QJsonValue("unavailable") << true;
        QTest::newRow("noLocation") << QJsonValue("noLocation") << true;
        QTest::newRow("other case") << QJsonValue("Fresh") << false;
        QTest::newRow("unknown") << QJsonValue("ancient") << false;
        // status is the one member a snapshot cannot do without; emptySnapshotIsOnlyStatus() shows
        // that the others may be absent.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        // The number is not taken as the position of an enumerator; only the exact text is read.
        QTest::newRow("number") << QJsonValue(0) << false;
    }
    void statusAndModeTexts()
    {
        QFETCH(QJsonValue, status);
        QFETCH(bool, reads);
        QJsonObject root{{"location", QJsonObject{{"lat", 1.0}, {"lon", 2.0}, {"label", "X"}}}};
        if (!status.isUndefined())
            root.insert("status", status);
        const bool read = !decodingErrorOf([&] {
            QCOMPARE(rawValue(fromJSON<ScreenData>(root).status), status.toString());
        }).has_value();
        QCOMPARE(read, reads);
    }

    void enumerationRawValues()
    {
        // The stored text "auto" differs from the enumerator's name, so reading "automatic" gives
        // nullopt. Writing the name instead would make the stored mode unreadable.
        QCOMPARE(rawValue(LocationMode::automatic), QStringLiteral("auto"));
        QCOMPARE(rawValue(LocationMode::manual), QStringLiteral("manual"));
        QCOMPARE(locationModeFromRawValue(QStringLiteral("auto")), std::optional(LocationMode::automatic));
        QCOMPARE(locationModeFromRawValue(QStringLiteral("automatic")), std::nullopt);
        QCOMPARE(fromJSON<LocationMode>(QJsonValue("manual")), LocationMode::manual);
        QVERIFY(decodingErrorOf([] { fromJSON<LocationMode>(QJsonValue("gps")); }).has_value());
        QCOMPARE(dataStatusFromRawValue(QStringLiteral("noLocation")), std::optional(DataStatus::noLocation));
        QCOMPARE(dataStatusFromRawValue(QString()), std::nullopt);
        // A lone enumerator is encoded as a quoted string at the top level, with no object or
        // array around it.
        QCOMPARE(encodeJSON(LocationMode::automatic), QByteArray("\"auto\""));
        // The repeated fresh collapses into one entry, which needs a hash that agrees with
        // equality.
        const QSet<DataStatus> statuses{DataStatus::fresh, DataStatus::stale, DataStatus::fresh};
        QCOMPARE(statuses.size(), 2);
    }

    void geoLocationReading()
    {
        // A null time zone reads as nullopt, and the unknown member x is passed over.
        const auto read = fromJSON<GeoLocation>(
            object(R"({"lat": 48.8566, "lon": 2.3522, "label": "Paris", "timeZoneIdentifier": null, "x": 1})"));
        QCOMPARE(read, (GeoLocation{48.8566, 2.3522, QStringLiteral("Paris"), std::nullopt}));
        // The error kinds tell the cases apart: an absent member is keyNotFound, a value of the
        // wrong kind is typeMismatch, and text that is not JSON is dataCorrupted. "[]" is valid
        // JSON, so where an object is wanted it counts as a mismatch.
        QCOMPARE(decodingErrorOf([] { fromJSON<GeoLocation>(object(R"({"lat": 1, "lon": 2})")); }),
                 std::optional(DecodingError::keyNotFound));
        QCOMPARE(decodingErrorOf([] { fromJSON<GeoLocation>(object(R"({"lat": "1", "lon": 2, "label": ""})")); }),
                 std::optional(DecodingError::typeMismatch));
        QCOMPARE(decodingErrorOf([] { decodeJSON<GeoLocation>("{\"lat\": 1,"); }),
                 std::optional(DecodingError::dataCorrupted));
        QCOMPARE(decodingErrorOf([] { decodeJSON<GeoLocation>("[]"); }), std::optional(DecodingError::typeMismatch));
    }

    void nonFiniteNumbersAreNotWritten()
    {
        ScreenData data = ScreenData::mock();
        // JSON has no form for infinity or NaN, and Qt's JSON classes would put null in their
        // place, so encoding has to throw before that. The three cases place the bad number in an
        // optional member, in a list element and in an instant. Each starts from a new sample, so
        // that one bad value is present at a time.
        data.weather->windGustKph = std::numeric_limits<double>::infinity();
        QVERIFY_THROWS_EXCEPTION(Failure<EncodingError>, encodeJSON(data));
        data = ScreenData::mock();
        data.tide->points[3].heightM = std::nan("");
        QVERIFY_THROWS_EXCEPTION(Failure<EncodingError>, encodeJSON(data));
        data = ScreenData::mock();
        data.fetchedAt = Date(std::numeric_limits<double>::infinity());
        QVERIFY_THROWS_EXCEPTION(Failure<EncodingError>, encodeJSON(data));
    }

    void equality()
    {
        ScreenData a = ScreenData::mock();
        ScreenData b = a;
        QCOMPARE(a, b);
        // Instants are compared without tolerance: one millisecond is enough to make two snapshots
        // differ.
        b.fetchedAt = b.fetchedAt->addingTimeInterval(0.001);
        QVERIFY(a != b);
        WeatherData w = *a.weather;
        // NaN is unequal to itself, so a record that holds one is unequal to itself too. Code that
        // compares snapshots to detect a change would then see a change each time.
        w.uvIndex = std::nan("");
        QVERIFY(!(w == w));
        // Canonically equivalent labels are the same text.
        GeoLocation composed{1, 2, QStringLiteral("Z\u00FCrich"), std::nullopt};
        // The first label has the single character U+00FC, the second a plain u followed by the
        // combining mark U+0308. Comparing code units would call them different, so equality has
        // to normalise the text.
        GeoLocation decomposed{1, 2, QStringLiteral("Zu\u0308rich"), std::nullopt};
        QCOMPARE(composed, decomposed);
        decomposed.timeZoneIdentifier = QStringLiteral("Europe/Zurich");
        QVERIFY(composed != decomposed);
    }

    void samePlace_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<bool>("same");
        QTest::newRow("identical") << 0.0 << 0.0 << true;
        // The limit holds for each coordinate on its own, in either direction, and excludes the
        // millionth itself: 0.99e-6 is the same place, 1e-6 no longer is.
        QTest::newRow("just under a millionth") << 0.99e-6 << -0.99e-6 << true;
        QTest::newRow("a millionth north") << 1e-6 << 0.0 << false;
        QTest::newRow("a millionth west") << 0.0 << -1e-6 << false;
        // A comparison with NaN is false, so a location with an unknown coordinate matches
        // nothing.
        QTest::newRow("NaN") << std::nan("") << 0.0 << false;
    }
    void samePlace()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        const GeoLocation origin{0, 0, QStringLiteral("A"), QStringLiteral("UTC")};
        const GeoLocation other{lat, lon, QStringLiteral("B"), std::nullopt}; // labels and zones do not count
        // QTEST fetches the named column itself. Both orders are tried because the answer must not
        // depend on which place comes first.
        QTEST(isSamePlace(origin, other), "same");
        QTEST(isSamePlace(other, origin), "same");
    }

    void locationOnly()
    {
        const GeoLocation paris{48.8566, 2.3522, QStringLiteral("Paris"), std::nullopt};
        // A known place counts as fresh even though no weather has been read. Only the lack of a
        // place changes the status, to noLocation.
        const ScreenData withPlace = ScreenData::locationOnly(paris);
        QCOMPARE(withPlace.location, std::optional(paris));
        QCOMPARE(withPlace.status, DataStatus::fresh);
        QVERIFY(!withPlace.weather && !withPlace.tide && !withPlace.fetchedAt);
        const ScreenData without = ScreenData::locationOnly(std::nullopt);
        QCOMPARE(without.status, DataStatus::noLocation);
        QVERIFY(!without.location && !without.weather && !without.tide && !without.fetchedAt);
    }

    void localDateCalendar_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("west of UTC") << QByteArray("America/Los_Angeles");
        // Kiritimati is fourteen hours ahead: noon UTC on 1 January is already 02:00 on 2 January
        // there, so a conversion through local time would be off by a day.
        QTest::newRow("east of UTC") << QByteArray("Pacific/Kiritimati");
    }
    void localDateCalendar()
    {
        QFETCH(QByteArray, zone);
        test::setTimeZone(zone);
        const WeatherData::LocalDate newYear{2026, 1, 1};
        QCOMPARE(newYear.dateAtNoonUTC(), utc("2026-01-01T12:00:00Z"));
        QCOMPARE(WeatherData::LocalDate::fromDate(newYear.dateAtNoonUTC()), newYear);
        QCOMPARE(WeatherData::LocalDate::fromDate(utc("2026-01-01T23:59:59Z")), newYear);
        // 2026-01-01 is a Thursday wherever the machine is.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(newYear.weekdaySymbol(WeatherData::LocalDate::WeekdayWidth::wide, english), QStringLiteral("Thursday"));
        QCOMPARE(newYear.weekdaySymbol(WeatherData::LocalDate::WeekdayWidth::abbreviated, english), QStringLiteral("Thu"));
        QCOMPARE(newYear.weekdaySymbol(WeatherData::LocalDate::WeekdayWidth::narrow, english), QStringLiteral("T"));
        QCOMPARE(newYear.weekdaySymbol(WeatherData::LocalDate::WeekdayWidth::wide, QLocale(QLocale::German)),
                 QStringLiteral("Donnerstag"));
    }

    void localDateCarriesAndFallsBack()
    {
        // Fields beyond their range carry over: month 13 of 2025 is January 2026, day 0 of March
        // 2024 is the last day of February, the 29th in that leap year, and 30 February 2023 is
        // two days past the 28th, so 2 March.
        QCOMPARE(WeatherData::LocalDate::fromDate((WeatherData::LocalDate{2025, 13, 1}).dateAtNoonUTC()),
                 (WeatherData::LocalDate{2026, 1, 1}));
        QCOMPARE(WeatherData::LocalDate::fromDate((WeatherData::LocalDate{2024, 3, 0}).dateAtNoonUTC()),
                 (WeatherData::LocalDate{2024, 2, 29}));
        QCOMPARE(WeatherData::LocalDate::fromDate((WeatherData::LocalDate{2023, 2, 30}).dateAtNoonUTC()),
                 (WeatherData::LocalDate{2023, 3, 2}));
        const qint64 huge = std::numeric_limits<qint64>::max();
        // Fields this large would overflow calendar arithmetic, so the result falls back to the
        // Unix epoch. In the next line, -huge - 1 spells the smallest qint64 without overflowing
        // on the way.
        QCOMPARE((WeatherData::LocalDate{huge, huge, huge}).dateAtNoonUTC(), Date::fromUnix(0));
        QCOMPARE((WeatherData::LocalDate{2024, 1, -huge - 1}).dateAtNoonUTC(), Date::fromUnix(0));
        // NaN and 1e300 seconds belong to no calendar day. The fallback of 1 January 1970 matches
        // the one used in the other direction.
        QCOMPARE(WeatherData::LocalDate::fromDate(Date(std::nan(""))), (WeatherData::LocalDate{1970, 1, 1}));
        QCOMPARE(WeatherData::LocalDate::fromDate(Date(1e300)), (WeatherData::LocalDate{1970, 1, 1}));
        QCOMPARE(qHash(WeatherData::LocalDate{2024, 1, 2}), qHash(WeatherData::LocalDate{2024, 1, 2}));
    }

    void formattedTemperatureRounding_data()
    {
        QTest::addColumn<double>("celsius");
        QTest::addColumn<bool>("fahrenheit");
        QTest::addColumn<qint64>("value");
        QTest::newRow("19 C") << 19.0 << false << qint64(19);
        // 19 °C is 19 × 9 / 5 + 32 = 66.2 °F, shown as 66.
        QTest::newRow("19 C as F") << 19.0 << true << qint64(66);
        QTest::newRow("-40 C") << -40.0 << false << qint64(-40);
        QTest::newRow("-40 F") << -40.0 << true << qint64(-40);
        // 37.5 °C is exactly 99.5 °F, and the half goes up to 100.
        QTest::newRow("99.5 F") << 37.5 << true << qint64(100);
        QTest::newRow("half up") << 0.5 << false << qint64(1);
        // Halves round away from zero: 0.5 gives 1, -0.5 gives -1 and 2.5 gives 3, where rounding
        // to even would give 2.
        QTest::newRow("half down") << -0.5 << false << qint64(-1);
        QTest::newRow("2.5") << 2.5 << false << qint64(3);
        QTest::newRow("NaN") << std::nan("") << true << qint64(0);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false
                                  << std::numeric_limits<qint64>::max();
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << true
                                        << std::numeric_limits<qint64>::min();
        // 1e19 is above the largest qint64, about 9.22e18. Converting such a double to an integer
        // is undefined in C++, so the value has to be clamped first; the infinities end at the
        // same limits, and NaN becomes 0.
        QTest::newRow("beyond 64 bits") << 1e19 << false << std::numeric_limits<qint64>::max();
        QTest::newRow("huge in F") << 1e300 << true << std::numeric_limits<qint64>::max();
    }
    void formattedTemperatureRounding()
    {
        QFETCH(double, celsius);
        QFETCH(bool, fahrenheit);
        QFETCH(qint64, value);
        const FormattedTemperature shown = formattedTemperature(celsius, fahrenheit);
        QCOMPARE(shown.value, value);
        QCOMPARE(shown.symbol, fahrenheit ? QStringLiteral("\u00B0F") : QStringLiteral("\u00B0C"));
    }

    void mockSample()
    {
        // Clock and date are read on both sides of the call, so that the test also holds when time
        // moves on, or midnight passes, while the sample is made.
        const QDate dayBefore = QDate::currentDate();
        const Date before = Date::now();
        const ScreenData sample = ScreenData::mock();
        const Date after = Date::now();
        const QDate dayAfter = QDate::currentDate();
        QVERIFY(*sample.fetchedAt >= before && *sample.fetchedAt <= after);
        QCOMPARE(sample.status, DataStatus::fresh);
        QCOMPARE(sample.location->label, QStringLiteral("Sample"));
        const WeatherData& w = *sample.weather;
        QCOMPARE(w.hourly.size(), 24);
        QCOMPARE(w.hourly.first().time, *sample.fetchedAt);
        QCOMPARE(w.hourly.first().temperatureC, 18.0);
        QCOMPARE(w.hourly.at(6).temperatureC, 24.0);
        QCOMPARE(w.hourly.at(23).time.timeIntervalSince(*sample.fetchedAt), 23 * 3600.0);
        QCOMPARE(w.daily.size(), 7);
        QCOMPARE(w.daily.at(1).weatherCode, qint64(61));
        QCOMPARE(w.daily.at(5).highC, 27.0);
        // Today, on whichever side of midnight the sample was made.
        const auto localDate = [](QDate d) { return WeatherData::LocalDate{d.year(), d.month(), d.day()}; };
        QVERIFY(w.daily.first().date == localDate(dayBefore) || w.daily.first().date == localDate(dayAfter));
        // UTC has no daylight saving, so the noons of consecutive days are exactly 86400 seconds
        // apart, even across the end of a month.
        for (int i = 1; i < 7; ++i)
            QCOMPARE(w.daily.at(i).date.dateAtNoonUTC().timeIntervalSince(w.daily.at(i - 1).date.dateAtNoonUTC()),
                     86400.0);
        QCOMPARE(sample.tide->points.size(), 13);
        // Of the thirteen tide points, index 6 is the middle one and falls on the time of the
        // sample. Its height of 1.2 is halfway between the bounds 0.30 and 2.10 checked below.
        QCOMPARE(sample.tide->points.at(6).time, *sample.fetchedAt);
        QCOMPARE(sample.tide->points.at(6).heightM, 1.2);
        for (const TideData::Point& p : sample.tide->points)
            QVERIFY(p.heightM >= 0.30 && p.heightM <= 2.10);
        // Index 3 is lower than both its neighbours, so it is a low water.
        QVERIFY(sample.tide->points.at(3).heightM < sample.tide->points.at(2).heightM);
        QVERIFY(sample.tide->points.at(3).heightM < sample.tide->points.at(4).heightM);
        QCOMPARE(*w.visibilityKm, 16.0);
        // Built anew on every read.
        QTest::qWait(5);
        // After the wait fetchedAt has moved on, and a shared, stored sample would still compare
        // equal here.
        QVERIFY(ScreenData::mock() != sample);
    }

    void exactIntegers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("converts");
        QTest::newRow("3") << 3.0 << true;
        QTest::newRow("3.5") << 3.5 << false;
        QTest::newRow("-2^63") << -9223372036854775808.0 << true;
        // -2^63 is the smallest qint64 and converts, but 2^63 is one above the largest. The
        // largest qint64 rounds up to 2^63 as a double, so a check of the form "value <=
        // double(max)" would let this one through.
        QTest::newRow("2^63") << 9223372036854775808.0 << false;
        QTest::newRow("NaN") << std::nan("") << false;
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << false;
    }
    void exactIntegers()
    {
        QFETCH(double, value);
        QFETCH(bool, converts);
        const auto exact = exactInt64(value);
        QCOMPARE(exact.has_value(), converts);
        // Converting back must give the same number, which rules out a result that was rounded or
        // cut.
        if (exact)
            QCOMPARE(double(*exact), value);
    }
};

QTEST_GUILESS_MAIN(TestScreenData)
#include "tst_ScreenData.moc"
