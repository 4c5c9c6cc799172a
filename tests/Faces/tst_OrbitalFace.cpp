/*
 * Checks a clock face of nine concentric rings, first through its static helpers and then through
 * rendered pictures. Slots ending in `_data` fill a table, and Qt Test runs the slot of the
 * matching name once per row. The ring index ties the tests together: the same index picks a
 * divisor, a fraction and a colour. The picture tests rebuild the face's layout from the canvas
 * size and sample pixels there, so a change of proportions in the face must be repeated here. Rows
 * that read the local clock rely on the time zone set before the first test.
 */
#include "Faces/OrbitalFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

using test::utc;

// Reads the clock in UTC so that the angles expected from an instant don't depend on the zone set
// for the suite.
FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = FacePalette::deepSpace();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(OrbitalFace(), size, date, env);
}

// Sum of the three channel differences, from 0 for equal colours to 765 for black against white.
// Alpha plays no part.
int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

class TestOrbitalFace : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots. Local rows count on it: New York is five
    // hours behind UTC in January and four in May.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = OrbitalFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("orbital"));
        QCOMPARE(d.name, QStringLiteral("Orbital"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QCOMPARE(d.customPalettes, (QList<FacePalette>{FacePalette::deepSpace(), FacePalette::paper()}));
        QList<int> divisors;
        for (const auto& ring : OrbitalFace::rings())
            divisors << ring.divisor;
        // Order matters as much as the values, because the other tests address rings by position:
        // index 2, with divisor 24, is the day ring.
        QCOMPARE(divisors, (QList<int>{60, 60, 24, 7, 53, 12, 4, 4, 12}));
    }

    // Expected values stand in ring order. Weekdays count from Sunday as 0, and the week ring adds
    // the weekday to the completed weeks: Tuesday in week 2 gives (1 + 2/7) / 53. The last ring
    // counts the current day as done, so 1 January is 1/366 and 31 December is a full 1.
    void fractions_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QList<double>>("expected");  // NaN: not checked
        const double n = qQNaN();
        // 2024-01-01 is a Monday in a leap year.
        QTest::newRow("new year UTC") << "2024-01-01T00:00:00Z" << true
                                      << QList<double>{0, 0, 0, 1.0 / 7, (1.0 / 7) / 53, 0, 0, 1.0 / 12, 1.0 / 366};
        // 2023-12-31 is a Sunday; its week already holds 1 January 2024.
        QTest::newRow("last second of 2023 UTC")
            << "2023-12-31T23:59:59Z" << true
            << QList<double>{59.0 / 60, n, n, n, 0, (30.0 / 31 + 11) / 12, 11.0 / 12, 0, 1};
        // The same instant as "new year UTC" is still 31 December on the local clock.
        QTest::newRow("new year UTC read locally")
            << "2024-01-01T00:00:00Z" << false << QList<double>{0, 0, 19.0 / 24, n, n, n, 11.0 / 12, 0, 1};
        // The half second carries into both the seconds ring (15.5 / 60) and the minutes ring.
        // Mid-June still reads 5/12 on ring 6, which moves by whole months, while ring 7 counts
        // months from December and gives 6/12.
        QTest::newRow("half a second") << "2024-06-15T06:30:15.500Z" << true
                                       << QList<double>{15.5 / 60, (30 + 15.5 / 60) / 60, n, n, n, n, 5.0 / 12, 2.0 / 4, n};
        QTest::newRow("March starts spring") << "2024-03-10T12:00:00Z" << true
                                             << QList<double>{n, n, n, n, n, n, 2.0 / 12, 1.0 / 4, n};
        QTest::newRow("September") << "2024-09-01T12:00:00Z" << true
                                   << QList<double>{n, n, n, n, n, n, 8.0 / 12, 3.0 / 4, n};
        // On the last day of November ring 6 still shows ten completed months, and ring 7 is one
        // month short of wrapping to 0 in December.
        QTest::newRow("November") << "2024-11-30T12:00:00Z" << true
                                  << QList<double>{n, n, n, n, n, n, 10.0 / 12, 11.0 / 12, n};
        // Tuesday 2024-01-09 is in week 2.
        QTest::newRow("second week") << "2024-01-09T12:00:00Z" << true
                                     << QList<double>{n, n, 0.5, (2 + 0.5) / 7, (1 + 2.0 / 7) / 53, (8.0 / 31) / 12, n, n, 9.0 / 366};
    }
    void fractions()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QList<double>, expected);
        const auto f = OrbitalFace::fractions(utc(instant.toLatin1().constData()), useUTC);
        for (int i = 0; i < 9; ++i) {
            // A NaN must be skipped before the comparison below, since a difference with NaN is
            // never less than the tolerance and the row would fail.
            if (std::isnan(expected[i]))
                continue;
            QVERIFY2(std::abs(f[size_t(i)] - expected[i]) < 1e-9,
                     qPrintable(QStringLiteral("ring %1: %2, expected %3").arg(i).arg(f[size_t(i)]).arg(expected[i])));
        }
    }

    void texts_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        QTest::newRow("just after midnight, 24h") << "2024-05-01T00:05:09Z" << true << false << "00:05:09" << "2024 \u00B7 05 \u00B7 01";
        // Hour 0 is written as 12 on the twelve-hour clock. The afternoon row shows that its hour
        // has no leading zero, while minutes and seconds keep theirs.
        QTest::newRow("just after midnight, 12h") << "2024-05-01T00:05:09Z" << true << true << "12:05:09" << "2024 \u00B7 05 \u00B7 01";
        QTest::newRow("afternoon, 12h") << "2024-05-01T13:05:09Z" << true << true << "1:05:09" << "2024 \u00B7 05 \u00B7 01";
        QTest::newRow("afternoon, 24h") << "2024-05-01T13:05:09Z" << true << false << "13:05:09" << "2024 \u00B7 05 \u00B7 01";
        // 03:05 UTC on 1 May is 23:05 on 30 April in New York, so the date text has to follow the
        // same zone as the time text.
        QTest::newRow("local, previous day") << "2024-05-01T03:05:09Z" << false << false << "23:05:09" << "2024 \u00B7 04 \u00B7 30";
    }
    void texts()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QString, time);
        QFETCH(QString, date);
        const Date d = utc(instant.toLatin1().constData());
        QCOMPARE(OrbitalFace::timeText(d, useUTC, twelveHour), time);
        QCOMPARE(OrbitalFace::dateText(d, useUTC), date);
    }

    // Each arc ends in a dot in its ring's colour at the angle of its fraction; the
    // orbits are squashed by the canvas's proportions.
    void arcTips_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("squash");
        QTest::newRow("wide 1000x500") << QSize(1000, 500) << false << 0.52;
        QTest::newRow("square 400x400") << QSize(400, 400) << false << 0.72;
        QTest::newRow("tall 500x1000") << QSize(500, 1000) << false << 0.78;
        // Same 2:1 proportions as the wide row, hence the same squash, although the centre and the
        // outer radius differ in compact mode.
        QTest::newRow("compact 600x300") << QSize(600, 300) << true << 0.52;
    }
    void arcTips()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(double, squash);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        // 06:00 UTC: the day ring (2) is a quarter round, its dot at the right-hand end.
        const Date date = utc("2024-06-15T06:00:00Z");
        const QImage image = render(size, date, env);
        const double W = size.width(), H = size.height();
        const double cx = W / 2, cy = (compact ? 0.5 : 0.43) * H;
        // Height limits the outer radius on wide canvases and width on tall ones. For 1000x500 it
        // is min(170, 460) = 170; for 500x1000 it is min(340, 230) = 230.
        const double R = std::min((compact ? 0.43 : 0.34) * H, 0.46 * W);
        const double r0 = 0.19 * R;
        // Nine rings leave eight equal gaps, so ring 0 lies at r0 and ring 8 at R. With R = 170,
        // r0 is 32.3 and ring 2 lies at about 66.7.
        const auto radius = [&](int i) { return r0 + i * (R - r0) / 8; };
        const auto f = OrbitalFace::fractions(date, true);
        for (int i : {2, 5, 8}) {
            // Fraction 0 points straight up, hence the quarter turn taken off. Image y grows
            // downwards, so larger fractions run clockwise.
            const double a = 2 * std::numbers::pi * f[size_t(i)] - std::numbers::pi / 2;
            const QPointF tip(cx + radius(i) * std::cos(a), cy + radius(i) * squash * std::sin(a));
            const QColor ring = OrbitalFace::rings()[size_t(i)].color.toQColor();
            const QColor at = test::qColorAt(image, tip);
            QVERIFY2(distance(at, ring) < 60, qPrintable(QStringLiteral("ring %1 tip").arg(i)));
            // Opposite the tip, where the arc has not reached, the track alone is dim.
            const double b = a + std::numbers::pi;
            const QPointF empty(cx + radius(i) * std::cos(b), cy + radius(i) * squash * std::sin(b));
            // An arc past the half-way mark would cover the opposite point: at 0.6 that point lies
            // at 0.1, already swept. On this date the three rings stand at 0.25, about 0.456 and
            // about 0.456, so each is checked.
            if (f[size_t(i)] < 0.5)
                QVERIFY2(distance(test::qColorAt(image, empty), ring) > 150, qPrintable(QStringLiteral("ring %1 track").arg(i)));
        }
        // Text only outside compact widgets.
        const QRect textBand(int(0.2 * W), int(0.8 * H), int(0.6 * W), int(0.11 * H));
        const QRect ink = test::inkBounds(image.copy(textBand), env.palette.background.toQColor(), 40);
        // Checks both ways: a compact picture must leave the band blank and a full one must have
        // ink in it. The lowest orbit ends above the band at these sizes, so ink found there is
        // not a ring.
        QCOMPARE(ink.isEmpty(), compact);
    }

    void vibrantAndPalettes_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("vibrant");
        QTest::addColumn<QColor>("background");
        QTest::newRow("deep space") << "deep-space" << false << FacePalette::deepSpace().background.toQColor();
        QTest::newRow("paper") << "paper" << false << FacePalette::paper().background.toQColor();
        // Vibrant mode overrides the palette's light background with black, which is why a light
        // palette is used for this row.
        QTest::newRow("paper, vibrant") << "paper" << true << QColor(Qt::black);
    }
    void vibrantAndPalettes()
    {
        QFETCH(QString, palette);
        QFETCH(bool, vibrant);
        QFETCH(QColor, background);
        FaceEnvironment env = environment();
        env.palette = FacePalette::by(palette, OrbitalFace::descriptor().customPalettes);
        env.vibrant = vibrant;
        const QImage image = render(QSize(600, 400), utc("2024-06-15T06:00:00Z"), env);
        QCOMPARE(image.pixelColor(2, 2), background);
        // The time is written in the text colour (white when vibrant).
        const QColor text = vibrant ? QColor(Qt::white) : env.palette.text.toQColor();
        // A strip 24 pixels high around 0.83 of the height, where the time is written. Counting
        // pixels near the text colour, instead of comparing shapes, keeps the check independent of
        // the font.
        const QRect band(150, int(0.83 * 400) - 12, 300, 24);
        int close = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                close += distance(image.pixelColor(x, y), text) < 60 ? 1 : 0;
        QVERIFY(close > 20);
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-06-15T06:00:00Z"), environment());
        // An empty image has no last pixel to read, so for 0x0 the test is just that rendering
        // returns. Elsewhere an opaque far corner shows that the background reaches the edge.
        if (!size.isEmpty())
            QCOMPARE(image.pixelColor(size.width() - 1, size.height() - 1).alpha(), 255);
    }

    void deterministic()
    {
        // Starting at .250 keeps the later instant, .750, inside the same second. The written time
        // is then the same in both pictures, and the difference must come from movement: half a
        // second turns the seconds arc by 3 degrees.
        const Date date = utc("2024-06-15T06:00:00.250Z");
        render(QSize(1200, 800), date, environment());
        QCOMPARE(render(QSize(1200, 800), date, environment()), render(QSize(1200, 800), date, environment()));
        // The second ring moves within a second.
        QVERIFY(render(QSize(1200, 800), date, environment()) != render(QSize(1200, 800), date.addingTimeInterval(0.5), environment()));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the class.
QTEST_MAIN(TestOrbitalFace)
#include "tst_OrbitalFace.moc"
