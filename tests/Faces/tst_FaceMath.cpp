// The small drawing helpers faces share: fractions, the sine hash, HSL colours,
// circles, round strokes and the wall-clock second of a day.

#include "Faces/FaceMath.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/Color.h"
#include "Platform/Date.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace horvex;

// Feeds the shared helpers edge values and worked examples, and checks the drawing ones on
// rendered pixels. Qt Test runs each slot that has a `_data` partner once per row of that
// partner's table, so a new case there is a new row; the other slots hold their values inline. The
// numeric rows lean on negative, huge and non-finite input, for which the helpers must still give
// an in-range result or, for a second of the day, no value. One slot changes the time zone and
// does not put it back, so a slot added after it must set the zone it needs.
class TestFaceMath : public QObject {
    Q_OBJECT
private slots:
    void fractStaysBelowOne_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("a quarter") << 2.25 << 0.25;
        // The fraction is measured up from the floor, not from zero: the floor of -0.25 is -1,
        // which leaves 0.75.
        QTest::newRow("negative") << -0.25 << 0.75;
        QTest::newRow("whole negative") << -3.0 << 0.0;
        // -1e-20 + 1 is exactly 1 in doubles: that is the start of the next unit.
        QTest::newRow("a hair below zero") << -1e-20 << 0.0;
        // QCOMPARE takes -0.0 and 0.0 as equal, so this row does not pin the sign of the result.
        QTest::newRow("negative zero") << -0.0 << 0.0;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0.0;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << 0.0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }
    void fractStaysBelowOne()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        const double f = fract(x);
        QCOMPARE(f, expected);
        // Both comparisons are false for NaN, so a NaN that leaked through would fail here too.
        QVERIFY(f >= 0 && f < 1);
    }

    void fractionOfSecond_data()
    {
        QTest::addColumn<double>("unixSeconds");
        QTest::addColumn<double>("expected");
        // A quarter is exact in binary even at this size, where doubles lie about 2.4e-7 apart. A
        // fraction such as .1 would come back off by more than QCOMPARE's relative tolerance of
        // 1e-12.
        QTest::newRow("a quarter in") << 1718973296.25 << 0.25;
        QTest::newRow("on the second") << 1718973296.0 << 0.0;
        // The second under way began at -1, so -0.75 is a quarter into it.
        QTest::newRow("before 1970") << -0.75 << 0.25;
        QTest::newRow("a hair before 1970") << -1e-20 << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0;
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0.0;
    }
    void fractionOfSecond()
    {
        QFETCH(double, unixSeconds);
        QFETCH(double, expected);
        const double f = Date::fromUnix(unixSeconds).fractionOfSecond();
        QCOMPARE(f, expected);
        QVERIFY(f >= 0 && f < 1);
    }

    void sineHashIsSteadyAndSpread()
    {
        // The same seed gives the same number; the numbers cover the unit range
        // evenly enough to scatter stars.
        int buckets[10] = {};
        for (int n = 0; n < 2000; ++n) {
            const double h = sineHash(n * 12.9898);
            QCOMPARE(h, sineHash(n * 12.9898));
            // This has to come before the bucket is counted: a hash of exactly 1 would index
            // buckets[10], past the end of the array.
            QVERIFY2(h >= 0 && h < 1, qPrintable(QString::number(n)));
            ++buckets[int(h * 10)];
        }
        // 2000 numbers over ten buckets average 200 each; the bounds allow 80 either way.
        for (int count : buckets)
            QVERIFY2(count > 120 && count < 280, qPrintable(QString::number(count)));
        QVERIFY(sineHash(1) != sineHash(2));
        // The sine of infinity is NaN, and the hash must answer 0 instead of passing it on.
        QCOMPARE(sineHash(std::numeric_limits<double>::infinity()), 0.0);
    }

    void hsl_data()
    {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("saturation");
        QTest::addColumn<double>("lightness");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("red") << 0.0 << 1.0 << 0.5 << QColor(255, 0, 0);
        QTest::newRow("green") << 120.0 << 1.0 << 0.5 << QColor(0, 255, 0);
        // -240 + 360 = 120, the same green as the row above.
        QTest::newRow("negative hue wraps") << -240.0 << 1.0 << 0.5 << QColor(0, 255, 0);
        QTest::newRow("hue beyond a turn") << 600.0 << 1.0 << 0.5 << QColor(0, 0, 255);
        // Adding a turn to -1e-14 rounds to exactly 360, which has to read as hue 0.
        QTest::newRow("a hair below a turn") << -1e-14 << 1.0 << 0.5 << QColor(255, 0, 0);
        QTest::newRow("magenta side") << 300.0 << 1.0 << 0.5 << QColor(255, 0, 255);
        QTest::newRow("grey without saturation") << 200.0 << 0.0 << 0.25 << QColor(64, 64, 64);
        // Chroma is (1 - |2 × 0.58 - 1|) × 0.92 = 0.7728, so the channels run from 0.58 - 0.3864 =
        // 0.1936 (red, 49) to 0.9664 (green, 246), with blue between them at 0.8118 (207).
        QTest::newRow("light teal") << 168.0 << 0.92 << 0.58 << QColor(49, 246, 207);
        QTest::newRow("white at full lightness") << 45.0 << 1.0 << 1.0 << QColor(255, 255, 255);
        QTest::newRow("infinite hue reads as red") << std::numeric_limits<double>::infinity() << 1.0 << 0.5
                                                   << QColor(255, 0, 0);
    }
    void hsl()
    {
        QFETCH(double, hue);
        QFETCH(double, saturation);
        QFETCH(double, lightness);
        QFETCH(QColor, expected);
        const Color c = Color::hsl(hue, saturation, lightness, 0.4);
        QCOMPARE(c.opacity, 0.4);
        // The colour is rebuilt from its three channels so that the 0.4 opacity, checked above,
        // stays out of this comparison.
        QVERIFY2(test::colorNear(Color(c.red, c.green, c.blue).toQColor(), expected, 1),
                 qPrintable(Color(c.red, c.green, c.blue).toQColor().name()));
    }

    void circleIsTheDiscAboutItsCentre()
    {
        const Path disc = Path::circle(PointF(30, 20), 10);
        QCOMPARE(disc.boundingRect(), RectF(20, 10, 20, 20));
        const QImage image = test::renderDrawing(
            QSize(60, 40), [&](GraphicsContext& c) { c.fill(disc, Shading::color(Color::white())); },
            Color::black());
        QCOMPARE(test::inkBounds(image, Qt::black, 128), QRect(20, 10, 20, 20));
        QCOMPARE(image.pixelColor(30, 20), QColor(Qt::white));
        // Even the corner of this pixel nearest the centre, (22, 12), is 11.3 away from it, so a
        // radius of 10 leaves no antialiased trace here.
        QCOMPARE(image.pixelColor(21, 11), QColor(Qt::black));  // outside the disc, inside its box
        QVERIFY(Path::circle(PointF(5, 5), 0).boundingRect().isEmpty());
    }

    void roundStrokeCapsTheEnds()
    {
        const StrokeStyle style = StrokeStyle::round(10);
        QCOMPARE(style.lineWidth, 10.0);
        QCOMPARE(style.lineCap, LineCap::round);
        // Only the cap is round by default; the join stays mitred unless it is asked for, as in
        // the next check.
        QCOMPARE(style.lineJoin, LineJoin::miter);
        QCOMPARE(StrokeStyle::round(2, LineJoin::round).lineJoin, LineJoin::round);
        // A horizontal segment from 20 to 60: the round caps reach half the width
        // beyond both ends, and the corners of a square cap stay empty.
        const QImage image = test::renderDrawing(
            QSize(80, 40),
            [&](GraphicsContext& c) {
                Path p;
                p.move(PointF(20, 20));
                p.addLine(PointF(60, 20));
                c.stroke(p, Shading::color(Color::white()), style);
            },
            Color::black());
        QCOMPARE(test::inkBounds(image, Qt::black, 128), QRect(15, 15, 50, 10));
        // The nearest corner of this pixel, (16, 16), is 5.66 from the segment's end at (20, 20),
        // beyond the cap's radius of 5. The pixel at (64, 24) mirrors it at the other end.
        QCOMPARE(image.pixelColor(15, 15), QColor(Qt::black));
        QCOMPARE(image.pixelColor(64, 24), QColor(Qt::black));
        // This pixel lies before the segment's start at x = 20 and wholly within the cap; a flat
        // cap would leave it black.
        QCOMPARE(image.pixelColor(16, 20), QColor(Qt::white));
    }

    void secondOfDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<double>("unixSeconds");
        QTest::addColumn<int>("expected");
        const double midnight = 1718928000;  // 2024-06-21T00:00:00Z
        // 45296 is 12:34:56 in seconds, and the extra 0.75 is dropped, not rounded up.
        QTest::newRow("UTC") << QByteArray("UTC") << midnight + 45296.75 << 12 * 3600 + 34 * 60 + 56;
        QTest::newRow("New York summer") << QByteArray("America/New_York") << midnight + 45296
                                         << 8 * 3600 + 34 * 60 + 56;
        // 20:00 UTC is 01:30 the next day at +5:30, so the count starts again at local midnight.
        QTest::newRow("Kolkata half hour") << QByteArray("Asia/Kolkata") << midnight + 20 * 3600 << 1 * 3600 + 30 * 60;
        // Half a second before the epoch belongs to 23:59:59 of the day before; cutting towards
        // zero would give 0.
        QTest::newRow("before 1970 floors") << QByteArray("UTC") << -0.5 << 86399;
        QTest::newRow("invalid zone reads as UTC") << QByteArray("Not/AZone") << midnight + 43200 << 12 * 3600;
    }
    void secondOfDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(double, unixSeconds);
        QFETCH(int, expected);
        QCOMPARE(ClockTime::secondOfDay(Date::fromUnix(unixSeconds), QTimeZone(zone)), std::optional<int>(expected));
    }

    void secondOfDayWithoutACalendar()
    {
        const QTimeZone utc("UTC");
        QVERIFY(!ClockTime::secondOfDay(Date(std::numeric_limits<double>::quiet_NaN()), utc));
        QVERIFY(!ClockTime::secondOfDay(Date(std::numeric_limits<double>::infinity()), utc));
        // 1e13 seconds is finite but some 317,000 years ahead, so a check for infinity and NaN
        // alone would not catch it.
        QVERIFY(!ClockTime::secondOfDay(Date::fromUnix(1e13), utc));
        // The clock reading agrees with it.
        test::setTimeZone("America/New_York");
        const Date date = test::utc("2024-01-15T03:04:05Z");
        const ClockTime clock(date, false);
        // In New York's winter, 03:04:05 UTC is 22:04:05 the evening before, so both sides come to
        // 79445. The clock and the calendar take the same flag and must agree on the zone.
        QCOMPARE(clock.hour * 3600 + clock.minute * 60 + clock.second,
                 *ClockTime::secondOfDay(date, ClockTime::calendar(false)));
    }

    // A colour that falls short is darkened on a lighter ground, lightened on a darker one,
    // only as far as the ratio asks; its hue and opacity stay.
    void shadedToRead_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("darker");
        QTest::newRow("amber on a pale sky") << QColor(245, 180, 65) << QColor(221, 230, 239) << 3.0 << true;
        QTest::newRow("translucent amber on paper") << QColor(232, 161, 59, 199) << QColor(243, 236, 218) << 3.0 << true;
        QTest::newRow("dim grey text on black") << QColor(34, 34, 36, 140) << QColor(12, 12, 14) << 3.0 << false;
        QTest::newRow("faint blue on navy") << QColor(40, 60, 140) << QColor(10, 14, 40) << 4.5 << false;
    }
    void shadedToRead()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, ground);
        QFETCH(double, ratio);
        QFETCH(bool, darker);
        const Color c = Color::fromQColor(colour), g = Color::fromQColor(ground);
        // The row must start out short of the ratio, or the colour would come back unchanged and
        // prove nothing. Contrast is taken after laying the colour over the ground, since some
        // rows are translucent.
        QVERIFY(Color::contrastRatio(c.over(g), g) < ratio);
        // The namespace is spelled out because the plain name would find this slot, not the
        // helper.
        const Color shaded = horvex::shadedToRead(c, g, ratio);
        const double reached = Color::contrastRatio(shaded.over(g), g);
        // The upper bound is what shows that the shading stops as soon as the ratio is met.
        QVERIFY2(reached >= ratio && reached < ratio + 0.01, qPrintable(QString::number(reached)));
        QCOMPARE(shaded.opacity, c.opacity);
        QCOMPARE(shaded.luminance() < c.luminance(), darker);
        const QColor after = shaded.toQColor();
        // Hue means little close to grey, and Qt gives -1 for a pure grey, so it is compared only
        // where both colours have some saturation. The dim grey row, at about 14 of 255, skips
        // this.
        if (colour.saturation() > 20 && after.saturation() > 20)
            QVERIFY2(std::abs(colour.hsvHue() - after.hsvHue()) <= 2, qPrintable(QString::number(after.hsvHue())));
        // A colour that reads already is kept.
        QCOMPARE(horvex::shadedToRead(shaded, g, ratio), shaded);
    }
    void shadedToReadEndsAtBlackOrWhite()
    {
        // Nothing short of white reads 21:1 on black; nothing at half opacity reads 30:1.
        QCOMPARE(horvex::shadedToRead(Color::white(0.5), Color::black(), 21), Color::white());
        // No two colours exceed 21:1, so the search must settle for the end of its range: black,
        // since the ground is white, with the opacity kept.
        QCOMPARE(horvex::shadedToRead(Color::white(0.5, 0.5), Color::white(), 30), Color::black().withOpacity(0.5));
    }
};

// The class is declared in a .cpp, so the moc output for its Q_OBJECT is included below, after the
// declaration it refers to.
QTEST_MAIN(TestFaceMath)
#include "tst_FaceMath.moc"
