/*
 * Renders the Lumina face at fixed instants and checks pixels of the image against places and
 * colours worked out here. The rendering tests share one path: environment() gives the settings,
 * render() the image, and Layout the places to probe. Layout repeats the face's proportions, so a
 * change to them has to be made in both places. The time string is judged by its dark pixels
 * against a reference from timeText(), which works in light mode only. Rows with local times rely
 * on the time zone that initTestCase() sets for the whole run.
 */
#include "Faces/LuminaFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <climits>
#include <cmath>

using namespace horvex;

namespace {

using test::utc;

// Order matters: dark is entry 0 and light entry 1, as descriptorAndPalettes() pins down. Both
// helpers return a reference into the list, so the list has to outlive its use.
const FacePalette& dark() { return LuminaFace::webPalettes()[0]; }
const FacePalette& light() { return LuminaFace::webPalettes()[1]; }

FaceEnvironment environment(const FacePalette& palette = dark())
{
    FaceEnvironment env;
    env.useUTC = true;
    // Stops the blobs and steps the fill by whole seconds, so expected colours don't depend on
    // drift. Tests of motion clear the flag afterwards.
    env.reducedMotion = true;
    env.palette = palette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(LuminaFace(), size, date, env, Color::rgb255(255, 0, 255));
}

// Where the time and the capsule go on a canvas.
struct Layout {
    double F, C, B, G, T, Y, x0, y0;
    // All lengths are in pixels. For 1200x800, F = min(336, 240) = 240, C = 480, B = 22, G = 32
    // and T = 206.4, which gives Y = 269.8, x0 = 331.4 and y0 = 508.2.
    explicit Layout(QSize size)
    {
        const double w = size.width(), h = size.height();
        const bool landscape = w > h;
        F = landscape ? std::max(std::min(0.42 * h, 0.2 * w), 64.0) : std::max(std::min(0.3 * h, 0.3 * w), 64.0);
        // In landscape this comes to 0.4 * w, since 0.42 * w is larger. Otherwise the width is
        // held between 180 and 440, so a 170-pixel canvas gets a capsule wider than itself.
        C = std::min(landscape ? 0.4 * w : 440.0, std::max(0.42 * w, 180.0));
        B = std::clamp(0.05 * C, 14.0, 22.0);
        G = std::clamp(0.04 * h, 18.0, 40.0);
        T = 0.86 * F;
        Y = (h - (G + T + B)) / 2;
        // What is centred is the capsule plus a gap of 0.6 * B and a slot of 2 * B for the
        // seconds, so the capsule itself sits left of the middle.
        x0 = w / 2 - (C + 0.6 * B + 2 * B) / 2;
        y0 = Y + T + G;
    }
};

// Linear blend per channel: t = 0 gives a, t = 1 gives b. t isn't clamped and alpha isn't carried
// over.
Color mix(Color a, Color b, double t)
{
    return Color(a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t, a.blue + (b.blue - a.blue) * t);
}

const Color kFill1Dark = Color::rgb255(94, 231, 223);
const Color kFill2Dark = Color::rgb255(180, 144, 245);

// Font, digit spacing and gradient have to match the face, or timeMismatch() would count the
// difference as wrong pixels. Inside the test class the slot of the same name hides this function.
Text timeText(const QString& s, double F, bool lightMode)
{
    const QList<Color> c = lightMode
        ? QList<Color>{Color::rgb255(15, 23, 42), Color::rgb255(3, 105, 161), Color::rgb255(124, 58, 237)}
        : QList<Color>{Color::white(), Color::rgb255(94, 231, 223), Color::rgb255(180, 144, 245)};
    return Text(s)
        .font(Font::system(F, FontWeight::regular, FontDesign::serif).monospacedDigit())
        .foregroundStyle(Gradient(QList<Gradient::Stop>{{c[0], 0.2}, {c[1], 0.58}, {c[2], 1.0}}),
                         UnitPoint::topLeading(), UnitPoint::bottomTrailing());
}

// In light mode the type is dark on a pale ground: how far the dark pixels of
// the time's band are from those of a string drawn alone in the same type.
double timeMismatch(const QImage& image, QSize size, const QString& expected)
{
    const Layout L(size);
    const QImage reference = test::renderDrawing(size, [&](GraphicsContext& c) {
        c.draw(timeText(expected, L.F, true), PointF(size.width() / 2.0, L.Y + L.T / 2), UnitPoint::center());
    }, light().background);
    const QRect band(0, int(L.Y - 0.1 * L.F), size.width(), int(L.T + 0.2 * L.F));
    int differ = 0, ink = 0;
    for (int y = std::max(0, band.top()); y <= std::min(size.height() - 1, band.bottom()); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // Ink is anything below lightness 100. The violet end of the gradient, (124, 58, 237),
            // has lightness 147 and drops out of the reference for that reason.
            const bool a = image.pixelColor(x, y).lightness() < 100;
            const bool b = reference.pixelColor(x, y).lightness() < 100;
            // Missing and surplus pixels both count, but the divisor is the reference's ink alone,
            // so the result can exceed 1.
            differ += a != b;
            ink += b;
        }
    // A reference without ink gives 1.0, a full mismatch, so an empty drawing can't pass as a
    // match.
    return ink ? double(differ) / ink : 1.0;
}

} // namespace

class TestLuminaFace : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots. New York is four hours behind UTC in the May
    // rows and five in the January rows.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptorAndPalettes()
    {
        const FaceDescriptor& d = LuminaFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("lumina"));
        QCOMPARE(d.name, QStringLiteral("Lumina"));
        QCOMPARE(d.blurb, QStringLiteral("Gradient-glass type over drifting colour, with a frosted capsule filling "
                                         "across each minute."));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QCOMPARE(d.customPalettes, LuminaFace::webPalettes());
        const QList<FacePalette>& p = LuminaFace::webPalettes();
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[0], (FacePalette{"dark", "Dark", Color(92 / 255.0, 217 / 255.0, 1), Color(1, 1, 1),
                                    Color(11 / 255.0, 14 / 255.0, 26 / 255.0), Color(1, 1, 1, 0.1), false}));
        QCOMPARE(p[1], (FacePalette{"light", "Light", Color(3 / 255.0, 105 / 255.0, 161 / 255.0),
                                    Color(15 / 255.0, 23 / 255.0, 42 / 255.0),
                                    Color(232 / 255.0, 240 / 255.0, 250 / 255.0), Color(1, 1, 1, 0.6), true}));
    }

    void fillFraction_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<double>("expected");
        QTest::newRow("second 0") << "2024-05-01T10:20:00Z" << true << 0.0;
        QTest::newRow("second 0 and a half, smooth") << "2024-05-01T10:20:00.5Z" << true << 0.5 / 60;
        QTest::newRow("second 0 and a half, stepped") << "2024-05-01T10:20:00.5Z" << false << 0.0;
        QTest::newRow("30.25 smooth") << "2024-05-01T10:20:30.25Z" << true << 30.25 / 60;
        QTest::newRow("30.25 stepped") << "2024-05-01T10:20:30.25Z" << false << 0.5;
        QTest::newRow("59.75 smooth") << "2024-05-01T10:20:59.75Z" << true << 59.75 / 60;
        // Counted from 1970 this instant is -1.75 s. Rounding toward zero would leave a fraction
        // of -0.75; rounding down to -2 leaves 0.25, hence 58.25 / 60.
        QTest::newRow("before 1970 the fraction still counts up") << "1969-12-31T23:59:58.25Z" << true << 58.25 / 60;
    }
    void fillFraction()
    {
        QFETCH(QString, instant);
        QFETCH(bool, smooth);
        QFETCH(double, expected);
        const double p = LuminaFace::fillFraction(utc(instant.toLatin1().constData()), true, smooth);
        QVERIFY2(std::abs(p - expected) < 1e-6, qPrintable(QString::number(p, 'g', 12)));
    }

    // The progress fill shows the whole capsule's gradient, uncovered from the left.
    void capsuleFills_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1200x800") << QSize(1200, 800);
        QTest::newRow("portrait 300x600") << QSize(300, 600);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void capsuleFills()
    {
        QFETCH(QSize, size);
        const Layout L(size);
        const FaceEnvironment env = environment();
        const double yMid = L.y0 + L.B / 2;
        const auto at = [&](const QImage& image, double fraction) {
            return test::qColorAt(image, QPointF(L.x0 + fraction * L.C, yMid));
        };
        // The colour depends on the place along the whole capsule. At 0.25 red is 94 + 86 * 0.25 =
        // 115.5; a gradient squeezed into the half filled at :30 would show 137 there, far outside
        // the tolerance of 6.
        const auto fillColour = [&](double fraction) { return mix(kFill1Dark, kFill2Dark, fraction).toQColor(); };
        const QImage half = render(size, utc("2024-05-01T10:20:30Z"), env);
        QVERIFY2(test::colorNear(at(half, 0.25), fillColour(0.25), 6), qPrintable(at(half, 0.25).name()));
        QVERIFY(test::colorNear(at(half, 0.45), fillColour(0.45), 6));
        // At :30 the fill ends at 0.5, so 0.6 must be clearly another colour. At :45 below, the
        // edge is at 0.75: 0.6 is covered and 0.85 isn't.
        QVERIFY(!test::colorNear(at(half, 0.6), fillColour(0.6), 40));
        const QImage later = render(size, utc("2024-05-01T10:20:45Z"), env);
        QVERIFY(test::colorNear(at(later, 0.6), fillColour(0.6), 6));
        QVERIFY(!test::colorNear(at(later, 0.85), fillColour(0.85), 40));
        // Second 0: no fill at all; second 1: at least a half-capsule cap.
        const QImage empty = render(size, utc("2024-05-01T10:21:00Z"), env);
        const QImage one = render(size, utc("2024-05-01T10:21:01Z"), env);
        // The probe is 0.3 * B into the capsule. On 300x600 that is 4.2 pixels, while one second
        // of a 180-pixel capsule is 3, so the fill's minimum width is what covers it.
        const QPointF cap(L.x0 + 0.3 * L.B, yMid);
        QVERIFY(!test::colorNear(test::qColorAt(empty, cap), fillColour(0.3 * L.B / L.C), 40));
        QVERIFY(test::colorNear(test::qColorAt(one, cap), fillColour(0.3 * L.B / L.C), 12));
        // Ties Layout itself to fixed numbers for one portrait size: 0.3 * 300 = 90, a width
        // raised from 126 to 180, a height raised from 9 to 14, and 0.04 * 600 = 24.
        if (size == QSize(300, 600)) {
            QCOMPARE(L.F, 90.0);
            QCOMPARE(L.C, 180.0);
            QCOMPARE(L.B, 14.0);
            QCOMPARE(L.G, 24.0);
        }
    }

    // The seconds beside the capsule always have two digits.
    void secondsLabel()
    {
        const QSize size(1200, 800);
        const Layout L(size);
        const FaceEnvironment env = environment(light());
        const PointF centre(L.x0 + L.C + 1.6 * L.B, L.y0 + L.B / 2);
        const double fontSize = std::max(1.3 * L.B, 16.0);
        // Width from the first to the last inked column, both included, or 0 without ink. The scan
        // starts 2 pixels past the capsule to leave its end out. The limit of 170 is higher than
        // the time's because the label is text at 0.55 opacity over a pale ground.
        const auto inkWidth = [&](const QImage& image) {
            int left = INT_MAX, right = -1;
            for (int y = int(centre.y() - fontSize); y <= int(centre.y() + fontSize); ++y)
                for (int x = int(L.x0 + L.C + 2); x < size.width(); ++x)
                    if (image.pixelColor(x, y).lightness() < 170) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            return right < 0 ? 0 : right - left + 1;
        };
        const int seven = inkWidth(render(size, utc("2024-05-01T10:20:07Z"), env));
        const int seventeen = inkWidth(render(size, utc("2024-05-01T10:20:17Z"), env));
        // With fontSize = 28.6 the label must be wider than 25.7 pixels, more than a lone 7 takes.
        // The next check leaves 10 pixels for the different shapes of 0 and 1.
        QVERIFY2(seven > 0.9 * fontSize, qPrintable(QString::number(seven)));
        QVERIFY(std::abs(seven - seventeen) <= 0.35 * fontSize);
    }

    // The time reads the clock given, in 12- or 24-hour form.
    void timeText_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("wrong");
        QTest::newRow("13:05 UTC, 24h") << "2024-05-01T13:05:07Z" << true << false << "13:05" << "1:05";
        // The twelve-hour form has no leading zero; the last row shows that the 24-hour form keeps
        // it, as in 00:42.
        QTest::newRow("13:05 UTC, 12h") << "2024-05-01T13:05:07Z" << true << true << "1:05" << "13:05";
        QTest::newRow("local EDT 24h") << "2024-05-01T17:05:07Z" << false << false << "13:05" << "17:05";
        // 05:42 UTC is 00:42 in New York in winter, which a twelve-hour clock writes as 12:42.
        QTest::newRow("local EST 12h midnight") << "2024-01-15T05:42:00Z" << false << true << "12:42" << "00:42";
        QTest::newRow("UTC midnight 24h") << "2024-01-15T00:42:00Z" << true << false << "00:42" << "12:42";
    }
    void timeText()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QString, expected);
        QFETCH(QString, wrong);
        // The light palette is required, because timeMismatch() counts dark pixels and draws its
        // reference in light-mode colours.
        FaceEnvironment env = environment(light());
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        const QSize size(1200, 800);
        const QImage image = render(size, utc(instant.toLatin1().constData()), env);
        const double right = timeMismatch(image, size, expected);
        QVERIFY2(right < 0.1, qPrintable(QString::number(right)));
        // The wrong string has to miss clearly; a measure that found every string similar would
        // pass the check above.
        QVERIFY(timeMismatch(image, size, wrong) > 0.3);
    }

    // Mode follows the palette id only: "light" is light, everything else dark,
    // each over its own palette's background.
    void modes_data()
    {
        QTest::addColumn<QString>("paletteID");
        QTest::addColumn<double>("blobOpacity");
        QTest::newRow("dark") << "dark" << 0.55;
        QTest::newRow("light") << "light" << 0.34;
        QTest::newRow("global bio draws dark") << "bio" << 0.55;
        QTest::newRow("global paper (a light palette) draws dark") << "paper" << 0.55;
    }
    void modes()
    {
        QFETCH(QString, paletteID);
        QFETCH(double, blobOpacity);
        // The face's own two ids are looked up in its list, other ids in the default one.
        // Comparing the id afterwards makes sure the row tests the palette it names.
        const FacePalette palette = paletteID == "dark" || paletteID == "light"
            ? FacePalette::by(paletteID, LuminaFace::webPalettes())
            : FacePalette::by(paletteID);
        QCOMPARE(palette.id, paletteID);
        const QSize size(1200, 800);
        const QImage image = render(size, utc("2024-05-01T10:20:30Z"), environment(palette));
        // Far from every blob the canvas is the palette's background.
        QVERIFY(test::colorNear(image.pixelColor(1199, 0), palette.background.toQColor(), 2));
        // The middle of the first blob: near its inner colour at the mode's
        // opacity (the blur mixes in a little of the gradient around it).
        const Color inner = Color::rgb255(94, 231, 223);
        const Color b = palette.background;
        const Color expected(inner.red * blobOpacity + b.red * (1 - blobOpacity),
                             inner.green * blobOpacity + b.green * (1 - blobOpacity),
                             inner.blue * blobOpacity + b.blue * (1 - blobOpacity));
        const QColor seen = image.pixelColor(int(0.14 * 1200), int(0.10 * 800));
        QVERIFY2(test::colorNear(seen, expected.toQColor(), 20), qPrintable(seen.name() + " " + expected.toQColor().name()));
        // The seconds label: the palette's text at 0.55 over what lies beneath.
        const Layout L(size);
        const QRect label = QRectF(L.x0 + L.C + 0.6 * L.B, L.y0 - 0.5 * L.B, 2 * L.B, 2 * L.B).toRect();
        // Read B pixels above the label's corner, outside the label, so its digits can't colour
        // the sample.
        const Color under = Color::fromQColor(image.pixelColor(label.topLeft() - QPoint(0, int(L.B))));
        const Color t = palette.text;
        const QColor want = Color(0.55 * t.red + 0.45 * under.red, 0.55 * t.green + 0.45 * under.green,
                                  0.55 * t.blue + 0.45 * under.blue).toQColor();
        // One matching pixel is enough: glyph edges are thinned by antialiasing, and the full 0.55
        // shows in the core of a stroke.
        bool found = false;
        for (int y = label.top(); y <= label.bottom() && !found; ++y)
            for (int x = label.left(); x <= label.right() && !found; ++x)
                found = test::colorNear(image.pixelColor(x, y), want, 8);
        QVERIFY2(found, qPrintable(want.name()));
    }

    // Blobs stand still with reduced motion and drift otherwise.
    void blobsDrift()
    {
        const QSize size(1200, 800);
        FaceEnvironment env = environment();
        // The probe is well above the time, whose box starts at y = 269.8, so a change here comes
        // from the background and not from the clock.
        const QPoint probe(900, 150);
        const QColor a = render(size, utc("2024-05-01T10:20:30Z"), env).pixelColor(probe);
        QCOMPARE(render(size, utc("2024-05-01T10:20:37.5Z"), env).pixelColor(probe), a);
        env.reducedMotion = false;
        const QColor b = render(size, utc("2024-05-01T10:20:30Z"), env).pixelColor(probe);
        const QColor c = render(size, utc("2024-05-01T10:20:36Z"), env).pixelColor(probe);
        QVERIFY(!test::colorNear(b, c, 2));
        // With motion the capsule fills smoothly within the second.
        const Layout L(size);
        // The probe is 244 - 2 = 242 pixels into the 480-pixel capsule. Filling by whole seconds
        // would stop at 240, while the smooth fill at 30.6 s reaches 244.8, so the gradient colour
        // here shows smooth filling.
        const QPointF edge(L.x0 + (30.5 / 60) * L.C - 2, L.y0 + L.B / 2);
        const QImage smooth = render(size, utc("2024-05-01T10:20:30.6Z"), env);
        QVERIFY(test::colorNear(test::qColorAt(smooth, edge), mix(kFill1Dark, kFill2Dark, (edge.x() - L.x0) / L.C).toQColor(), 8));
    }

    void extremeCanvases_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
        QTest::newRow("1x1") << QSize(1, 1);
        // The capsule keeps its 180-pixel minimum and starts at x0 = -23.2, yet its quarter point
        // is on the canvas at x = 21.8.
        QTest::newRow("small widget") << QSize(170, 170);
    }
    void extremeCanvases()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T10:20:30Z"), environment());
        if (size.width() < 10)
            return;
        // The fill at a quarter of the capsule shows its gradient colour when the capsule is on the canvas.
        const Layout L(size);
        const QPointF p(L.x0 + 0.25 * L.C, L.y0 + L.B / 2);
        if (QRectF(image.rect()).contains(p))
            QVERIFY(test::colorNear(test::qColorAt(image, p), mix(kFill1Dark, kFill2Dark, 0.25).toQColor(), 6));
        QVERIFY(!test::colorNear(image.pixelColor(0, 0), QColor(255, 0, 255), 10));
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            GraphicsContext context(tiny);
            // Zero, negative, infinite and NaN sizes must leave the image untouched. The enclosing
            // block ends the context's life before the pixel is read.
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(0, 100), QSizeF(-5, 10), QSizeF(qInf(), 100),
                                   QSizeF(100, qQNaN())})
                LuminaFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }

    void deterministic()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const Date d = utc("2024-05-01T10:20:30.4Z");
        // This picture is thrown away. Motion is on for the two compared ones, so drift and smooth
        // fill must follow from the date passed in and not from the wall clock.
        render(QSize(1200, 800), d, env);  // warm the glyph cache
        const QImage a = render(QSize(1200, 800), d, env);
        QCOMPARE(render(QSize(1200, 800), d, env), a);
    }
};

// Supplies main(). The Q_OBJECT class is declared in a .cpp, so its moc output is included after
// it; without that the meta-object code would be missing at link time.
QTEST_MAIN(TestLuminaFace)
#include "tst_LuminaFace.moc"
