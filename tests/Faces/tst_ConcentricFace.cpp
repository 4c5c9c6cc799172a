/*
 * Checks the concentric face from two sides: the names, texts and fractions that rings() computes,
 * and the pixels that a rendered frame shows. The text and fraction tests pick one ring by name
 * through ring(); the pixel tests work out with ringRadius() and onRing() where a mark should
 * stand and sample the colour there. The proportions 0.13, 1.6 and 17 are repeated here as
 * literals, so a change to the face's layout has to be made here too. Cases in local time depend
 * on the process-wide time zone that initTestCase() sets, and a test that switches it has to
 * switch it back.
 */
#include "Faces/ConcentricFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QLocale>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace horvex;

namespace {

using test::utc;

// Ordered from the innermost ring outward. The position in this list is the index that
// ringRadius() takes: MINUTE is 0, LUNATION 6 and MILLENNIUM 16.
const QStringList kNames{"MINUTE",  "HOUR",   "WATCH",    "DAY",       "WEEK",    "FORTNIGHT",
                         "LUNATION", "MONTH", "QUARTER",  "ZODIAC",    "YEAR",    "OLYMPIAD",
                         "DECADE",  "INDICTION", "METONIC", "CENTURY", "MILLENNIUM"};

ConcentricFace::DurationRing ring(Date date, bool useUTC, const QString& name)
{
    const auto rings = ConcentricFace::rings(date, useUTC);
    for (const auto& r : rings)
        if (r.name == name)
            return r;
    // An unknown name gives a default ring with an empty value, so a row in values_data() with a
    // misspelt name fails on its text.
    return {};
}

// UTC makes the drawn time independent of the zone set for the process. The palette has to stay
// bio, because isAccent() has that palette's accent written into it.
FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = FacePalette::bio();
    return env;
}

// Over opaque black a translucent colour reads as the colour times its opacity, which is what lets
// isAccent() judge opacity from a single pixel.
const Color kCanvas = Color::black();

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(ConcentricFace(), size, date, env, kCanvas);
}

// Ring i's radius on a canvas, as the rings divide the space from 1.6 regulator
// radii out to half the diagonal.
double ringRadius(QSize size, int i)
{
    // On 1000 x 700, r0 is 91, R about 610.3 and r1 145.6, so each of the 17 bands is about 27.3
    // wide. The added half puts a ring in the middle of its band: ring 0 lies at about 159.3 and
    // ring 6 at about 323.3.
    const double r0 = 0.13 * std::min(size.width(), size.height());
    const double R = std::hypot(size.width(), size.height()) / 2;
    const double r1 = 1.6 * r0;
    return (i + 0.5) * (R - r1) / 17 + r1;
}

// Angles start at 3 o'clock and, since y grows downward, increase clockwise. The top of a ring is
// therefore -pi/2 and its bottom pi/2.
QPointF onRing(QSize size, double radius, double angle)
{
    return QPointF(size.width() / 2.0 + radius * std::cos(angle), size.height() / 2.0 + radius * std::sin(angle));
}

// The accent's blue is 255, so over black the blue channel alone gives the opacity. At 0.85 the
// blue is about 217, which calls for a green near 184 and a red near 78; the tolerance of 12 takes
// up rounding and antialiasing.
bool isAccent(const QColor& c, double minimumOpacity)
{
    // bio's accent (92, 217, 255) over black at some opacity: a blue-cyan whose
    // channels keep the accent's proportions.
    return c.blue() >= 255 * minimumOpacity && std::abs(c.green() - c.blue() * 217 / 255) <= 12
        && std::abs(c.red() - c.blue() * 92 / 255) <= 12;
}


// How strongly a label drawn at `angle` about `centre` matches the ink of `ink`
// (a grey image of the labels alone), at the best placement within `slack`
// pixels: the normalised correlation of the two greys over the label's box.
double labelMatch(const QImage& ink, const QString& text, QPointF centre, double angle, int slack, double scale)
{
    // The reference is drawn at the same logical size and scale as the ink image, so pixel (x, y)
    // means the same place in both and only the small slack has to be searched.
    const QImage drawn = test::renderDrawing(
        QSize(ink.width() / scale, ink.height() / scale),
        [&](GraphicsContext& context) {
            // The translation has to come before the rotation: the label then turns about its own
            // centre, where the other order would swing it around the canvas corner.
            context.translateBy(centre.x(), centre.y());
            context.rotate(angle);
            context.draw(Text(text).font(Font::system(8, FontWeight::bold, FontDesign::monospaced))
                             .foregroundColor(Color::white()),
                         PointF(0, 0));
        },
        Color::black(), scale);
    // Limiting the sums to the label's box keeps the large black area from counting as agreement.
    // A label that left no ink scores 0, which fails the callers' threshold.
    const QRect box = test::inkBounds(drawn, Qt::black, 30);
    if (box.isEmpty())
        return 0;
    // The lowest value a correlation can take. It remains the result if no placement has contrast
    // in both images.
    double best = -1;
    for (int dy = -slack; dy <= slack; ++dy)
        for (int dx = -slack; dx <= slack; ++dx) {
            double st = 0, si = 0, stt = 0, sii = 0, sti = 0, count = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const int ix = x + dx, iy = y + dy;
                    // Pixels shifted off the ink image are left out, and count follows only those
                    // that remain, so a label near the edge is compared over the part both images
                    // share.
                    if (ix < 0 || iy < 0 || ix >= ink.width() || iy >= ink.height())
                        continue;
                    const double t = qGray(drawn.pixel(x, y));
                    const double i = qGray(ink.pixel(ix, iy));
                    st += t, si += i, stt += t * t, sii += i * i, sti += t * i, ++count;
                }
            // Each is the variance times count, taken from running sums in one pass. For greys 0,
            // 0, 255, 255 the sum is 510 and the sum of squares 130050, giving 130050 - 510 * 510
            // / 4 = 65025; identical ink gives the same covariance and so a match of exactly 1. A
            // flat patch gives 0, and with no shared pixels 0 / 0 gives NaN; the test below
            // rejects both before the division.
            const double vt = stt - st * st / count, vi = sii - si * si / count;
            if (vt > 0 && vi > 0)
                best = std::max(best, (sti - st * si / count) / std::sqrt(vt * vi));
        }
    return best;
}

} // namespace

// Qt Test runs the private slots as tests in the order of declaration, with initTestCase() first.
// A slot ending in _data fills the table from which the test of the same name runs once per row.
class TestConcentricFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // New York has daylight saving time and lies behind UTC, so the local rows can fall on a
        // different day, or even year, from their UTC instant. Fixing the locale as well keeps
        // text formatted through the default locale the same on each machine.
        test::setTimeZone("America/New_York");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void descriptor()
    {
        const FaceDescriptor& d = ConcentricFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("concentric"));
        QCOMPARE(d.name, QStringLiteral("Concentric"));
        QCOMPARE(d.blurb,
                 QStringLiteral("Seventeen duration rings, from one minute out to a millennium, around a central regulator."));
        QVERIFY(d.variants.isEmpty() && d.languages.isEmpty() && d.customPalettes.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::global);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::large);
    }

    // Runs with both clocks because the choice of clock may change what a ring reads but not which
    // rings there are. A fraction of exactly 1 is accepted as well as 0.
    void seventeenRingsInOrder()
    {
        for (const bool useUTC : {true, false}) {
            const auto rings = ConcentricFace::rings(utc("2024-03-15T14:07:42.350Z"), useUTC);
            QStringList names;
            for (const auto& r : rings) {
                names << r.name;
                QVERIFY(r.frac >= 0 && r.frac <= 1);
            }
            // Comparing the whole list at once catches a missing, repeated, renamed or misplaced
            // ring.
            QCOMPARE(names, kNames);
        }
    }

    void values_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        const char* leap = "2024-03-15T14:07:42.350Z";  // a Friday
        // Tenths are cut off, not rounded: 42.350 reads 42.3, and 5.999 in a later row reads 5.9,
        // so the display does not run ahead of the clock.
        QTest::newRow("minute") << leap << true << "MINUTE" << "42.3 s";
        QTest::newRow("hour") << leap << true << "HOUR" << "7m 42s";
        // A watch is four hours, counted from 1: 14 / 4 is 3, hence watch 4. Hour 23 gives the
        // sixth and hour 0 the first.
        QTest::newRow("watch") << leap << true << "WATCH" << "watch 4 of 6";
        QTest::newRow("day") << leap << true << "DAY" << "Friday · 14:07";
        QTest::newRow("week") << leap << true << "WEEK" << "Friday · day 5 of 7";
        QTest::newRow("month") << leap << true << "MONTH" << "March · day 15";
        QTest::newRow("quarter") << leap << true << "QUARTER" << "Q1 · month 3 of 3";
        // 31 days of January, 29 of February in a leap year and 15 of March make 75.
        QTest::newRow("year") << leap << true << "YEAR" << "2024 · day 75 of 366";
        // Blocks of four years start at years divisible by 4, so 2024 opens one and 2023 closes
        // the one before.
        QTest::newRow("olympiad") << leap << true << "OLYMPIAD" << "2024–2027 · year 1 of 4";
        QTest::newRow("decade") << leap << true << "DECADE" << "2020s · year 5 of 10";
        QTest::newRow("indiction") << leap << true << "INDICTION" << "year 3 of 15";
        // The rows put the start of a 19-year cycle at 2000, with 1999 closing the previous one:
        // 24 years on, 24 modulo 19 is 5, which is the sixth year.
        QTest::newRow("metonic") << leap << true << "METONIC" << "year 6 of 19";
        QTest::newRow("century") << leap << true << "CENTURY" << "21st century · year 24";
        QTest::newRow("millennium") << leap << true << "MILLENNIUM" << "3rd millennium · year 24";
        // Fortnights run from Monday 5 January 1970, the start used in fractions_data(). One
        // begins on 4 March 2024, and the 15th is 11 days later, hence day 12.
        QTest::newRow("fortnight") << leap << true << "FORTNIGHT" << "day 12 of 14";
        QTest::newRow("sunday is day 7") << "2024-03-17T10:00:00Z" << true << "WEEK" << "Sunday · day 7 of 7";
        QTest::newRow("hour 23, last watch") << "2024-03-17T23:59:59Z" << true << "WATCH" << "watch 6 of 6";
        QTest::newRow("midnight, first watch") << "2024-03-17T00:00:00Z" << true << "WATCH" << "watch 1 of 6";
        // Centuries and millennia begin in years ending in 1, so 2000 is the last year of both:
        // 1999 / 100 + 1 is 20, and 1999 modulo 100, plus 1, is 100. The 2001 rows check the other
        // side of the boundary.
        QTest::newRow("2000 century") << "2000-07-01T00:00:00Z" << true << "CENTURY" << "20th century · year 100";
        QTest::newRow("2000 millennium") << "2000-07-01T00:00:00Z" << true << "MILLENNIUM" << "2nd millennium · year 1000";
        QTest::newRow("2001 century") << "2001-07-01T00:00:00Z" << true << "CENTURY" << "21st century · year 1";
        QTest::newRow("2001 millennium") << "2001-07-01T00:00:00Z" << true << "MILLENNIUM" << "3rd millennium · year 1";
        // This row and the next guard the ordinal ending: 22 takes "nd", but 12 takes "th"
        // although it also ends in 2.
        QTest::newRow("2111 century") << "2111-07-01T00:00:00Z" << true << "CENTURY" << "22nd century · year 11";
        QTest::newRow("1112 century") << "1112-07-01T00:00:00Z" << true << "CENTURY" << "12th century · year 12";
        QTest::newRow("2023 olympiad") << "2023-07-01T00:00:00Z" << true << "OLYMPIAD" << "2020–2023 · year 4 of 4";
        QTest::newRow("1999 decade") << "1999-07-01T00:00:00Z" << true << "DECADE" << "1990s · year 10 of 10";
        QTest::newRow("2021 indiction") << "2021-07-01T00:00:00Z" << true << "INDICTION" << "year 15 of 15";
        QTest::newRow("1999 metonic") << "1999-07-01T00:00:00Z" << true << "METONIC" << "year 19 of 19";
        QTest::newRow("2023 year") << "2023-12-31T23:00:00Z" << true << "YEAR" << "2023 · day 365 of 365";
        // Lunar days count from 1, so an age of zero reads 1.0.
        QTest::newRow("new moon") << "2000-01-06T18:14:00Z" << true << "LUNATION" << "lunar day 1.0";
        QTest::newRow("equinox") << "2025-03-20T09:01:00Z" << true << "ZODIAC" << "Aries · 0.0°";
        // One minute before the equinox the sun is less than a thousandth of a degree short of the
        // boundary. The sign is chosen from the unrounded position and only the printed degrees
        // are rounded, which is how 30.0 can appear under Pisces.
        QTest::newRow("just before equinox") << "2025-03-20T09:00:00Z" << true << "ZODIAC" << "Pisces · 30.0°";
        // Fits a sun moving at a steady rate: 15 degrees into Cancer is 105 from the equinox, and
        // 105 / 360 of a year of about 365.2422 days is 106.529 days after 20 March 09:01.
        QTest::newRow("mid-cancer") << "2025-07-04T21:42:43.188Z" << true << "ZODIAC" << "Cancer · 15.0°";
        QTest::newRow("minute tenths") << "2024-03-15T14:07:05.999Z" << true << "MINUTE" << "5.9 s";
        // Local time in New York: 22:00 on Thursday the 14th.
        QTest::newRow("local day") << "2024-03-15T02:00:00Z" << false << "DAY" << "Thursday · 22:00";
        QTest::newRow("local week") << "2024-03-15T02:00:00Z" << false << "WEEK" << "Thursday · day 4 of 7";
        // 03:00 UTC on 1 January is still 22:00 on 31 December in New York, so the year, its
        // length and the day number all have to come from the local date.
        QTest::newRow("local new year") << "2025-01-01T03:00:00Z" << false << "YEAR" << "2024 · day 366 of 366";
    }
    void values()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QCOMPARE(ring(utc(instant.toLatin1().constData()), useUTC, name).value, value);
    }

    void fractions_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("frac");
        QTest::newRow("minute") << "2024-03-15T14:07:42.350Z" << true << "MINUTE" << 42.35 / 60;
        QTest::newRow("hour") << "2024-03-15T14:07:42Z" << true << "HOUR" << 462.0 / 3600;
        QTest::newRow("new moon") << "2000-01-06T18:14:00Z" << true << "LUNATION" << 0.0;
        // Half of a mean lunation of about 29.53059 days, counted from the new moon in the row
        // above.
        QTest::newRow("half a lunation") << "2000-01-21T12:36:01.438Z" << true << "LUNATION" << 0.5;
        QTest::newRow("equinox") << "2025-03-20T09:01:00Z" << true << "ZODIAC" << 0.0;
        // December's month and the last quarter both end on the next 1 January.
        QTest::newRow("december") << "2024-12-16T12:00:00Z" << true << "MONTH" << 15.5 / 31;
        // October's 31 days and 15 full days of November make 46 of the quarter's 92.
        QTest::newRow("fourth quarter") << "2024-11-16T00:00:00Z" << true << "QUARTER" << 46.0 / 92;
        // The week starts on Monday at midnight, so Wednesday noon is 2.5 days in.
        QTest::newRow("week from monday") << "2024-03-13T12:00:00Z" << true << "WEEK" << 2.5 / 7;
        QTest::newRow("fortnight start") << "1970-01-05T00:00:00Z" << true << "FORTNIGHT" << 0.0;
        QTest::newRow("fortnight later") << "2024-03-04T12:00:00Z" << true << "FORTNIGHT" << 0.5 / 14;
        QTest::newRow("millennium") << "2001-01-01T00:00:00Z" << true << "MILLENNIUM" << 0.0;
        // New York: spring forward on 10 March 2024 leaves a 23-hour day; the day
        // ring still counts fixed seconds from local midnight.
        QTest::newRow("short local day") << "2024-03-10T17:00:00Z" << false << "DAY" << 12.0 / 24;
    }
    void fractions()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, name);
        QFETCH(double, frac);
        const double got = ring(utc(instant.toLatin1().constData()), useUTC, name).frac;
        // The tolerance is a share of the ring: 60 microseconds for the minute, about 2.6 seconds
        // for a lunation, almost nine hours for a millennium. The difference is not wrapped, so a
        // result just below 1 does not pass for an expected 0.
        QVERIFY2(std::abs(got - frac) < 1e-6, qPrintable(QStringLiteral("%1 vs %2").arg(got, 0, 'g', 10).arg(frac)));
    }

    // Where midnight itself is skipped by a clock change, the day starts at the
    // first moment it has.
    void dayStartingInAGap()
    {
        test::setTimeZone("America/Sao_Paulo");
        // 4 November 2018 began at 01:00 local (03:00 UTC); noon local is 14:00 UTC.
        const auto day = ring(utc("2018-11-04T14:00:00Z"), false, QStringLiteral("DAY"));
        // The zone goes back before the checks, because a failing QCOMPARE returns from the
        // function at once and would leave São Paulo time to the tests that follow.
        test::setTimeZone("America/New_York");
        QCOMPARE(day.value, QStringLiteral("Sunday · 12:00"));
        // The day began at 03:00 UTC and the instant is 14:00 UTC, so 11 hours have passed
        // although the clock reads 12:00. The divisor stays at 24.
        QVERIFY2(std::abs(day.frac - 11.0 / 24) < 1e-9, qPrintable(QString::number(day.frac)));
    }

    // Instants no calendar reads still give seventeen rings, each within 0...1.
    void unreadableInstants_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::newRow("nan") << qQNaN();
        QTest::newRow("infinity") << qInf();
        QTest::newRow("far future") << 1e300;
        QTest::newRow("far past") << -1e300;
        QTest::newRow("year 1") << -63113904000.0;  // 0001-01-01 from 2001
        // About two and three quarter years earlier than the row above, which places it before the
        // first year of the calendar.
        QTest::newRow("before year 1") << -63200000000.0;
    }
    void unreadableInstants()
    {
        QFETCH(double, seconds);
        for (const bool useUTC : {true, false}) {
            const auto rings = ConcentricFace::rings(Date(seconds), useUTC);
            QCOMPARE(rings.size(), 17);
            for (const auto& r : rings) {
                // A NaN fraction fails here too, since both comparisons with NaN are false.
                QVERIFY2(r.frac >= 0 && r.frac <= 1, qPrintable(r.name));
                QVERIFY(!r.value.isEmpty());
            }
        }
        // Painting these instants has to finish as well; what the frame shows is left open.
        const QImage image = render(QSize(300, 200), Date(seconds), environment());
        QVERIFY(!image.isNull());
    }

    // The head dot of a ring stands at its fraction, clockwise from the top; a
    // ring that has barely begun shows its dot at the top and no arc.
    void headsAndArcs()
    {
        // Tall enough for the seventh ring: its radius of about 323 is less than the half height
        // of 350, so the top of the ring can be sampled.
        const QSize size(1000, 700);
        const FaceEnvironment env = environment();
        // At the new moon the LUNATION ring (7th) has frac 0; at 30 s the MINUTE ring is half way.
        const Date newMoon = utc("2000-01-06T18:14:30Z");
        const QImage image = render(size, newMoon, env);
        const double lunation = ringRadius(size, 6);
        const double lunationFrac = ring(newMoon, true, "LUNATION").frac;
        // Thirty seconds of a lunation are about 0.00001 of it, so the head stands practically at
        // the top.
        QVERIFY(lunationFrac < 0.001);
        const QColor head = test::qColorAt(image, onRing(size, lunation, lunationFrac * 2 * M_PI - M_PI / 2));
        QVERIFY2(isAccent(head, 0.9), qPrintable(head.name()));
        // Thirty degrees on along the ring there is only the faint track.
        const QColor along = test::qColorAt(image, onRing(size, lunation, -M_PI / 2 + M_PI / 6));
        QVERIFY2(along.blue() < 40, qPrintable(along.name()));

        const double minute = ringRadius(size, 0);
        // Second 30 is a fraction of 0.5: half a turn from -pi/2 is pi/2, the bottom of the ring.
        const QColor minuteHead = test::qColorAt(image, onRing(size, minute, M_PI / 2));
        QVERIFY2(isAccent(minuteHead, 0.9), qPrintable(minuteHead.name()));
        // The arc runs clockwise from the top: through the upper right, not the
        // upper left, where only the grey track shows.
        const QColor arc = test::qColorAt(image, onRing(size, minute, -M_PI / 4));
        // Blue less red tells the accent from grey whatever the brightness. At full opacity the
        // difference is 163, so 25 asks for an arc of roughly 15 percent or more.
        QVERIFY2(arc.blue() - arc.red() > 25, qPrintable(arc.name()));
        const QColor notYet = test::qColorAt(image, onRing(size, minute, -3 * M_PI / 4));
        // The red above 5 shows that the track is really there, so that empty canvas does not pass
        // as grey.
        QVERIFY2(std::abs(notYet.blue() - notYet.red()) < 8 && notYet.red() > 5, qPrintable(notYet.name()));
    }

    // The regulator's hands follow hours and minutes.
    void regulatorHands_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<double>("hourAngle");    // clockwise from 3 o'clock
        QTest::addColumn<double>("minuteAngle");
        QTest::newRow("15:00") << "2024-03-15T15:00:00Z" << 0.0 << -M_PI / 2;
        // At 21:30 the hour hand is 9.5 steps of 30 degrees from the top, 285 degrees, or 195 from
        // 3 o'clock: half way between 9 and 10, not on the 9.
        QTest::newRow("21:30") << "2024-03-15T21:30:00Z" << (9.5 * M_PI / 6 - M_PI / 2) << M_PI / 2;
    }
    void regulatorHands()
    {
        QFETCH(QString, instant);
        QFETCH(double, hourAngle);
        QFETCH(double, minuteAngle);
        const QSize size(800, 800);
        const double r = 0.13 * 800;
        const QImage image = render(size, utc(instant.toLatin1().constData()), environment());
        const QColor hourTip = test::qColorAt(image, onRing(size, 0.4 * r, hourAngle));
        const QColor minuteTip = test::qColorAt(image, onRing(size, 0.65 * r, minuteAngle));
        QVERIFY2(isAccent(hourTip, 0.85), qPrintable(hourTip.name()));
        QVERIFY2(isAccent(minuteTip, 0.9), qPrintable(minuteTip.name()));
        // Opposite the minute hand there is no hand.
        const QColor opposite = test::qColorAt(image, onRing(size, 0.65 * r, minuteAngle + M_PI));
        QVERIFY2(!isAccent(opposite, 0.5), qPrintable(opposite.name()));
        // The regulator's rim: the accent at 0.85.
        QVERIFY(isAccent(test::qColorAt(image, onRing(size, r, 0.3)), 0.75));
    }

    // Every ring label reads upright: its glyphs match the label drawn along the
    // ring turned the upright way, not turned over. The labels here are the ones
    // that fall in the lower right and upper left, where turning the text with
    // the ring alone would stand it on its head.
    void labelsReadUpright_data()
    {
        // The index selects both the ring and the angle of its label. Each size has to leave the
        // label's centre on the canvas, which the test checks before it compares anything.
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("size");
        QTest::newRow("HOUR") << 1 << QSize(1600, 900);
        QTest::newRow("FORTNIGHT") << 5 << QSize(1600, 900);
        QTest::newRow("LUNATION") << 6 << QSize(1600, 900);
        QTest::newRow("ZODIAC") << 9 << QSize(900, 900);
        QTest::newRow("YEAR") << 10 << QSize(1600, 900);
        QTest::newRow("INDICTION") << 13 << QSize(600, 1200);
        QTest::newRow("METONIC") << 14 << QSize(1200, 900);
        QTest::newRow("MINUTE") << 0 << QSize(1600, 900);
        QTest::newRow("DAY") << 3 << QSize(1600, 900);
        QTest::newRow("MONTH") << 7 << QSize(1600, 900);
    }
    void labelsReadUpright()
    {
        QFETCH(int, index);
        QFETCH(QSize, size);
        const double scale = 2;
        const Date d = utc("2025-03-20T09:41:07Z");
        FaceEnvironment env = environment();
        env.palette.text = Color::white();
        const QImage full = test::renderFace(ConcentricFace(), size, d, env, kCanvas, scale);
        env.widgetCompact = true;
        const QImage bare = test::renderFace(ConcentricFace(), size, d, env, kCanvas, scale);
        // The labels alone: what the full frame adds to the compact one.
        QImage ink(full.size(), QImage::Format_RGB32);
        // Subtracting the compact frame removes the rings, arcs and regulator that both frames
        // share. Negative differences, where a label darkens what lies below it, are clamped to 0.
        for (int y = 0; y < ink.height(); ++y)
            for (int x = 0; x < ink.width(); ++x) {
                const int v = std::clamp(qGray(full.pixel(x, y)) - qGray(bare.pixel(x, y)), 0, 255);
                ink.setPixel(x, y, qRgb(v, v, v));
            }

        const auto rings = ConcentricFace::rings(d, true);
        const QString text = rings[index].name + QLatin1Char(' ') + rings[index].value;
        // Each label stands 2.39996323 radians, about 137.5 degrees, further round than the one
        // before, starting from the top. HOUR, index 1, lands about 47.5 degrees below 3 o'clock,
        // in the lower right.
        const double lambda = index * 2.39996323 - M_PI / 2;
        const QPointF p = onRing(size, ringRadius(size, index), lambda);
        QVERIFY(QRectF(QPointF(0, 0), QSizeF(size)).contains(p));
        // Along the ring, turned so that its baseline runs left to right.
        double along = std::remainder(lambda + M_PI / 2, 2 * M_PI);
        // A negative cosine means the text would run right to left. For index 1 the tangent is at
        // 137.5 degrees, so half a turn is added and the text slopes at 317.5. The small margin
        // keeps rounding from flipping a label that stands exactly vertical.
        if (std::cos(along) < -1e-9)
            along += M_PI;
        const double upright = labelMatch(ink, text, p, along, 16, scale);
        // The overturned text covers the same area and can correlate a little by chance, so the
        // upright one has to win by a clear margin as well as match well. The slack of 16 pixels
        // is 8 points at this scale.
        const double overturned = labelMatch(ink, text, p, along + M_PI, 16, scale);
        QVERIFY2(upright > 0.75, qPrintable(QStringLiteral("upright %1").arg(upright)));
        QVERIFY2(upright > overturned + 0.25,
                 qPrintable(QStringLiteral("upright %1, overturned %2").arg(upright).arg(overturned)));
    }

    // Compact widgets drop the labels and "MASTER"; everything else stays.
    void compactDropsTheLabels()
    {
        const QSize size(900, 700);
        const Date d = utc("2024-03-15T14:07:42Z");
        FaceEnvironment env = environment();
        const QImage full = render(size, d, env);
        env.widgetCompact = true;
        const QImage compact = render(size, d, env);
        QVERIFY(full != compact);
        const double r0 = 0.13 * 700;
        const QRect master = QRectF(450 - 30, 350 - r0 - 14 - 6, 60, 12).toRect();
        QVERIFY(!test::inkBounds(full.copy(master), kCanvas.toQColor(), 20).isEmpty());
        // The threshold is much lower than for the full frame, so even a faint remnant of the word
        // fails.
        QVERIFY(test::inkBounds(compact.copy(master), kCanvas.toQColor(), 3).isEmpty());
        // The innermost ring's label stands at the top of its ring in the full frame only.
        const QRect label = QRectF(450 - 30, 350 - ringRadius(size, 0) - 12, 60, 8).toRect();
        // The box ends 4 pixels above the ring's own line, so the ring is not taken for label ink.
        QVERIFY(!test::inkBounds(full.copy(label), kCanvas.toQColor(), 40).isEmpty());
        QVERIFY(test::inkBounds(compact.copy(label), kCanvas.toQColor(), 40).isEmpty());
        // The regulator is the same in both.
        const QRect regulator = QRectF(450 - r0 - 3, 350 - r0 + 4, 2 * r0 + 6, 2 * r0 - 4).toRect();
        QCOMPARE(full.copy(regulator), compact.copy(regulator));
    }

    // The face lays down no background of its own.
    void drawsOverTheHostsCanvas()
    {
        const QSize size(600, 400);
        const QImage image = test::renderFace(ConcentricFace(), size, utc("2024-03-15T14:07:42Z"), environment());
        // The corners lie just beyond the outermost ring.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(599, 399).alpha(), 0);
        QVERIFY(image.pixelColor(300, 200).alpha() > 0);  // the regulator
    }

    void followsTheTime()
    {
        const QSize size(600, 400);
        const FaceEnvironment env = environment();
        const Date d = utc("2024-03-15T14:07:42Z");
        const QImage a = render(size, d, env);
        // Two frames of the same instant have to be identical first; otherwise the differences
        // checked below would prove nothing.
        QCOMPARE(render(size, d, env), a);
        QVERIFY(render(size, d.addingTimeInterval(1), env) != a);
        FaceEnvironment local = env;
        local.useUTC = false;
        QVERIFY(render(size, d, local) != a);
        // Unread fields change nothing.
        QList<FaceEnvironment> changed(6, env);
        changed[0].twelveHour = true;
        changed[1].reducedMotion = true;
        changed[2].widgetRendering = true;
        changed[3].vibrant = true;
        changed[4].language = QStringLiteral("de");
        changed[5].data = ScreenData::mock();
        for (const FaceEnvironment& e : changed)
            QCOMPARE(render(size, d, e), a);
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, so it is cleared for the final check to mean
        // something.
        tiny.fill(Qt::transparent);
        GraphicsContext context(tiny);
        ConcentricFace face;
        // Covers an empty size, a negative side, a single zero side, an infinite side and NaN. NaN
        // needs its own case because it is neither above nor below zero.
        for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(10, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
            face.render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }
};

// Supplies main(). The moc output is included after it because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestConcentricFace)
#include "tst_ConcentricFace.moc"
