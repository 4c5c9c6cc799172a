/*
 * Checks a clock face of 24 planetary hours at two levels: the schedule it computes for a place
 * and instant, and the pixels it paints from that schedule. The picture tests take the expected
 * planet from hours() and activeIndex(), turn a segment number into a sample point with
 * inSegment(), and look for text in strips of rows with bandHasInk(). Instants are fixed UTC
 * strings, so no result depends on when the tests run. The process time zone is shared state: it
 * is set once to New York, and the tests that switch it set it back at their end.
 */
#include "Faces/PlanetaryHoursFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

using test::utc;

constexpr double pi = std::numbers::pi;
// New York, the same place the face falls back to when the environment carries no location. Tests
// that render with plain environment() can therefore take their expected hours from these
// coordinates.
constexpr double nyLat = 40.71, nyLon = -74.01;

// Leaves the location data unset on purpose; at() builds on this and adds a place.
FaceEnvironment environment()
{
    FaceEnvironment env;
    env.palette = FacePalette::bio();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(PlanetaryHoursFace(), size, date, env);
}

// A point of ring segment i at a fraction of the outer radius.
QPoint inSegment(QSize size, int i, double radius, bool compact = false)
{
    // The wheel is scaled by the shorter side but centred by width and height separately. For
    // 900x600, R is 240 and the centre is (450, 240).
    const double m = std::min(size.width(), size.height());
    const double R = (compact ? 0.38 : 0.4) * m;
    const QPointF c(0.5 * size.width(), (compact ? 0.46 : 0.4) * size.height());
    // Segments are 15 degrees wide, and the half step aims at the middle of one, away from its
    // borders. Subtracting 90 puts segment 0 just right of the top, and since y grows downwards
    // the numbers run clockwise: segment 0 is centred at -82.5 degrees, segment 12 at 97.5, just
    // left of the bottom.
    const double a = ((i + 0.5) * 15 - 90) * pi / 180;
    return QPointF(c.x() + radius * R * std::cos(a), c.y() + radius * R * std::sin(a)).toPoint();
}

// Scans the full width of the rows from top up to, but not including, bottom, and stops at the
// first pixel that differs from the background by more than the tolerance of 6. Bounds are
// truncated to whole rows and clipped to the image, so a strip that lies outside it counts as
// having no ink.
bool bandHasInk(const QImage& image, double top, double bottom, QColor background)
{
    for (int y = std::max(0, int(top)); y < std::min(image.height(), int(bottom)); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!test::colorNear(image.pixelColor(x, y), background, 6))
                return true;
    return false;
}

FaceEnvironment at(double lat, double lon, const QString& label)
{
    FaceEnvironment env = environment();
    env.data = ScreenData::locationOnly(GeoLocation{lat, lon, label, std::nullopt});
    return env;
}

} // namespace

// Qt Test runs the private slots in order and pairs a slot with the one of the same name ending in
// _data, calling it once for each row. A failed QVERIFY or QCOMPARE leaves only the current
// function, so a check in a helper would not stop its caller.
class TestPlanetaryHoursFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = PlanetaryHoursFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("planetary-hours"));
        QCOMPARE(d.name, QStringLiteral("Planetary Hours"));
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::large);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        // Compared as a list, so the order of the palettes is fixed as well as their ids.
        QCOMPARE(palettes, (QStringList{"bio", "mono", "sodium", "ember", "neon"}));
        QCOMPARE(PlanetaryHoursFace::planetSymbol("Mercury"), QString(QChar(0x263F)));
        // An unknown planet name yields a visible placeholder, not an empty string.
        QCOMPARE(PlanetaryHoursFace::planetSymbol("Pluto"), QStringLiteral("?"));
    }

    void durationText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("90 min") << 5400.0 << "1H 30M";
        // Rounding to whole minutes has to come before the split into hours: 3599 s is 59.98 min,
        // which rounds to 60 and reads 1H 0M. Splitting first would give no hours and 60 minutes.
        QTest::newRow("59:59") << 3599.0 << "1H 0M";
        // 59.5 min is the exact halfway case and rounds up.
        QTest::newRow("59.5 min") << 3570.0 << "1H 0M";
        QTest::newRow("25 min") << 1500.0 << "25M";
        QTest::newRow("20 s") << 20.0 << "0M";
        QTest::newRow("29 s") << 29.0 << "0M";
        // A negative span is clamped to zero, so no minus sign reaches the caption.
        QTest::newRow("negative") << -100.0 << "0M";
    }
    void durationText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(PlanetaryHoursFace::durationText(seconds), text);
    }

    // Sunday's first hour is the Sun's; one hour-length later Venus rules.
    void sundayMorning()
    {
        const Date morning = utc("2024-05-05T12:00:00Z");  // Sunday, 08:00 in New York
        const auto day = PlanetaryHoursFace::hours(morning, nyLat, nyLon);
        QVERIFY(day);
        QCOMPARE(day->ruler, QStringLiteral("Sun"));
        QCOMPARE(day->segs.size(), size_t(24));
        // One minute past the boundary, so that rounding in the computed sunrise can't push the
        // instant back into the previous planetary day.
        const Date justAfterRise = day->rise.addingTimeInterval(60);
        const auto first = PlanetaryHoursFace::hours(justAfterRise, nyLat, nyLon);
        QCOMPARE(PlanetaryHoursFace::activeIndex(*first, justAfterRise), 0);
        QCOMPARE(first->segs[0].planet, QStringLiteral("Sun"));
        // A day hour is a twelfth of the time from sunrise to sunset, not 60 minutes. Adding one
        // such length to a moment 60 s into hour 0 lands 60 s into hour 1.
        const double hourLength = first->set.timeIntervalSince(first->rise) / 12;
        const Date later = justAfterRise.addingTimeInterval(hourLength);
        QCOMPARE(first->segs[size_t(PlanetaryHoursFace::activeIndex(*first, later))].planet, QStringLiteral("Venus"));
        // Hour 12 begins at sunset; the hours wrap through the Chaldean order.
        QCOMPARE(first->segs[12].start, first->set);
        // Seven planets over 24 segments repeat every seven: Sun, Venus, Mercury, Moon, Saturn,
        // Jupiter, Mars, then Sun again at index 7.
        QCOMPARE(first->segs[7].planet, QStringLiteral("Sun"));
        QCOMPARE(first->segs[3].planet, QStringLiteral("Moon"));
        QCOMPARE(first->segs[4].planet, QStringLiteral("Saturn"));
        QCOMPARE(first->segs[6].planet, QStringLiteral("Mars"));
    }

    // Before Sunday's sunrise the planetary day is still Saturday's.
    void beforeSunriseBelongsToYesterday()
    {
        const Date early = utc("2024-05-05T07:00:00Z");  // Sunday 03:00 in New York
        const auto day = PlanetaryHoursFace::hours(early, nyLat, nyLon);
        QVERIFY(day);
        QCOMPARE(day->ruler, QStringLiteral("Saturn"));
        const int active = PlanetaryHoursFace::activeIndex(*day, early);
        // Indices 12 to 23 are the night half. At 03:00 the civil date is already Sunday, but the
        // running hour still belongs to the night that followed Saturday's sunrise.
        QVERIFY(active >= 12);
        QVERIFY(!day->segs[size_t(active)].day);
    }

    // A planetary day is ruled by the weekday of the sunrise that began it at the
    // place, through the whole night after it and whatever zone the computer keeps.
    void rulerThroughTheNight_data()
    {
        QTest::addColumn<QByteArray>("deviceZone");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<QString>("placeZone");
        QTest::addColumn<QString>("evening");  // shortly after sunset on a Sunday at the place
        // 21:00 on Sunday in New York, yet already Monday in UTC, so taking the weekday from the
        // UTC date would give the Moon instead of the Sun.
        QTest::newRow("New York on New York time") << QByteArray("America/New_York") << nyLat << nyLon
                                                   << "America/New_York" << "2024-05-06T01:00:00Z";
        QTest::newRow("New York on Tokyo time") << QByteArray("Asia/Tokyo") << nyLat << nyLon << "America/New_York"
                                                << "2024-05-06T01:00:00Z";
        QTest::newRow("Tokyo on New York time") << QByteArray("America/New_York") << 35.68 << 139.69 << "Asia/Tokyo"
                                                << "2024-05-05T10:00:00Z";
        // With no zone name, placeZone() has only the place itself to go by. The computer's zone
        // would mislead it here: in Los Angeles it is 03:00 on Sunday while Tokyo has 19:00.
        QTest::newRow("Tokyo, zone unknown") << QByteArray("America/Los_Angeles") << 35.68 << 139.69 << QString()
                                             << "2024-05-05T10:00:00Z";
    }
    void rulerThroughTheNight()
    {
        QFETCH(QByteArray, deviceZone);
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(QString, placeZone);
        QFETCH(QString, evening);
        // Must precede placeZone() and hours(), so that any use of the computer's zone in them
        // would show in the results.
        test::setTimeZone(deviceZone);
        GeoLocation place{lat, lon, QStringLiteral("Here"), std::nullopt};
        if (!placeZone.isEmpty())
            place.timeZoneIdentifier = placeZone;
        const QTimeZone zone = PlanetaryHoursFace::placeZone(place);
        const Date start = utc(evening.toLatin1().constData());
        const auto first = PlanetaryHoursFace::hours(start, lat, lon, zone);
        QVERIFY(first);
        // The last segment ends at the sunrise that starts the next planetary day, so it bounds
        // the night without a second sunrise calculation.
        const Date nextRise = first->segs.back().end;
        // Every half hour from the evening until just before the next sunrise.
        for (Date t = start; t < nextRise; t = t.addingTimeInterval(1800)) {
            const auto day = PlanetaryHoursFace::hours(t, lat, lon, zone);
            QVERIFY(day);
            // An unchanged sunrise shows that all these instants fall in one and the same
            // planetary day, even when midnight passes between them.
            QCOMPARE(day->rise, first->rise);
            QVERIFY2(day->ruler == QLatin1String("Sun"), qPrintable(t.toQDateTime().toString(Qt::ISODate) + ' ' + day->ruler));
        }
        // From that sunrise on, Monday's Moon.
        const auto monday = PlanetaryHoursFace::hours(nextRise.addingTimeInterval(60), lat, lon, zone);
        QVERIFY(monday);
        QCOMPARE(monday->ruler, QStringLiteral("Moon"));
        test::setTimeZone("America/New_York");
    }

    // The face draws the same wheel and captions at one instant whatever zone the computer keeps.
    void pictureIgnoresDeviceZone()
    {
        const QSize size(900, 700);
        const Date lateNight = utc("2024-05-06T02:00:00Z");  // Sunday 22:00 in New York, Monday 11:00 in Tokyo
        test::setTimeZone("America/New_York");
        // With no location in the environment both pictures are of New York, which leaves the
        // computer's zone as the only difference between them.
        const QImage home = render(size, lateNight, environment());
        test::setTimeZone("Asia/Tokyo");
        const QImage away = render(size, lateNight, environment());
        test::setTimeZone("America/New_York");
        QCOMPARE(home, away);
        // And the night is Sunday's: the caption names the Sun's day.
        const auto day = PlanetaryHoursFace::hours(lateNight, nyLat, nyLon);
        QVERIFY(day);
        QCOMPARE(day->ruler, QStringLiteral("Sun"));
    }

    // Day hours share one length and night hours another: longer by day in summer, shorter in winter.
    void unequalHours_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("longerDays");
        QTest::newRow("june") << "2024-06-21T16:00:00Z" << true;
        QTest::newRow("december") << "2024-12-21T16:00:00Z" << false;
    }
    void unequalHours()
    {
        QFETCH(QString, instant);
        QFETCH(bool, longerDays);
        const auto day = PlanetaryHoursFace::hours(utc(instant.toLatin1().constData()), nyLat, nyLon);
        QVERIFY(day);
        // Length in seconds, taken from the segment's own bounds, so gaps or drift in the division
        // would show up as unequal values.
        const auto length = [&](int i) { return day->segs[size_t(i)].end.timeIntervalSince(day->segs[size_t(i)].start); };
        // Day and night halves are each measured against their own first hour. The tolerance of a
        // microsecond absorbs floating-point error in the instants.
        for (int i = 1; i < 12; ++i)
            QVERIFY(std::abs(length(i) - length(0)) < 1e-6);
        for (int i = 13; i < 24; ++i)
            QVERIFY(std::abs(length(i) - length(12)) < 1e-6);
        QCOMPARE(length(0) > length(12), longerDays);
    }

    void polar_data()
    {
        QTest::addColumn<double>("lat");
        // In June the sun doesn't set at 78 N and doesn't rise at 78 S. Both leave no sunrise and
        // sunset to divide, and hours() answers with an empty result.
        QTest::newRow("78 N in June") << 78.0;
        QTest::newRow("78 S in June") << -78.0;
    }
    void polar()
    {
        QFETCH(double, lat);
        const Date date = utc("2024-06-21T12:00:00Z");
        QVERIFY(!PlanetaryHoursFace::hours(date, lat, 15.0));
        const QSize size(900, 600);
        FaceEnvironment env = at(lat, 15.0, QStringLiteral("Longyearbyen"));
        env.widgetRendering = true;  // the polar message is drawn even so
        const QImage image = render(size, date, env);
        const QColor background = env.palette.background.toQColor();
        // No wheel: the ring's place is bare; the message sits on the wheel's centre.
        QCOMPARE(image.pixelColor(inSegment(size, 3, 0.9)), background);
        QVERIFY(bandHasInk(image, 0.4 * 600 - 10, 0.4 * 600 + 10, background));
        // The bounds cover all ink in the picture, so this also rules out stray drawing that would
        // pull the centre away from x = 450.
        const QRect ink = test::inkBounds(image, background, 6);
        QVERIFY(std::abs(ink.center().x() - 450) <= 3);
    }

    // The lit hour is its planet's full colour; the others are washed in it.
    void wheelOnPixels_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("palette");
        QTest::newRow("sunday morning") << "2024-05-05T14:15:40Z" << QSize(1200, 800) << "bio";
        QTest::newRow("sunday night ember") << "2024-05-06T03:15:40Z" << QSize(1920, 1080) << "ember";
        QTest::newRow("tall neon") << "2024-11-13T19:05:00Z" << QSize(600, 900) << "neon";
    }
    void wheelOnPixels()
    {
        QFETCH(QString, instant);
        QFETCH(QSize, size);
        QFETCH(QString, palette);
        const Date date = utc(instant.toLatin1().constData());
        FaceEnvironment env = environment();
        env.palette = FacePalette::by(palette);
        const QImage image = render(size, date, env);
        const auto day = PlanetaryHoursFace::hours(date, nyLat, nyLon);
        QVERIFY(day);
        const int active = PlanetaryHoursFace::activeIndex(*day, date);
        // Without an active segment the loop below would expect the pale wash everywhere and never
        // test the full colour.
        QVERIFY(active >= 0);
        for (int i = 0; i < 24; ++i) {
            const QColor pixel = image.pixelColor(inSegment(size, i, 0.95));
            const Color planet = PlanetaryHoursFace::color(day->segs[size_t(i)].planet);
            if (i == active) {
                QVERIFY2(test::colorNear(pixel, planet.toQColor(), 2), qPrintable(pixel.name()));
            } else {
                // The planet's colour over the background at 0.2 by day, 0.1 by night.
                const double k = day->segs[size_t(i)].day ? 0.2 : 0.1;
                const Color bg = env.palette.background;
                // Linear mix per channel: with a background of 0 and a planet channel of 1, a day
                // hour gives 0.2 and a night hour 0.1. The tolerance is one step wider than for
                // the solid colour because of rounding in the blend.
                const QColor expected = Color(bg.red + k * (planet.red - bg.red), bg.green + k * (planet.green - bg.green),
                                              bg.blue + k * (planet.blue - bg.blue))
                                            .toQColor();
                QVERIFY2(test::colorNear(pixel, expected, 3), qPrintable(QString::number(i) + pixel.name()));
            }
        }
        // Captions below the wheel.
        const double L = std::max(std::min(0.052 * size.height(), 0.046 * size.width()), 13.0);
        QVERIFY(bandHasInk(image, 0.86 * size.height() - 5, 0.86 * size.height() + 5, env.palette.background.toQColor()));
        QVERIFY(bandHasInk(image, 0.86 * size.height() + 1.4 * L - 3, 0.86 * size.height() + 1.4 * L + 3,
                           env.palette.background.toQColor()));
    }

    // On a landscape screen the whole wheel, its outer ring included, stays below the
    // top edge: the top rows carry no ink, the rows just under them do.
    void wheelWholeOnWideScreens_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("16:9") << QSize(1920, 1080);
        QTest::newRow("16:10") << QSize(1920, 1200);
        QTest::newRow("4K") << QSize(3840, 2160);
        QTest::newRow("square") << QSize(800, 800);
    }
    void wheelWholeOnWideScreens()
    {
        QFETCH(QSize, size);
        const FaceEnvironment env = environment();
        const QImage image = render(size, utc("2024-05-05T14:15:40Z"), env);
        const QColor background = env.palette.background.toQColor();
        QVERIFY(!bandHasInk(image, 0, 2, background));
        // At 1920x1080 this covers rows 2 to 42. Together with the check above, it pins the ring
        // close to the edge without touching it.
        QVERIFY(bandHasInk(image, 2, 0.04 * size.height(), background));
        // The captions keep their place below it.
        QVERIFY(bandHasInk(image, 0.86 * size.height() - 5, 0.86 * size.height() + 5, background));
    }

    // Widget rendering keeps the wheel and drops the captions; a compact widget keeps line 1 at 0.9 h.
    void widgetModes()
    {
        const QSize size(800, 800);
        const Date date = utc("2024-05-05T14:15:40Z");
        FaceEnvironment env = environment();
        const QColor background = env.palette.background.toQColor();
        env.widgetRendering = true;
        const QImage widget = render(size, date, env);
        // The full wheel ends at 0.8 of the height, row 640 here, so the strip from 656 down can
        // hold only captions.
        QVERIFY(!bandHasInk(widget, 0.82 * 800, 800, background));
        QVERIFY(!test::colorNear(widget.pixelColor(inSegment(size, 0, 0.95)), background, 3));
        // Cleared before the compact flag is set, so that each mode is tested alone.
        env.widgetRendering = false;
        env.widgetCompact = true;
        const QImage compact = render(size, date, env);
        QVERIFY(bandHasInk(compact, 0.9 * 800 - 5, 0.9 * 800 + 5, background));
        QVERIFY(!bandHasInk(compact, 0.96 * 800, 800, background));
        // On a small square the long line shrinks to stay within the canvas.
        const QSize small(400, 400);
        const QImage square = render(small, utc("2024-05-05T07:15:40Z"), env);  // hour of Mercury
        // The compact wheel reaches down to about row 336 on this canvas, so the strip from 340 to
        // 379 isolates the caption. Cutting from x = 0 keeps the columns comparable with the
        // canvas edges.
        const QRect line = test::inkBounds(square.copy(0, 340, 400, 40), background, 6);
        QVERIFY2(line.left() > 0 && line.right() < 399, qPrintable(QStringLiteral("%1..%2").arg(line.left()).arg(line.right())));
        // Guards against shrinking too far, and against an empty strip passing for a line that
        // fits.
        QVERIFY(line.width() > 300);
        QVERIFY(!test::colorNear(compact.pixelColor(inSegment(size, 0, 0.95, true)), background, 3));
    }

    // The place comes from the screen data; without it, New York.
    void placeFromData()
    {
        const QSize size(600, 400);
        const Date date = utc("2024-06-21T12:00:00Z");
        QCOMPARE(render(size, date, environment()), render(size, date, at(nyLat, nyLon, "New York")));
        // At this instant it is morning in New York and night in Tokyo, so a location that was
        // ignored would give equal pictures.
        QVERIFY(render(size, date, environment()) != render(size, date, at(35.68, 139.69, "Tokyo")));
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3000x200") << QSize(3000, 200);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-05T14:15:40Z"), environment());
        QCOMPARE(image.size(), size);
        // The wheel is only about 160 pixels wide around x = 1500 here, so (100, 100) shows that
        // the background fills the canvas far beyond it.
        if (size.width() == 3000)
            QCOMPARE(image.pixelColor(100, 100), environment().palette.background.toQColor());
    }

    void deterministic()
    {
        const Date date = utc("2024-05-05T14:15:40Z");
        // This result is dropped: it puts an earlier draw behind both compared pictures, so state
        // left over from drawing would have a chance to show.
        render(QSize(500, 500), date, environment());
        QCOMPARE(render(QSize(500, 500), date, environment()), render(QSize(500, 500), date, environment()));
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestPlanetaryHoursFace)
#include "tst_PlanetaryHoursFace.moc"
