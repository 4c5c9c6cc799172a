/*
 * Paints the minimalist dial into images and checks it by sampling pixels around the canvas
 * centre. The helpers fix the inputs: environment() gives UTC, stepped hands and the light palette
 * unless told otherwise, render() lays the palette's background beneath, and polar() turns a dial
 * angle and radius into a pixel position. Expected places are fractions of the dial radius R, 0.44
 * of the shorter side, or of its diameter D, so an 800-pixel canvas has R = 352 and D = 704. The
 * tests share no images or members, only the process time zone set before the first of them.
 */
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

// Relies on the light palette standing first in the list, an order the webPalettes() test pins
// down.
const FacePalette& light() { return MinimalistFace::webPalettes().first(); }

// Without a variant the ID stays unset, which is a different input from an unknown ID; ticks()
// tries both. Reduced motion makes the hands step by whole seconds, so a picture depends on the
// second alone.
FaceEnvironment environment(std::optional<QString> variant = std::nullopt, const FacePalette& palette = light())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;
    env.palette = palette;
    env.variantID = std::move(variant);
    return env;
}

// On the palette's background, as the Classic face lays it beneath.
QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    // With the palette's own colour beneath, bare dial and page can be compared with a known
    // background luminance.
    return test::renderFace(MinimalistFace(), size, date, env, env.palette.background);
}

// Angles run clockwise from 12 o'clock in radians, and y grows downwards, hence the minus before
// the cosine: pi / 2 gives (radius, 0), the 3. A negative radius lands on the opposite side of the
// centre, which hands() uses to look for a tail.
QPointF polar(QPointF centre, double angle, double radius)
{
    return centre + QPointF(std::sin(angle) * radius, -std::cos(angle) * radius);
}

// A plain mean of the three channels, not a perceptual weighting: the light palette's background
// gives 224 and its text 68.
int luminance(QColor c) { return (c.red() + c.green() + c.blue()) / 3; }

// Whether a tick darkens the dial at minute i: compared with the dial halfway to the next minute.
int tickContrast(const QImage& image, QPointF c, double radius, int i)
{
    // Positive where the tick is darker than the dial 3 degrees further on. Comparing neighbours
    // at the same radius largely cancels the slow shading across the dial, which one fixed
    // threshold would have to allow for.
    return luminance(test::qColorAt(image, polar(c, 2 * pi * (i + 0.5) / 60, radius)))
        - luminance(test::qColorAt(image, polar(c, 2 * pi * i / 60, radius)));
}

} // namespace

// Qt Test runs the slots in order of declaration, and a slot with a matching _data function once
// per row of it.
class TestMinimalistFace : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. The zone must differ from UTC, or the last check of
    // ignoredEnvironment() could not tell local time from universal time.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = MinimalistFace::descriptor();
        QCOMPARE(d.id, u"minimalist"_s);
        QCOMPARE(d.name, u"Minimalist"_s);
        QCOMPARE(d.blurb, u"A neumorphic analog dial with softly shadowed hands."_s);
        QCOMPARE(d.variants, (QList<FaceVariant>{{u"full"_s, u"Full"_s}, {u"simple"_s, u"Simple"_s}}));
        QVERIFY(d.languages.isEmpty());
        QCOMPARE(d.customPalettes, MinimalistFace::webPalettes());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
    }

    void webPalettes()
    {
        // Other tests pick palettes by position, [1] and [3] as dark ones, so a change of order
        // here affects them too.
        const QList<FacePalette>& p = MinimalistFace::webPalettes();
        QStringList ids, names;
        QList<bool> lights;
        for (const FacePalette& palette : p) {
            ids << palette.id;
            names << palette.name;
            lights << palette.isLight;
        }
        QCOMPARE(ids, (QStringList{"light", "slate", "paper", "sodium", "neon"}));
        QCOMPARE(names, (QStringList{"Light", "Slate", "Paper", "Sodium", "Neon"}));
        QCOMPARE(lights, (QList<bool>{true, false, true, false, false}));
        QCOMPARE(p[0].background.toQColor().rgba(), qRgb(224, 224, 224));
        QCOMPARE(p[0].text.toQColor().rgba(), qRgb(68, 68, 68));
        QCOMPARE(p[0].accent.toQColor().rgba(), qRgb(255, 94, 94));
    }

    // Full: sixty ticks; simple: only the twelve at the hours.
    void ticks_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("simple");
        // A string column cannot hold an absent value, so ticks() turns the dash into no variant
        // at all.
        QTest::newRow("absent") << "-" << false;
        QTest::newRow("full") << "full" << false;
        // An ID the face does not offer must give the full dial.
        QTest::newRow("unknown") << "braun" << false;
        QTest::newRow("simple") << "simple" << true;
    }
    void ticks()
    {
        QFETCH(QString, variant);
        QFETCH(bool, simple);
        const QPointF c(400, 400);
        const double R = 352, D = 704;
        const QImage image = render(QSize(800, 800), utc("2024-06-21T12:00:00Z"),
                                    environment(variant == u"-"_s ? std::nullopt : std::optional<QString>(variant)));
        // Every tick starts at 0.9 R and runs inwards; sample just inside that.
        const double r = 0.9 * R - 0.01 * D;
        int ticks = 0, quarters = 0;
        for (int i = 0; i < 60; ++i) {
            const int contrast = tickContrast(image, c, r, i);
            // A minute must be clearly one or the other: above 25 it has a tick, within 6 of zero
            // it has none, and anything else fails the test.
            if (contrast > 25) {
                ++ticks;
                // Quarter ticks are full text colour, the others fainter.
                if (contrast > 120)
                    ++quarters;
                QVERIFY2(!simple || i % 5 == 0, qPrintable(QStringLiteral("tick at minute %1").arg(i)));
            } else {
                QVERIFY2(std::abs(contrast) < 6, qPrintable(QStringLiteral("minute %1: %2").arg(i).arg(contrast)));
            }
        }
        // Since only twelve minutes below 60 are multiples of five, this count and the check in
        // the loop together prove that the simple dial has every hour tick and no other.
        QCOMPARE(ticks, simple ? 12 : 60);
        QCOMPARE(quarters, 4);
        // Lengths: a quarter tick reaches 0.06 D inwards, an hour tick 0.04 D, a minute tick 0.027 D.
        const auto reaches = [&](int i, double length) {
            // Brackets the inner end of a tick by 3 pixels either way. For a quarter tick the
            // length is 42.24, so the end lies at 316.8 - 42.24 = 274.56: the dial must be dark at
            // 277.56 and bare at 271.56.
            return tickContrast(image, c, 0.9 * R - length + 3, i) > 25 && tickContrast(image, c, 0.9 * R - length - 3, i) < 6;
        };
        QVERIFY(reaches(15, 0.06 * D));
        QVERIFY(reaches(25, 0.04 * D));
        if (!simple)
            QVERIFY(reaches(22, 0.027 * D));
    }

    // The full dial sets the numerals on a circle of 0.7 R; the simple dial has none.
    void numerals()
    {
        const QPointF c(400, 400);
        const double R = 352;
        const Date noon = utc("2024-06-21T12:00:00Z");
        const QImage full = render(QSize(800, 800), noon, environment(u"full"_s));
        const QImage simple = render(QSize(800, 800), noon, environment(u"simple"_s));
        const int background = luminance(light().background.toQColor());
        for (int n = 1; n < 12; ++n) {  // at noon the hands cover the 12
            // The box searched reaches 0.15 R each way from the expected centre. For the 1 it
            // begins 0.2 R to the right of the vertical, clear of the hands at noon.
            const QPointF at = polar(c, 2 * pi * n / 12, 0.7 * R);
            QRectF numeral, bare;
            for (int y = int(at.y() - 0.15 * R); y <= int(at.y() + 0.15 * R); ++y)
                for (int x = int(at.x() - 0.15 * R); x <= int(at.x() + 0.15 * R); ++x) {
                    // The ticks start at 0.78 R and beyond.
                    if (QLineF(c, QPointF(x + 0.5, y + 0.5)).length() > 0.77 * R)
                        continue;
                    // Only pixels darker than 224 - 60 = 164 count as part of a digit, which keeps
                    // its faint edges out of the bounding box.
                    if (luminance(full.pixelColor(x, y)) < background - 60)
                        numeral |= QRectF(x, y, 1, 1);
                    // On the simple dial a deviation either way counts, lighter as well as darker,
                    // so the limit is far tighter.
                    if (std::abs(luminance(simple.pixelColor(x, y)) - background) > 12)
                        bare |= QRectF(x, y, 1, 1);
                }
            QVERIFY2(bare.isEmpty(), qPrintable(QStringLiteral("ink near numeral %1 in the simple dial").arg(n)));
            QVERIFY2(numeral.isValid(), qPrintable(QStringLiteral("no numeral %1").arg(n)));
            // The centre of the ink's bounding box, not of the text's layout box, must lie within
            // 10.6 pixels of the circle's point.
            QVERIFY2(QLineF(numeral.center(), at).length() < 0.03 * R,
                     qPrintable(QStringLiteral("numeral %1 at %2,%3").arg(n).arg(numeral.center().x()).arg(numeral.center().y())));
            // Medium digits of 0.17 R: roughly 0.12 R tall.
            QVERIFY(numeral.height() > 0.09 * R && numeral.height() < 0.15 * R);
        }
    }

    // 10:10:40, stepped: hands of the Part's lengths and colours, no tails.
    void hands()
    {
        const QPointF c(400, 400);
        const double D = 704;
        const Date date = utc("2024-06-21T10:10:40Z");
        const QImage image = render(QSize(800, 800), date, environment());
        // The directions come from the face itself, so this test covers the lengths and colours of
        // the hands along them and not the angles.
        const HandAngles a = MinimalistFace::handAngles(date, true, false);
        const QColor text(68, 68, 68), minute(99, 99, 99), accent(255, 94, 94);
        for (double r : {0.06, 0.2})
            QVERIFY(test::colorNear(test::qColorAt(image, polar(c, a.hour, r * D)), text, 4));
        // With the samples above, this puts the hour hand's end between 0.2 D and 0.25 D.
        QVERIFY(!test::colorNear(test::qColorAt(image, polar(c, a.hour, 0.25 * D)), text, 30));
        // (Beyond 0.3 D the minute hand crosses the numeral 2.)
        for (double r : {0.1, 0.3})
            QVERIFY2(test::colorNear(test::qColorAt(image, polar(c, a.minute, r * D)), minute, 4),
                     qPrintable(test::qColorAt(image, polar(c, a.minute, r * D)).name()));
        QVERIFY(!test::colorNear(test::qColorAt(image, polar(c, a.minute, 0.39 * D)), minute, 20));
        // At 40 seconds the hand points at the 8, whose centre is at 0.35 D; the samples fall on
        // either side of that numeral.
        for (double r : {0.06, 0.2, 0.39})
            QVERIFY(test::colorNear(test::qColorAt(image, polar(c, a.second, r * D)), accent, 4));
        // No tail behind the centre; the cap is the text colour.
        QVERIFY(!test::colorNear(test::qColorAt(image, polar(c, a.second, -0.04 * D)), accent, 60));
        // Down and to the right, about 10 pixels from the centre, is a direction in which no hand
        // points at 10:10:40.
        QVERIFY(test::colorNear(test::qColorAt(image, c + QPointF(0.01 * D, 0.01 * D)), text, 4));
    }

    // The dial is raised by a dark shadow below right and a light one above
    // left; a light palette has the softer dark and the stronger light.
    void raisedShadows()
    {
        const QSize size(800, 800);
        const QPointF c(400, 400);
        const double R = 352;
        const Date date = utc("2024-06-21T10:10:40Z");
        // A mid grey host shows both shadows, as one has room to darken it and the other to
        // lighten it. render() would lay the palette's background instead.
        const Color grey = Color::white(0.5);
        const QImage lit = test::renderFace(MinimalistFace(), size, date, environment(), grey);
        const QImage dark =
            test::renderFace(MinimalistFace(), size, date, environment(std::nullopt, MinimalistFace::webPalettes()[1]), grey);
        // The points lie on the diagonal at 1.02 R, about 7 pixels outside the dial's edge.
        const QPointF belowRight = c + QPointF(1.02 * R, 1.02 * R) / std::sqrt(2.0);
        const QPointF aboveLeft = c - QPointF(1.02 * R, 1.02 * R) / std::sqrt(2.0);
        const int litBelow = luminance(test::qColorAt(lit, belowRight));
        const int litAbove = luminance(test::qColorAt(lit, aboveLeft));
        const int darkBelow = luminance(test::qColorAt(dark, belowRight));
        const int darkAbove = luminance(test::qColorAt(dark, aboveLeft));
        QVERIFY2(litAbove > 128 + 60 && litBelow < litAbove,
                 qPrintable(QStringLiteral("light palette: above %1, below %2").arg(litAbove).arg(litBelow)));
        QVERIFY2(darkBelow < 128 - 20 && darkBelow < litBelow - 10,
                 qPrintable(QStringLiteral("dark palette below %1, light %2").arg(darkBelow).arg(litBelow)));
        QVERIFY2(darkAbove < litAbove - 50,
                 qPrintable(QStringLiteral("dark palette above %1, light %2").arg(darkAbove).arg(litAbove)));
        // Far from the dial the page is untouched.
        QVERIFY(test::colorNear(test::qColorAt(lit, QPointF(3, 3)), grey.toQColor(), 1));
    }

    // Inside the rim the inset ring shades the upper left, where the dark line
    // offset down-right comes inside the dial, and lightens the lower right.
    void insetRing()
    {
        const QPointF c(400, 400);
        const double R = 352;
        const QImage image = render(QSize(800, 800), utc("2024-06-21T12:00:00Z"), environment(u"simple"_s));
        // At 0.955 R the sample is between the outer ends of the ticks, at 0.9 R, and the rim.
        const int lowerRight = luminance(test::qColorAt(image, c + QPointF(0.955 * R, 0.955 * R) / std::sqrt(2.0)));
        const int upperLeft = luminance(test::qColorAt(image, c - QPointF(0.955 * R, 0.955 * R) / std::sqrt(2.0)));
        // Half of R from the centre at the lower left: the simple dial has no numerals there, and
        // at noon the hands point up.
        const int middle = luminance(test::qColorAt(image, c + QPointF(-0.4 * R, 0.3 * R)));
        QVERIFY2(upperLeft < middle - 4 && lowerRight > middle + 4,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(lowerRight).arg(middle).arg(upperLeft)));
    }

    // The face paints no canvas background of its own, on any canvas shape; the
    // dial follows the shorter side and stays centred.
    void noBackgroundAndCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1200, 600);
        QTest::newRow("tall") << QSize(500, 900);
    }
    void noBackgroundAndCentred()
    {
        QFETCH(QSize, size);
        // No host colour is passed, so any background painted by the face would show as alpha in
        // the corners.
        const QImage image = test::renderFace(MinimalistFace(), size, utc("2024-06-21T12:00:00Z"),
                                              environment(u"simple"_s));
        for (const QPointF p : {QPointF(1, 1), QPointF(size.width() - 2, size.height() - 2)})
            QCOMPARE(test::qColorAt(image, p).alpha(), 0);
        const QPointF c(size.width() / 2.0, size.height() / 2.0);
        const double R = 0.44 * std::min(size.width(), size.height());
        const QColor text = light().text.toQColor();
        // The quarter ticks, full text colour, at 0.9 R less half their length.
        for (int q = 0; q < 4; ++q)
            QVERIFY2(test::colorNear(test::qColorAt(image, polar(c, q * pi / 2, 0.9 * R - 0.06 * R)), text, 4),
                     qPrintable(QStringLiteral("quarter %1").arg(q)));
    }

    void motionAndDeterminism()
    {
        const QSize size(400, 400);
        const Date d = utc("2024-06-21T10:10:40Z");
        FaceEnvironment env = environment();
        const QImage still = render(size, d, env);
        QCOMPARE(render(size, d, env), still);
        // Half a second later the stepped hands have not moved; a whole second later they must
        // have.
        QCOMPARE(render(size, d.addingTimeInterval(0.5), env), still);
        QVERIFY(render(size, d.addingTimeInterval(1), env) != still);
        env.reducedMotion = false;
        QVERIFY(render(size, d.addingTimeInterval(0.5), env) != render(size, d, env));
    }

    void ignoredEnvironment()
    {
        const QSize size(400, 300);
        const Date d = utc("2024-06-21T15:30:30Z");
        const FaceEnvironment base = environment(u"full"_s, MinimalistFace::webPalettes()[3]);
        const QImage reference = render(size, d, base);
        // Each copy differs from the base in one field, so no change can mask another. A new case
        // needs a larger count here as well as its own index.
        QList<FaceEnvironment> changed(7, base);
        changed[0].twelveHour = true;
        changed[1].language = u"ko"_s;
        changed[2].widgetCompact = true;
        changed[3].widgetRendering = true;
        changed[4].vibrant = true;
        changed[5].temperatureFahrenheit = true;
        changed[6].data = ScreenData::mock();
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(size, d, env), reference);
        // The zone is the one setting here that must matter: 15:30 UTC is 11:30 in New York in
        // June, which moves the hour hand.
        FaceEnvironment local = base;
        local.useUTC = false;
        QVERIFY(render(size, d, local) != reference);
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            // The inner scope ends the context before the image is read. The sizes go to the face
            // separately from the 4 by 4 image; NaN is among them because every ordered comparison
            // with it is false, so a test for "zero or less" alone would let it through.
            GraphicsContext context(tiny);
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(100, qQNaN())})
                MinimalistFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }
};

// The .moc include below is needed because a class with Q_OBJECT is defined in a source file, not
// in a header.
QTEST_MAIN(TestMinimalistFace)
#include "tst_MinimalistFace.moc"
