/*
 * Checks BraunFace on two levels: the fixed tables and hand angles it reports, and the pixels it
 * paints. The painting tests build a FaceEnvironment with environment(), draw one frame through
 * render(), then either sample points that polar() places relative to the dial's centre and radius
 * R, or compare whole frames that differ in one setting. R is 0.45 of the canvas's shorter side,
 * and lengths on the dial are written as fractions of it. Qt Test feeds the rows of each _data
 * slot to the slot of the same name. The time zone set in initTestCase is shared by all the tests,
 * and the local-time checks depend on it.
 */
#include "Faces/BraunFace.h"
#include "Faces/GlassFace.h"
#include "Faces/MinimalistFace.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

constexpr double pi = std::numbers::pi;

using test::utc;

// Starts from UTC and reduced motion, so a frame depends on the given instant alone and the hands
// step by whole seconds. Tests that need sweeping hands or local time switch these fields on their
// own copy.
FaceEnvironment environment(std::optional<QString> variant = std::nullopt)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;
    env.variantID = std::move(variant);
    return env;
}

// Rendered on a transparent canvas, so whatever the face leaves unpainted shows.
QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(BraunFace(), size, date, env);
}

// A point at a distance from the centre along an angle clockwise from 12 o'clock.
QPointF polar(QPointF centre, double angle, double radius)
{
    // Canvas y grows downwards, hence the minus before the cosine: angle 0 gives (0, -radius),
    // straight up, and pi / 2 gives (radius, 0), 3 o'clock. A negative radius lands on the
    // opposite side of the centre, which is how the second hand's tail is sampled.
    return centre + QPointF(std::sin(angle) * radius, -std::cos(angle) * radius);
}

// "-" stands for no variant in the data rows.
std::optional<QString> variantOf(const QString& row)
{
    return row == u"-"_s ? std::nullopt : std::optional<QString>(row);
}

// Plain integer mean of the three channels. Alpha is ignored, so a fully transparent black pixel
// counts as dark, just like painted black.
int luminance(QColor c) { return (c.red() + c.green() + c.blue()) / 3; }

} // namespace

class TestBraunFace : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots. New York is four hours behind UTC in June, so a face that
    // mixed up local time and UTC would show a different hour.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = BraunFace::descriptor();
        QCOMPARE(d.id, u"braun"_s);
        QCOMPARE(d.name, u"Classic"_s);
        QCOMPARE(d.blurb, u"Three enduring analog treatments: functional, minimal, and glass."_s);
        QCOMPARE(d.variants, (QList<FaceVariant>{{u"braun"_s, u"Braun"_s},
                                                  {u"minimalist"_s, u"Minimalist"_s},
                                                  {u"glass"_s, u"Glass"_s}}));
        QVERIFY(d.languages.isEmpty());
        QVERIFY(d.customPalettes.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::fixed);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
    }

    void webPalettes()
    {
        const QList<FacePalette>& p = BraunFace::webPalettes();
        QStringList ids, names;
        for (const FacePalette& palette : p) {
            ids << palette.id;
            names << palette.name;
        }
        // The order matters as well as the content, because the checks below pick palettes by
        // index.
        QCOMPARE(ids, (QStringList{"braun-white", "corvane", "mono", "paper", "glass"}));
        QCOMPARE(names, (QStringList{"Braun White", "Corvane", "Monochrome", "Paper", "Glass"}));
        QCOMPARE(p[0].background, Color::white());
        QCOMPARE(p[0].text, Color::black());
        QCOMPARE(p[0].faint, Color(0, 0, 0, 0.22));
        QVERIFY(p[0].isLight && !p[1].isLight && !p[2].isLight && p[3].isLight && !p[4].isLight);
        QCOMPARE(p[4].background, Color(0.039, 0.039, 0.094));
    }

    void canonicalPalette_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("palette");
        QTest::newRow("none") << "-" << "braun-white";
        QTest::newRow("braun") << "braun" << "braun-white";
        QTest::newRow("minimalist") << "minimalist" << "light";
        QTest::newRow("glass") << "glass" << "aurora";
        // The capital G makes this an unknown identifier: matching is case-sensitive, and anything
        // unmatched falls back to the Braun palette, as a missing variant does.
        QTest::newRow("unknown") << "Glass" << "braun-white";
    }
    void canonicalPalette()
    {
        QFETCH(QString, variant);
        QFETCH(QString, palette);
        QCOMPARE(BraunFace::canonicalPalette(variantOf(variant)).id, palette);
    }

    void handAngles_data()
    {
        QTest::addColumn<double>("unixSeconds");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<double>("hour");
        QTest::addColumn<double>("minute");
        QTest::addColumn<double>("second");
        // 2024-06-21T15:30:30Z
        const double t = 1718983830;
        // Angles are radians clockwise from 12, and slower hands carry the parts of faster ones.
        // At 15:30:30 the hour hand stands at 3 + 30.5 / 60 = 3.508 hours, or 105.25 degrees, the
        // minute hand at 30.5 minutes, or 183 degrees, and the second hand at 180 degrees.
        QTest::newRow("15:30:30 stepped") << t << false << (3 + 30.5 / 60) / 12 * 2 * pi << 30.5 / 60 * 2 * pi << pi;
        QTest::newRow("15:30:30.25 stepped drops the fraction")
            << t + 0.25 << false << (3 + 30.5 / 60) / 12 * 2 * pi << 30.5 / 60 * 2 * pi << pi;
        QTest::newRow("15:30:30.25 smooth") << t + 0.25 << true << (3 + (30 + 30.25 / 60) / 60) / 12 * 2 * pi
                                            << (30 + 30.25 / 60) / 60 * 2 * pi << 30.25 / 60 * 2 * pi;
        // 2024-06-21T12:00:00Z: everything straight up.
        QTest::newRow("noon") << 1718971200.0 << true << 0.0 << 0.0 << 0.0;
        // Noon and midnight both expect exactly 0 for the hour hand: the hour wraps at 12, so noon
        // must not come out as a full turn of 2 pi.
        QTest::newRow("midnight") << 1718928000.0 << true << 0.0 << 0.0 << 0.0;
        // A quarter second before 1970 is 23:59:59.75 on the last day of 1969.
        QTest::newRow("before 1970") << -0.25 << true << (11 + (59 + 59.75 / 60) / 60) / 12 * 2 * pi
                                     << (59 + 59.75 / 60) / 60 * 2 * pi << 59.75 / 60 * 2 * pi;
    }
    void handAngles()
    {
        QFETCH(double, unixSeconds);
        QFETCH(bool, smooth);
        QFETCH(double, hour);
        QFETCH(double, minute);
        QFETCH(double, second);
        // The second argument selects UTC and the third smooth motion. The row before 1970 needs
        // the instant split by rounding down: -0.25 must read as 59.75 seconds of the previous
        // minute, where truncating towards zero would give a negative second.
        const HandAngles a = BraunFace::handAngles(Date::fromUnix(unixSeconds), true, smooth);
        QVERIFY2(std::abs(a.hour - hour) < 1e-9, qPrintable(QString::number(a.hour)));
        QVERIFY2(std::abs(a.minute - minute) < 1e-9, qPrintable(QString::number(a.minute)));
        // The looser bound fits the faster hand: the same error in time moves the second hand 60
        // times as far as the minute hand and 720 times as far as the hour hand.
        QVERIFY2(std::abs(a.second - second) < 1e-6, qPrintable(QString::number(a.second)));
        // The other two analogue faces turn their hands the same way.
        QCOMPARE(GlassFace::handAngles(Date::fromUnix(unixSeconds), true, smooth), a);
        QCOMPARE(MinimalistFace::handAngles(Date::fromUnix(unixSeconds), true, smooth), a);
    }

    void handAnglesFollowTheZone()
    {
        // 15:30 UTC is 11:30 in New York in June.
        const Date d = Date::fromUnix(1718983830);
        // Only the hour hand can tell the zones apart here, since the offset is a whole number of
        // hours. 11:30:30 puts it at 345.25 degrees, against 105.25 for UTC.
        QVERIFY(std::abs(BraunFace::handAngles(d, false, false).hour - (11 + 30.5 / 60) / 12 * 2 * pi) < 1e-9);
    }

    // Each treatment first covers the canvas with its own background, unless the
    // widget is drawn in a tinted rendering.
    void background_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("vibrant");
        QTest::addColumn<QColor>("corner");
        QTest::newRow("no variant is white") << "-" << false << QColor(255, 255, 255);
        QTest::newRow("braun is white") << "braun" << false << QColor(255, 255, 255);
        QTest::newRow("unknown is white") << "neon" << false << QColor(255, 255, 255);
        QTest::newRow("minimalist is light grey")
            << "minimalist" << false << QColor(224, 224, 224);
        // In a vibrant rendering the corners must stay fully transparent, alpha included, so black
        // with alpha 0 is expected rather than any background colour.
        QTest::newRow("braun vibrant") << "braun" << true << QColor(0, 0, 0, 0);
        QTest::newRow("minimalist vibrant") << "minimalist" << true << QColor(0, 0, 0, 0);
        QTest::newRow("glass vibrant") << "glass" << true << QColor(0, 0, 0, 0);
    }
    void background()
    {
        QFETCH(QString, variant);
        QFETCH(bool, vibrant);
        QFETCH(QColor, corner);
        FaceEnvironment env = environment(variantOf(variant));
        env.vibrant = vibrant;
        // On this canvas the Braun dial has radius 0.45 × 400 = 180 around (300, 200), so the four
        // sample points near the corners see background only.
        const QImage image = render(QSize(600, 400), utc("2024-06-21T10:10:40Z"), env);
        for (const QPointF p : {QPointF(2, 2), QPointF(597, 2), QPointF(2, 397), QPointF(597, 397)})
            QVERIFY2(test::colorNear(test::qColorAt(image, p), corner, 2),
                     qPrintable(test::qColorAt(image, p).name(QColor::HexArgb)));
    }

    // The minimalist and glass treatments are those faces themselves, in their
    // first palettes, whatever palette and variant the environment carries.
    void delegatedTreatments_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("vibrant");
        QTest::newRow("minimalist") << "minimalist" << false;
        QTest::newRow("minimalist vibrant") << "minimalist" << true;
        QTest::newRow("glass") << "glass" << false;
        QTest::newRow("glass vibrant") << "glass" << true;
    }
    void delegatedTreatments()
    {
        QFETCH(QString, variant);
        QFETCH(bool, vibrant);
        const QSize size(500, 360);
        const Date date = utc("2024-06-21T10:10:40.5Z");
        FaceEnvironment env = environment(variant);
        env.vibrant = vibrant;
        // With motion on and an instant half a second past :40, the frame also depends on the
        // fraction and the motion setting reaching the inner face unchanged.
        env.reducedMotion = false;
        // A decoy: the treatment has to replace this palette with its own first one, or the
        // comparison below fails.
        env.palette = FacePalette::neon();
        const QImage classic = render(size, date, env);

        // The reference is drawn by the other face directly. Its background is supplied as an
        // underlay, because the Classic frame is expected to hold that background itself; in the
        // vibrant case neither has one.
        FaceEnvironment direct = env;
        std::optional<Color> underlay;
        QImage expected;
        if (variant == u"minimalist"_s) {
            direct.variantID = u"full"_s;
            direct.palette = MinimalistFace::webPalettes().first();
            if (!vibrant)
                underlay = direct.palette.background;
            expected = test::renderFace(MinimalistFace(), size, date, direct, underlay);
            // The simple variant the environment might name is not what the Classic face shows.
            FaceEnvironment simple = direct;
            simple.variantID = u"simple"_s;
            // Guards the comparison below: if the full and simple variants looked alike here, a
            // match would not show which of them had been drawn.
            QVERIFY(test::renderFace(MinimalistFace(), size, date, simple, underlay) != classic);
        } else {
            direct.palette = GlassFace::palettes().first();
            if (!vibrant)
                underlay = direct.palette.background;
            expected = test::renderFace(GlassFace(), size, date, direct, underlay);
        }
        // Whole frames must match pixel for pixel, with no tolerance, so any extra layer or
        // changed size in the delegated drawing shows up.
        QCOMPARE(classic, expected);
        // Another palette in the environment changes nothing.
        env.palette = FacePalette::paper();
        QCOMPARE(render(size, date, env), classic);
    }

    // The own dial at 10:10:40: hour hand toward 10, minute hand toward 2,
    // second hand toward 8 with its tail toward 2 o'clock's far side.
    void ownDialHands()
    {
        const QSize size(800, 800);
        const QPointF c(400, 400);
        const double R = 360;
        const QImage image = render(size, utc("2024-06-21T10:10:40Z"), environment());
        // Takes the directions from handAngles, which has its own test, so this one checks only
        // lengths, colours and stacking. They come to about 305 degrees for the hour hand, 64 for
        // the minute hand and 240 for the second hand.
        const HandAngles a = BraunFace::handAngles(utc("2024-06-21T10:10:40Z"), true, false);
        const QColor black(0, 0, 0), accent = Color(1.0, 0.353, 0.122).toQColor();
        for (double r : {0.15, 0.3, 0.5})
            QVERIFY2(test::colorNear(test::qColorAt(image, polar(c, a.hour, r * R)), black, 6), "hour hand");
        QVERIFY(luminance(test::qColorAt(image, polar(c, a.hour, 0.6 * R))) > 150);  // the hour hand ends at 0.54R
        for (double r : {0.3, 0.6, 0.77})
            QVERIFY2(test::colorNear(test::qColorAt(image, polar(c, a.minute, r * R)), black, 6), "minute hand");
        // The negative factors sample the tail, which points to 60 degrees, only 4 degrees from
        // the minute hand. Close to the centre the two nearly coincide, so finding the accent
        // there also depends on the second hand being painted last.
        for (double r : {0.2, 0.5, 0.78, -0.1, -0.28})
            QVERIFY2(test::colorNear(test::qColorAt(image, polar(c, a.second, r * R)), accent, 6),
                     qPrintable(QStringLiteral("second hand at %1 R").arg(r)));
        // At 0.34R, about 122 pixels out, the minute hand's centre line runs only some 8.5 pixels
        // away, so a much wider minute hand would darken this sample too.
        QVERIFY(luminance(test::qColorAt(image, polar(c, a.second, -0.34 * R))) > 150);  // the tail ends at 0.3R
        // The centre cap is the accent.
        QVERIFY(test::colorNear(test::qColorAt(image, c + QPointF(0.03 * R, 0.03 * R)), accent, 6));
        // Away from hands and numerals the disc is light.
        for (double angle : {0.5, 2.5, 3.5})
            QVERIFY(luminance(test::qColorAt(image, polar(c, angle, 0.45 * R))) > 200);
    }

    // Forty-eight faint minute ticks, none where the numerals stand; a compact
    // widget has no ticks but keeps the numerals and hands.
    void minuteTicks()
    {
        const QSize size(800, 800);
        const QPointF c(400, 400);
        const double R = 360;
        const Date date = utc("2024-06-21T10:10:40Z");
        const QImage full = render(size, date, environment());
        FaceEnvironment compactEnv = environment();
        compactEnv.widgetCompact = true;
        // The compact frame serves as the baseline: it differs from the full one by the ticks, so
        // comparing the two at one point cancels out the dial's own shading.
        const QImage compact = render(size, date, compactEnv);
        const double tickMiddle = 0.888 * R;
        int ticks = 0;
        for (int i = 0; i < 60; ++i) {
            const QPointF p = polar(c, 2 * pi * i / 60, tickMiddle);
            const int withTicks = luminance(test::qColorAt(full, p));
            const int without = luminance(test::qColorAt(compact, p));
            // Every fifth position belongs to a numeral. There both frames must agree, which
            // leaves 60 - 12 = 48 positions where the full frame has to be darker.
            if (i % 5 == 0) {
                QCOMPARE(withTicks, without);
            } else {
                QVERIFY2(without - withTicks > 25, qPrintable(QStringLiteral("tick %1: %2 vs %3")
                                                                  .arg(i).arg(withTicks).arg(without)));
                ++ticks;
            }
            // Between two ticks the dial is bare in both.
            const QPointF between = polar(c, 2 * pi * (i + 0.5) / 60, tickMiddle);
            // Half a step is 3 degrees, about 17 pixels from either neighbouring tick at this
            // radius, so a tick that grew too wide or was misplaced would show here.
            QCOMPARE(test::qColorAt(full, between), test::qColorAt(compact, between));
        }
        QCOMPARE(ticks, 48);
        // Numerals and hands stay in the compact dial.
        const QRect three = QRectF(c.x() + 0.7 * R, c.y() - 0.08 * R, 0.16 * R, 0.16 * R).toRect();
        QCOMPARE(full.copy(three), compact.copy(three));
        // Two blank crops would also be equal, so the numeral's ink has to be found as well.
        QVERIFY(test::inkBounds(compact.copy(three), QColor(255, 255, 255), 120).isValid());
    }

    // The numerals 1 to 12 stand on a circle of 0.8R, each centred on its place.
    void numerals_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("square") << QSize(800, 800);
        QTest::newRow("wide follows the height") << QSize(1200, 600);
        QTest::newRow("tall follows the width") << QSize(500, 900);
    }
    void numerals()
    {
        QFETCH(QSize, size);
        const QPointF c(size.width() / 2.0, size.height() / 2.0);
        // The shorter side sets the radius: 360 for 800 × 800, 270 for 1200 × 600 and 225 for 500
        // × 900.
        const double R = 0.45 * std::min(size.width(), size.height());
        // At noon every hand points up, under the 12, out of the other numerals' way.
        const QImage image = render(size, utc("2024-06-21T12:00:00Z"), environment());
        for (int i = 1; i <= 12; ++i) {
            const QPointF at = polar(c, 2 * pi * i / 12, 0.8 * R);
            // Large enough for two digits yet small enough to hold one numeral: the closest
            // neighbours, such as 1 and 2, are 0.293R apart in both directions, more than the
            // box's width or height.
            const QRectF box(at.x() - 0.13 * R, at.y() - 0.12 * R, 0.26 * R, 0.24 * R);
            const QRect ink = test::inkBounds(image.copy(box.toRect()), QColor(255, 255, 255), 120);
            QVERIFY2(ink.isValid(), qPrintable(QStringLiteral("no numeral %1").arg(i)));
            // The box around 12 reaches inwards to 0.68R while the minute hand extends past 0.77R,
            // so its ink would pull the measured centre down. The presence check above still
            // applies.
            if (i == 12)
                continue;  // hands pass under it
            // The ink bounds are relative to the cropped box, so its corner is added to get back
            // to canvas coordinates. Cropping rounds to whole pixels, which the extra 2 pixels in
            // the tolerance below absorb.
            const QPointF inkCentre = box.topLeft() + QRectF(ink).center();
            QVERIFY2(std::abs(inkCentre.x() - at.x()) < 0.02 * R + 2 && std::abs(inkCentre.y() - at.y()) < 0.02 * R + 2,
                     qPrintable(QStringLiteral("numeral %1 centred at %2,%3, not %4,%5")
                                    .arg(i).arg(inkCentre.x()).arg(inkCentre.y()).arg(at.x()).arg(at.y())));
            // Semibold digits of 0.164R: the ink is roughly 0.12R tall.
            QVERIFY(ink.height() > 0.09 * R && ink.height() < 0.15 * R);
        }
        // All dark ink (numerals, hands) is centred on the canvas.
        const QRect all = test::inkBounds(image, QColor(255, 255, 255), 120);
        QVERIFY(std::abs(all.center().x() - c.x()) <= 2);
        // The centres of 9 and 3 are 1.6R apart, and half a digit sticks out at each end, so the
        // total must exceed 1.6R without nearing the full diameter of 2R.
        QVERIFY(all.width() < 1.9 * R && all.width() > 1.6 * R);
    }

    void followsTheTime()
    {
        const QSize size(400, 400);
        FaceEnvironment env = environment();
        const Date d = utc("2024-06-21T10:10:40Z");
        const QImage reference = render(size, d, env);
        QCOMPARE(render(size, d, env), reference);  // deterministic
        QVERIFY(render(size, d.addingTimeInterval(1), env) != reference);
        // Stepped: a fraction of a second changes nothing; sweeping: it moves the second hand.
        QCOMPARE(render(size, d.addingTimeInterval(0.6), env), reference);
        // An offset of 0.6 rather than 0.4 also shows that stepping drops the fraction: rounding
        // to the nearest second would already have moved the hand. From here both frames are drawn
        // again, as the reference belongs to stepped motion.
        env.reducedMotion = false;
        QVERIFY(render(size, d.addingTimeInterval(0.6), env) != render(size, d, env));
        // Local time is another reading.
        env.reducedMotion = true;
        // Reduced motion is restored first, so the zone is the only difference from the reference.
        env.useUTC = false;
        QVERIFY(render(size, d, env) != reference);
    }

    void ignoredEnvironment()
    {
        const QSize size(400, 300);
        const Date d = utc("2024-06-21T15:30:30Z");
        const FaceEnvironment base = environment();
        const QImage reference = render(size, d, base);
        // Six copies with one field changed in each, so a setting that starts to matter cannot be
        // hidden by another. The palette and variant entries hold for the Braun dial, which the
        // unknown variant also selects.
        QList<FaceEnvironment> changed(6, base);
        changed[0].twelveHour = true;
        changed[1].language = u"ar"_s;
        changed[2].widgetRendering = true;
        changed[3].data = ScreenData::mock();
        changed[4].palette = FacePalette::ember();
        changed[5].variantID = u"anything"_s;
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(size, d, env), reference);
    }

    void degenerateCanvasesDrawNothing()
    {
        for (const QString& variant : {u"braun"_s, u"minimalist"_s, u"glass"_s}) {
            QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
            tiny.fill(Qt::transparent);
            {
                // The inner scope destroys the context before the image is read, so painting on it
                // has finished by then.
                GraphicsContext context(tiny);
                // Covers zero, negative, infinite and not-a-number sides. The last two matter
                // because a check for sizes below or equal to zero lets both through.
                for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(100, qQNaN())})
                    BraunFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment(variant));
            }
            QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
        }
    }
};

// Supplies main() and runs the slots. The generated moc file is included after it because the
// Q_OBJECT class is declared in this source file rather than in a header.
QTEST_MAIN(TestBraunFace)
#include "tst_BraunFace.moc"
