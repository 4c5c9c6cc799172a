/*
 * Renders the Maya clock face to images and reads the numerals back from the pixels as text such
 * as "shell / 3 dots 2 bars", upper place first. landscape() and portrait() work out independently
 * where the hour, minute and second numerals should stand, and numerals() probes those spots for
 * ink. The probe offsets and layout factors repeat the geometry that the face draws with, so a
 * change of proportions there has to be matched in these helpers. Captions are recognised by
 * colour alone, through amberNear().
 */
#include "Faces/MayaFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

using namespace horvex;

namespace {

using test::utc;

// UTC keeps the expected numerals independent of the machine's zone; tests of local time switch it
// off themselves.
FaceEnvironment environment(const FacePalette& palette = FacePalette::instrumentPanel())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = palette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(MayaFace(), size, date, env, Color::rgb255(255, 0, 255));
}

// The three channel differences are summed and must stay below 60, so faint antialiased edges do
// not count. Against white ink, a grey of 240 differs by 45 and passes, while a grey of 230
// differs by 75 and fails.
bool isInk(const QImage& image, QPointF p, QColor ink)
{
    const QColor c = test::qColorAt(image, p);
    return std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) + std::abs(c.blue() - ink.blue()) < 60;
}

// Runs of ink along a line of probes.
int runs(const QImage& image, QPointF from, QPointF to, QColor ink)
{
    // Rounding the length up keeps neighbouring probes at most one pixel apart, so the gaps
    // between dots or bars are not stepped over.
    const int steps = int(std::ceil(QLineF(from, to).length()));
    int count = 0;
    bool inside = false;
    for (int i = 0; i <= steps; ++i) {
        const QPointF p = from + (to - from) * (double(i) / steps);
        const bool now = isInk(image, p, ink);
        // Counting just the change from blank to ink makes a dot many pixels wide count once. Two
        // dots without a blank probe between them would merge into one.
        if (now && !inside)
            ++count;
        inside = now;
    }
    return count;
}

// What one place of a numeral shows, read from the pixels: "shell", or dots and
// bars ("3 dots 2 bars").
QString place(const QImage& image, double x, double top, double S, QColor ink, bool lower)
{
    // Half the height of a shell, which spans 0.3 S from the top of its place.
    const double cy = top + 0.15 * S;
    // A shell: ink on its two tips and its top and bottom, none where a dot
    // row's middle or outer dots would be.
    const auto inkNear = [&](QPointF p) {
        // The outline is thin, so its tips and extremes may land a pixel away from the computed
        // spot; a 3 by 3 block allows for that.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (isInk(image, p + QPointF(dx, dy), ink))
                    return true;
        return false;
    };
    // Height of the dot row's centre line, which also passes through the upper half of a shell.
    // The shell test therefore comes before the counting: its outline would otherwise be counted
    // as dots.
    const double dotRow = top + 0.075 * S;
    if (inkNear({x - 0.31 * S, cy}) && inkNear({x + 0.31 * S, cy}) && inkNear({x, top}) && inkNear({x, top + 0.3 * S})
        && !isInk(image, {x, dotRow}, ink) && !isInk(image, {x - 0.27 * S, dotRow}, ink)
        && !isInk(image, {x + 0.27 * S, dotRow}, ink))
        return QStringLiteral("shell");
    // One sweep of width S, centred on the numeral, crosses the whole dot row.
    const int dots = runs(image, {x - 0.5 * S, top + 0.075 * S}, {x + 0.5 * S, top + 0.075 * S}, ink);
    // The sweep starts between the dots and the first bar at 0.25 S, and ends below the third bar,
    // whose lower edge is at about 0.78 S. It runs off centre, 0.25 S to the right. In the upper
    // place it would reach into the lower one, which begins 0.38 S further down, so bars are not
    // counted there.
    const int bars = lower ? runs(image, {x + 0.25 * S, top + 0.2 * S}, {x + 0.25 * S, top + 0.9 * S}, ink) : 0;
    return QStringLiteral("%1 dots %2 bars").arg(dots).arg(bars);
}

// Takes the same centre x and top y as MayaFace::drawNumeral, so a drawing and its reading share
// their coordinates. The upper place counts twenties, the lower one the remainder.
QString numeral(const QImage& image, double x, double y, double S, QColor ink)
{
    return place(image, x, y, S, ink, false) + QStringLiteral(" / ") + place(image, x, y + 0.38 * S, S, ink, true);
}

// S is the unit that the numeral's dimensions are multiples of; it is neither its full width nor
// its full height, which is taken as 1.18 S.
struct Layout {
    double S;
    QList<QPointF> tops;  // (centre x, top y) of hour, minute and second
};

// For 1200 by 600, S is the smaller of 240 and 420, so 240, and the numerals are centred at x =
// 200, 600 and 1000.
Layout landscape(QSize size, bool compact)
{
    const double w = size.width(), h = size.height();
    const double S = std::min(0.2 * w, 0.7 * h);
    // Captions add 0.2 S below the numerals, so centring the whole group lifts it by half of that.
    // At 1200 by 600 the top is 158.4 when compact and 134.4 with captions.
    const double y = (h - 1.18 * S) / 2 - (compact ? 0 : 0.1 * S);
    return {S, {{w / 6, y}, {w / 2, y}, {5 * w / 6, y}}};
}

// Stacks the numerals with a gap G between them. For 400 by 1000, S is the smaller of 190 and 136,
// so 136; the stack is 584.8 high and the tops fall at 207.6, 419.76 and 631.92. Captions stand
// beside the numerals here, so compact mode does not move anything.
Layout portrait(QSize size)
{
    const double w = size.width(), h = size.height();
    const double S = std::min(0.19 * h, 0.34 * w);
    const double N = 1.18 * S, G = 0.38 * S;
    const double y0 = (h - (2 * G + 3 * N)) / 2;
    return {S, {{w / 2, y0}, {w / 2, y0 + N + G}, {w / 2, y0 + 2 * (N + G)}}};
}

// The result keeps the order of layout.tops: hour, minute, second.
QStringList numerals(const QImage& image, const Layout& layout, QColor ink)
{
    QStringList out;
    for (const QPointF& t : layout.tops)
        out << numeral(image, t.x(), t.y(), layout.S, ink);
    return out;
}

const QColor kAmber = Color(0.91, 0.63, 0.23).toQColor();

// One matching pixel is enough. The area is clipped to the image, so a caption box may hang over
// the edge, and a box wholly outside gives false.
bool amberNear(const QImage& image, const QRect& area)
{
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            // The full amber of 0.91, 0.63, 0.23 has a hue of about 35, in the middle of the
            // accepted range. Greys, black and white have hue -1 in Qt and drop out.
            const QColor c = image.pixelColor(x, y);
            // Amber at 0.78 over any of the backgrounds (deepened on Paper to read)
            // keeps its orange hue, clearly saturated and well above black.
            if (c.hsvHue() >= 20 && c.hsvHue() <= 45 && c.hsvSaturation() > 90 && c.value() > 100)
                return true;
        }
    return false;
}

} // namespace

class TestMayaFace : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. The rows of showsTheTime with useUTC off depend on this zone.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = MayaFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("maya"));
        QCOMPARE(d.name, QStringLiteral("Maya"));
        QCOMPARE(d.blurb, QStringLiteral("Hours, minutes, and seconds in Maya base-twenty shell, bar, and dot numerals."));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        // The list comparison fixes the order of the palettes as well as their ids.
        QCOMPARE(palettes, (QStringList{"instrument-panel", "brass", "paper"}));
    }

    // Single values drawn on their own, read back from the pixels.
    void numeralShapes_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << "shell / shell";
        QTest::newRow("1") << 1 << "shell / 1 dots 0 bars";
        QTest::newRow("4") << 4 << "shell / 4 dots 0 bars";
        QTest::newRow("5: a bar, no dots") << 5 << "shell / 0 dots 1 bars";
        QTest::newRow("10") << 10 << "shell / 0 dots 2 bars";
        QTest::newRow("15") << 15 << "shell / 0 dots 3 bars";
        QTest::newRow("13") << 13 << "shell / 3 dots 2 bars";
        QTest::newRow("19") << 19 << "shell / 4 dots 3 bars";
        QTest::newRow("20") << 20 << "1 dots 0 bars / shell";
        QTest::newRow("40") << 40 << "2 dots 0 bars / shell";
        // 47 is 2 times 20 plus 7, and 7 is one bar of five plus two dots.
        QTest::newRow("47") << 47 << "2 dots 0 bars / 2 dots 1 bars";
        QTest::newRow("59") << 59 << "2 dots 0 bars / 4 dots 3 bars";
        // A value below zero is expected to look exactly like zero.
        QTest::newRow("negative: lower place zero") << -3 << "shell / shell";
    }
    void numeralShapes()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        // The lowest probe falls at 40 + 76 + 180 = 296, just inside the 300 pixel image; a larger
        // S needs a larger image.
        const double S = 200;
        const QImage image = test::renderDrawing(QSize(300, 300), [&](GraphicsContext& c) {
            MayaFace::drawNumeral(c, value, 150, 40, S, Color::white());
        }, Color::black());
        QCOMPARE(numeral(image, 150, 40, S, Qt::white), expected);
    }

    // A bar starts 0.25 S below its place's top even when the dot row is empty.
    void firstBarLeavesTheDotRowEmpty()
    {
        const double S = 200, top = 40;
        const QImage image = test::renderDrawing(QSize(300, 300), [&](GraphicsContext& c) {
            MayaFace::drawNumeral(c, 10, 150, top, S, Color::white());
        }, Color::black());
        // The lower place starts at 116, so the first bar should cover 166 to 192. The probes at
        // 156 and 196 must be blank, those at 168 and 190 inked.
        const double yL = top + 0.38 * S;
        QVERIFY(!isInk(image, {150, yL + 0.2 * S}, Qt::white));
        QVERIFY(isInk(image, {150, yL + 0.26 * S}, Qt::white));
        QVERIFY(isInk(image, {150, yL + 0.37 * S}, Qt::white));
        QVERIFY(!isInk(image, {150, yL + 0.40 * S}, Qt::white));            // gap of 0.55 b
        // A bar is 0.13 S, or 26 pixels, and the next starts 1.55 times that further down, at
        // 206.3; this probes 10 pixels into it.
        QVERIFY(isInk(image, {150, yL + 0.25 * S + 1.55 * 0.13 * S + 0.05 * S}, Qt::white));  // second bar
        // Bars are 0.78 S wide, centred.
        QVERIFY(isInk(image, {150 - 0.37 * S, yL + 0.315 * S}, Qt::white));
        // Half of the width is 78 pixels, so the probes at 74 and 82 to the left of the centre
        // bracket the bar's end.
        QVERIFY(!isInk(image, {150 - 0.41 * S, yL + 0.315 * S}, Qt::white));
    }

    // The three numerals show the time given, always in 24-hour form.
    void showsTheTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("midnight UTC: six shells")
            << "2024-05-01T00:00:00Z" << true << false
            << QStringList{"shell / shell", "shell / shell", "shell / shell"};
        // The hour stays 13, two bars and three dots, although the twelve-hour setting is on.
        QTest::newRow("13:00 UTC, twelve-hour set")
            << "2024-05-01T13:00:00Z" << true << true
            << QStringList{"shell / 3 dots 2 bars", "shell / shell", "shell / shell"};
        // 23 is 20 + 3, 59 is 40 + 19 and 58 is 40 + 18, so both places are filled in the three
        // numerals.
        QTest::newRow("23:59:58 UTC")
            << "2024-05-01T23:59:58Z" << true << false
            << QStringList{"1 dots 0 bars / 3 dots 0 bars", "2 dots 0 bars / 4 dots 3 bars",
                           "2 dots 0 bars / 3 dots 3 bars"};
        // New York is four hours behind UTC in May and five in January; together the two local
        // rows would expose a fixed offset.
        QTest::newRow("local New York: 17:20:05Z is 13:20:05")
            << "2024-05-01T17:20:05Z" << false << false
            << QStringList{"shell / 3 dots 2 bars", "1 dots 0 bars / shell", "shell / 0 dots 1 bars"};
        QTest::newRow("local winter: 06:07:40Z is 01:07:40")
            << "2024-01-15T06:07:40Z" << false << true
            << QStringList{"shell / 1 dots 0 bars", "shell / 2 dots 1 bars", "2 dots 0 bars / shell"};
    }
    void showsTheTime()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QStringList, expected);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        const Date date = utc(instant.toLatin1().constData());
        const QColor ink = env.palette.accent.toQColor();
        // The same instant is read in both arrangements, side by side and stacked.
        const QSize wide(1200, 600), tall(400, 1000);
        QCOMPARE(numerals(render(wide, date, env), landscape(wide, false), ink), expected);
        QCOMPARE(numerals(render(tall, date, env), portrait(tall), ink), expected);
    }

    // Palettes colour numerals and background; vibrant rendering is white on black.
    void colours_data()
    {
        QTest::addColumn<QString>("paletteID");
        QTest::addColumn<bool>("vibrant");
        // The rows come from the descriptor, so a palette added there is tested without a change
        // here.
        for (const FacePalette& p : MayaFace::descriptor().customPalettes) {
            QTest::newRow(qPrintable(p.id)) << p.id << false;
            QTest::newRow(qPrintable(p.id + " vibrant")) << p.id << true;
        }
    }
    void colours()
    {
        QFETCH(QString, paletteID);
        QFETCH(bool, vibrant);
        FaceEnvironment env = environment(FacePalette::by(paletteID, MayaFace::descriptor().customPalettes));
        env.vibrant = vibrant;
        const QSize size(1200, 600);
        const QImage image = render(size, utc("2024-05-01T13:00:00Z"), env);
        // Vibrant mode is expected to override the palette entirely, which is why both colours are
        // replaced.
        const QColor background = vibrant ? QColor(Qt::black) : env.palette.background.toQColor();
        const QColor ink = vibrant ? QColor(Qt::white) : env.palette.accent.toQColor();
        // The pixel lies in the corner, clear of numerals and captions.
        QVERIFY(test::colorNear(image.pixelColor(5, 5), background, 1));
        QCOMPARE(numerals(image, landscape(size, false), ink),
                 (QStringList{"shell / 3 dots 2 bars", "shell / shell", "shell / shell"}));
        // The captions stay amber whatever the palette or mode.
        const Layout L = landscape(size, false);
        // The caption's centre is 0.2 S below the numeral's foot: 134.4 + 1.38 times 240 gives
        // 465.6.
        const double captionY = L.tops[0].y() + 1.18 * L.S + 0.2 * L.S;
        QVERIFY(amberNear(image, QRectF(L.tops[0].x() - 0.4 * L.S, captionY - 0.12 * L.S, 0.8 * L.S, 0.24 * L.S)
                                     .toRect()));
    }

    // Captions sit under each numeral (wide) or to its right (tall); a compact
    // widget has none and, when wide, centres the numerals.
    void captionsAndCompact_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::newRow("wide") << QSize(1200, 600) << false;
        QTest::newRow("wide compact") << QSize(1200, 600) << true;
        QTest::newRow("medium widget compact") << QSize(364, 170) << true;
        // Slightly taller than wide, so this row uses the stacked arrangement.
        QTest::newRow("large widget") << QSize(364, 382) << false;
        QTest::newRow("tall") << QSize(400, 1000) << false;
        QTest::newRow("tall compact") << QSize(400, 1000) << true;
    }
    void captionsAndCompact()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        const QImage image = render(size, utc("2024-05-01T13:20:05Z"), env);
        const bool wide = size.width() > size.height();
        const Layout L = wide ? landscape(size, compact) : portrait(size);
        QCOMPARE(numerals(image, L, env.palette.accent.toQColor()),
                 (QStringList{"shell / 3 dots 2 bars", "1 dots 0 bars / shell", "shell / 0 dots 1 bars"}));
        for (int i = 0; i < 3; ++i) {
            const QPointF t = L.tops[i];
            // Beside a stacked numeral the caption is level with its middle, 0.59 S being half of
            // 1.18 S.
            const QPointF caption = wide ? QPointF(t.x(), t.y() + 1.38 * L.S)
                                         : QPointF(0.8 * size.width(), t.y() + 0.59 * L.S);
            const QRect area = QRectF(caption.x() - 0.3 * L.S, caption.y() - 0.1 * L.S, 0.6 * L.S, 0.2 * L.S).toRect();
            QCOMPARE(amberNear(image, area), !compact);
        }
        // Searching the whole image also proves that the numerals themselves do not pass for amber
        // in this palette.
        if (compact)
            QVERIFY(!amberNear(image, image.rect()));
        if (wide) {
            // The group (numerals, and captions when drawn) is centred vertically.
            const double N = 1.18 * L.S;
            const double expectedTop = (size.height() - N) / 2 - (compact ? 0 : 0.1 * L.S);
            QCOMPARE(L.tops[0].y(), expectedTop);
        }
    }

    void extremeCanvases_data()
    {
        QTest::addColumn<QSize>("size");
        // In the first two rows the short side limits S: 0.7 times 200 gives 140, and 0.34 times
        // 200 gives 68.
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("2x1") << QSize(2, 1);
    }
    void extremeCanvases()
    {
        QFETCH(QSize, size);
        const FaceEnvironment env = environment();
        const QImage image = render(size, utc("2024-05-01T13:20:05Z"), env);
        if (size.width() < 10)
            return;  // drawn without crashing or hanging is all a pixel shows
        const Layout L = size.width() > size.height() ? landscape(size, false) : portrait(size);
        QCOMPARE(numerals(image, L, env.palette.accent.toQColor()),
                 (QStringList{"shell / 3 dots 2 bars", "1 dots 0 bars / shell", "shell / 0 dots 1 bars"}));
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            // The inner block destroys the context before the image is read, so that painting has
            // ended by then.
            GraphicsContext context(tiny);
            // Zero, negative, infinite and NaN sides must be turned away before they reach the
            // layout arithmetic.
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(0, 100), QSizeF(-5, 10), QSizeF(qInf(), 100),
                                   QSizeF(100, qQNaN())})
                MayaFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }

    void deterministic()
    {
        const FaceEnvironment env = environment();
        const Date d = utc("2024-05-01T10:20:30.4Z");
        render(QSize(1200, 600), d, env);  // warm the glyph cache
        const QImage a = render(QSize(1200, 600), d, env);
        QCOMPARE(render(QSize(1200, 600), d, env), a);
        // The face shows whole seconds, so .4 and .9 of the same second must give identical
        // pixels.
        QCOMPARE(render(QSize(1200, 600), utc("2024-05-01T10:20:30.9Z"), env), a);
        // Guards against the equalities above passing merely because the image does not change at
        // all.
        QVERIFY(render(QSize(1200, 600), utc("2024-05-01T10:20:31Z"), env) != a);
    }
};

QTEST_MAIN(TestMayaFace)
#include "tst_MayaFace.moc"
