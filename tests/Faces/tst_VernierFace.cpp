/*
 * Renders the face at 1000 by 1000 pixels and checks the picture by measurement. The dial, index,
 * date and hour-width tests take a rectangle where one element must appear, find the bounds of the
 * pixels near an expected colour, and compare their width, height or centre with geometry worked
 * out from kM. Other drawing tests compare whole images or single pixels, while the descriptor,
 * palettes, materials, day values and dial fractions are checked without drawing. Each slot with a
 * _data partner runs once per row of that partner, and the local-time rows rely on the zone set in
 * initTestCase.
 */
#include "Faces/VernierFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>
#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

using test::utc;
using Material = VernierFace::Material;
constexpr double pi = std::numbers::pi;

// kM, kCx and kCy are worked out for this size, so they must change with it: 0.92 of 1000 gives a
// scale of 920 about the centre 500, 500. The regions and expected positions below hold only for
// images rendered at this size.
const QSize kSize(1000, 1000);
const double kM = 0.92 * 1000; // face scale of kSize
const double kCx = 500, kCy = 500;

// Returns a fresh copy on each call, so a test can switch motion, zone or palette without
// affecting another. The palette has to be the one cyan() reads, or the searches for accent ink
// would find nothing.
FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = VernierFace::webPalettes().first(); // cyan
    return env;
}

QImage render(Date date, const FaceEnvironment& env, QSize size = kSize)
{
    // The opaque black underlay fixes what translucent colours turn into: the cyan palette's text,
    // white at 0.92, comes out at about 235 per channel, which is the grey hourWidth searches for.
    return test::renderFace(VernierFace(), size, date, env, Color::black());
}

QColor cyan() { return VernierFace::webPalettes().first().accent.toQColor(); }

// Returns the smallest rectangle holding every pixel of the region that is near the colour. It
// starts as a null rectangle, which a union ignores, so a region without a match gives an empty
// result; callers must check for that before they trust a position.
QRect inkOf(const QImage& image, const QRect& region, QColor colour, int tolerance)
{
    QRect bounds;
    // Clipping keeps pixelColor inside the image. QRect's right and bottom are the last column and
    // row it contains, hence the <= in both loops.
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (test::colorNear(image.pixelColor(x, y), colour, tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The band of the seconds dial between its ring and the minutes body, over the middle.
QRect secondsTop() { return QRect(int(kCx - 0.15 * kM), int(kCy - 0.455 * kM), int(0.3 * kM), int(0.06 * kM)); }
// The band of the minutes dial's ticks and labels over the middle.
QRect minutesTop() { return QRect(int(kCx - 0.1 * kM), int(kCy - 0.365 * kM), int(0.2 * kM), int(0.07 * kM)); }

} // namespace

class TestVernierFace : public QObject {
    Q_OBJECT
private slots:
    // Runs before the other slots. New York is five hours behind UTC on 4 March 2025, so the local
    // rows have a known offset on whatever machine runs them.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = VernierFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("vernier"));
        QCOMPARE(d.name, QStringLiteral("Vernier"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QCOMPARE(d.customPalettes, VernierFace::webPalettes());
    }

    void palettes()
    {
        // The order is part of what is checked, because other tests pick by position:
        // environment() and cyan() take the first entry, and paperHighlight takes index 4.
        const QList<FacePalette>& p = VernierFace::webPalettes();
        QCOMPARE(p.size(), 5);
        QCOMPARE(p[0], (FacePalette{"cyan", "Cyan", Color(0.361, 0.851, 1.0), Color(1, 1, 1, 0.92), Color(0, 0, 0),
                                    Color(1, 1, 1, 0.4), false}));
        QCOMPARE(p[1], (FacePalette{"amber", "Amber", Color(0.961, 0.706, 0.255), Color(1.0, 0.957, 0.878, 0.92),
                                    Color(0.039, 0.031, 0.02), Color(1.0, 0.957, 0.878, 0.4), false}));
        QCOMPARE(p[2], (FacePalette{"magenta", "Magenta", Color(1.0, 0.4, 0.8), Color(1.0, 0.973, 0.992, 0.92),
                                    Color(0.051, 0.02, 0.094), Color(1.0, 0.973, 0.992, 0.4), false}));
        QCOMPARE(p[3], (FacePalette{"green", "Green", Color(0.329, 0.941, 0.659), Color(0.914, 1.0, 0.961, 0.92),
                                    Color(0.012, 0.071, 0.047), Color(0.914, 1.0, 0.961, 0.4), false}));
        QCOMPARE(p[4], (FacePalette{"paper", "Paper", Color(0.604, 0.294, 0.18), Color(0.141, 0.086, 0.071, 0.92),
                                    Color(0.953, 0.925, 0.855), Color(0.141, 0.086, 0.071, 0.52), true}));
        // At kM = 920 these radii are 437, 345 and 239.2 pixels. The strip from secondsTop() lies
        // between the first two and the one from minutesTop() between the last two, so a changed
        // fraction also means moving those strips.
        QCOMPARE(VernierFace::bodyRadiusFractions[0], 0.475);
        QCOMPARE(VernierFace::bodyRadiusFractions[1], 0.375);
        QCOMPARE(VernierFace::bodyRadiusFractions[2], 0.26);
    }

    void material_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<Material>("material");
        QTest::newRow("cyan") << "cyan" << Material::floating;
        QTest::newRow("amber") << "amber" << Material::brass;
        QTest::newRow("magenta") << "magenta" << Material::bluedMetal;
        QTest::newRow("green") << "green" << Material::suede;
        QTest::newRow("paper") << "paper" << Material::letterpress;
        // An id that matches none of the five presets falls back to floating. The next row shows
        // that the match is exact: a capital P is enough to lose letterpress.
        QTest::newRow("bio") << "bio" << Material::floating;
        QTest::newRow("Paper is case-sensitive") << "Paper" << Material::floating;
    }
    void material()
    {
        QFETCH(QString, id);
        QFETCH(Material, material);
        QCOMPARE(VernierFace::material(id), material);
    }

    void dayValues_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("day");
        QTest::newRow("Tue 4 Mar UTC") << "2025-03-04T10:07:05Z" << true << 2 << 4;
        QTest::newRow("Sun UTC") << "2025-03-09T23:30:00Z" << true << 0 << 9;
        QTest::newRow("same instant local Sun") << "2025-03-09T23:30:00Z" << false << 0 << 9;
        // 03:30 UTC on the 9th is 22:30 on Saturday the 8th in New York, so weekday and day of
        // month must both step back. The weekday counts from Sunday as 0, which makes Saturday 6.
        QTest::newRow("local still Saturday") << "2025-03-09T03:30:00Z" << false << 6 << 8;
        QTest::newRow("UTC already Sunday") << "2025-03-09T03:30:00Z" << true << 0 << 9;
    }
    void dayValues()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(int, weekday);
        QFETCH(int, day);
        const VernierFace::DayValues v = VernierFace::dayValues(utc(instant.toLatin1().constData()), useUTC);
        QCOMPARE(v.weekday, weekday);
        QCOMPARE(v.dayOfMonth, day);
    }

    void dialFraction()
    {
        // The third argument is a part of one step, added before dividing by the number of steps:
        // 5 and a half of 60 is about 0.092 of a turn.
        QCOMPARE(VernierFace::dialFraction(5, 60, 0.5), 5.5 / 60);
        QCOMPARE(VernierFace::dialFraction(3, 7, 0), 3.0 / 7);
    }

    void secondsDialTurnsSmoothly_data()
    {
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<double>("shift"); // expected x of the current label, left of centre, in steps
        QTest::newRow("continuous: half a step on") << false << 0.5;
        QTest::newRow("reduced motion snaps") << true << 0.0;
    }
    // At 10:07:05.5 the label 05 stands under the index, turned on by half a step.
    void secondsDialTurnsSmoothly()
    {
        QFETCH(bool, reducedMotion);
        QFETCH(double, shift);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        const QImage image = render(utc("2025-03-04T10:07:05.5Z"), env);
        const QRect ink = inkOf(image, secondsTop(), cyan(), 70);
        QVERIFY(!ink.isEmpty());
        // With kM = 920, s is 31.28 and r is 425.04, so the label's centre lies about 380 pixels
        // from the middle. Half a step is 3 degrees, which moves the label about 20 pixels left,
        // to x near 480; with reduced motion it stays at 500. The tolerance of 3 pixels tells the
        // two apart easily.
        const double s = 0.034 * kM, r = 0.462 * kM;
        const double rho = r - 0.043 * r - 0.85 * s; // label centre radius
        const double expected = kCx - rho * std::sin(shift * 2 * pi / 60);
        const double centreX = ink.left() + ink.width() / 2.0;
        QVERIFY2(std::abs(centreX - expected) < 3.0,
                 qPrintable(QString("label centre %1, expected %2").arg(centreX).arg(expected)));
        // The label is the wide two-digit one, not a lone tick.
        QVERIFY(ink.width() > 0.6 * 1.4 * s);
    }

    void minutesDial_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("labelled");
        QTest::newRow("07: a tick, no label") << "2025-03-04T10:07:00Z" << false;
        QTest::newRow("15: tick and label") << "2025-03-04T10:15:00Z" << true;
        // 15:00:30 UTC is 10:00:30 in New York. Although the minute is half over, the test still
        // wants the ink within 3 pixels of the centre.
        QTest::newRow("local 00") << "2025-03-04T15:00:30Z" << true;
    }
    // The current minute stands at the top, its tick in the accent; a multiple
    // of five also lights its label.
    void minutesDial()
    {
        QFETCH(QString, instant);
        QFETCH(bool, labelled);
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        env.useUTC = false;
        const QImage image = render(utc(instant.toLatin1().constData()), env);
        const QRect ink = inkOf(image, minutesTop(), cyan(), 70);
        QVERIFY(!ink.isEmpty());
        QVERIFY(std::abs(ink.left() + ink.width() / 2.0 - kCx) < 3);
        // s is about 29.4 pixels here. A labelled minute must show ink more than 24.7 wide and
        // 23.6 tall, while a lone tick must stay under 8.8 wide, so neither case can pass for the
        // other.
        const double s = 0.032 * kM;
        if (labelled)
            QVERIFY(ink.width() > 0.6 * 1.4 * s && ink.height() > 0.8 * s);
        else
            QVERIFY(ink.width() < 0.3 * s);
    }

    void hourText_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("sameInBoth"); // 12- and 24-hour renders are identical
        QTest::newRow("10:07 reads 10 either way") << "2025-03-04T10:07:05Z" << true;
        QTest::newRow("00:07 reads 12 / 00") << "2025-03-04T00:07:05Z" << false;
        QTest::newRow("13:07 reads 1 / 13") << "2025-03-04T13:07:05Z" << false;
    }
    void hourText()
    {
        QFETCH(QString, instant);
        QFETCH(bool, sameInBoth);
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const Date date = utc(instant.toLatin1().constData());
        // Both renders share one date and otherwise equal settings, so the hour format is the only
        // thing that can make the images differ.
        const QImage h24 = render(date, env);
        env.twelveHour = true;
        const QImage h12 = render(date, env);
        QCOMPARE(h24 == h12, sameInBoth);
    }

    // "1" at 13:07 in twelve-hour is narrower than "13"; "12" at midnight as wide as "00".
    void hourWidth()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const QRect middle(int(kCx - 0.15 * kM), int(kCy - 0.14 * kM), int(0.3 * kM), int(0.2 * kM));
        const QColor white(235, 235, 235);
        // Works on its own copy of the settings, so the order of the four calls below does not
        // matter.
        const auto width = [&](const char* instant, bool twelve) {
            FaceEnvironment e = env;
            e.twelveHour = twelve;
            return inkOf(render(utc(instant), e), middle, white, 40).width();
        };
        QVERIFY(width("2025-03-04T13:07:05Z", true) < 0.7 * width("2025-03-04T13:07:05Z", false));
        QVERIFY(width("2025-03-04T00:07:05Z", true) > 0.6 * width("2025-03-04T00:07:05Z", false));
    }

    void indexPulse_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<double>("scale");
        QTest::newRow("whole second") << "2025-03-04T10:07:05Z" << false << 1.24;
        QTest::newRow("just before the next") << "2025-03-04T10:07:05.999Z" << false << 1.0;
        QTest::newRow("reduced motion") << "2025-03-04T10:07:05Z" << true << 1.0;
    }
    void indexPulse()
    {
        QFETCH(QString, instant);
        QFETCH(bool, reducedMotion);
        QFETCH(double, scale);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        const QImage image = render(utc(instant.toLatin1().constData()), env);
        // The triangle's top edge lies half of kM above the centre, at y = 40, and the band covers
        // rows 38 to 41. The width is read there because it is the widest part.
        const double y0 = kCy - 0.5 * kM;
        const QRect band(int(kCx - 0.05 * kM), int(y0 - 2), int(0.1 * kM), 4); // the top edge of the triangle
        const QRect ink = inkOf(image, band, cyan(), 70);
        // The half width is 0.02 of kM, so the edge is 36.8 pixels wide at rest and about 45.6 at
        // scale 1.24. The gap of almost 9 pixels is well beyond the tolerance of 3.
        const double expected = 2 * 0.02 * kM * scale;
        QVERIFY2(std::abs(ink.width() - expected) < 3,
                 qPrintable(QString("index %1 wide, expected %2").arg(ink.width()).arg(expected)));
    }

    void dateLine_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("full") << false;
        QTest::newRow("compact omits the date") << true;
    }
    void dateLine()
    {
        QFETCH(bool, compact);
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        env.widgetCompact = compact;
        const QImage image = render(utc("2025-03-04T10:07:05Z"), env);
        const QRect band(int(kCx - 0.15 * kM), int(kCy + 0.08 * kM), int(0.3 * kM), int(0.06 * kM));
        const QRect ink = inkOf(image, band, cyan(), 70);
        QCOMPARE(ink.isEmpty(), compact);
        if (!compact)
            QVERIFY(ink.width() > 4 * 0.045 * kM * 0.5); // "TUE 4", tracked
    }

    // Letterpress bodies cast a white highlight to the upper left; floating ones none.
    void paperHighlight()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        env.palette = VernierFace::webPalettes()[4];
        const Color paperBg = env.palette.background;
        // Both samples lie on the same paper background at one point, 3 pixels outside radius
        // 0.497 of kM. The angle of -135 degrees points up and left, since y grows downwards in
        // the image, and gives pixel 174, 174.
        const auto sample = [&](const FacePalette& palette) {
            FaceEnvironment e = env;
            e.palette = palette;
            const QImage image = test::renderFace(VernierFace(), kSize, utc("2025-03-04T10:07:05Z"), e, paperBg);
            const double r = 0.497 * kM + 3;
            const double a = -3 * pi / 4;
            return image.pixelColor(int(kCx + r * std::cos(a)), int(kCy + r * std::sin(a)));
        };
        // Only the id changes. The colours stay those of paper, but the unknown id selects the
        // floating material, so a difference in lightness comes from the material alone.
        FacePalette plain = env.palette;
        plain.id = "not-paper";
        const QColor lit = sample(env.palette);
        const QColor flat = sample(plain);
        QVERIFY2(lit.lightness() > flat.lightness() + 3,
                 qPrintable(QString("%1 vs %2").arg(lit.lightness()).arg(flat.lightness())));
    }

    void noBackgroundAndDeterministic()
    {
        FaceEnvironment env = environment();
        const Date date = utc("2025-03-04T10:07:05.25Z");
        // Without a background argument the image starts transparent, so the corner, far outside
        // the dials, shows whether the face fills its canvas. The quarter second and the running
        // motion make the repeat render cover an in-between position as well.
        const QImage a = test::renderFace(VernierFace(), kSize, date, env);
        QCOMPARE(a.pixelColor(2, 2).alpha(), 0);
        QCOMPARE(test::renderFace(VernierFace(), kSize, date, env), a);
    }
};

// Supplies main() and runs the slots. The class with Q_OBJECT lives in this .cpp, so its moc
// output has to be included after it.
QTEST_MAIN(TestVernierFace)
#include "tst_VernierFace.moc"
