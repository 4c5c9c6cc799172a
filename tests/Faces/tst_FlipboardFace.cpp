/*
 * Tests a clock face drawn as a split-flap board by rendering it off screen at fixed UTC instants
 * and examining the pixels, and by calling its static helpers for digits, flip state and palettes
 * directly. The helpers at the top do the shared work: one builds the environment, one renders,
 * one recomputes where the six cells lie, and two reduce character ink to comparable masks. The
 * image tests pick an instant by how far it is into its second, since a flip runs for the first
 * 0.45 s and the board rests after that. Many expectations compare one render with another instead
 * of with stored pictures. The geometry helper repeats the face's proportions, so a change of
 * layout in the face has to be made here too.
 */
#include "Faces/FlipboardFace.h"
#include "Model/FaceRegistry.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;

// Returns a reference into the list, so palettes() has to hand out a list that outlives the call.
// The first entry is the default palette for most tests here.
const FacePalette& solari() { return FlipboardFace::palettes()[0]; }

// UTC is switched on here so that results do not depend on the time zone set in initTestCase;
// tests that want local time turn it off again.
FaceEnvironment environment(const FacePalette& palette = solari())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = palette;
    return env;
}

// A new face is constructed for each call, so two renders share no face object. The palette's own
// background is passed as the ground, which lets tests detect ink by comparing pixels with that
// colour.
QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(FlipboardFace(), size, date, env, env.palette.background);
}

// The expected cell layout in pixels: cell width and height, the top left corner of the first
// cell, and whether the pairs step downwards.
struct Board {
    double w, h, x0, y0;
    bool portrait;
    // Cells run from 0 to 5, two each for hours, minutes and seconds. Cell 3 is pair 1, column 1,
    // so it starts 2.58 + 1.12 = 3.70 widths right of x0. In portrait each pair also drops by 1.3
    // cell heights while keeping its shift to the right, which gives the descending diagonal.
    QRectF cell(int k) const
    {
        const int pair = k / 2, column = k % 2;
        return QRectF(x0 + 2.58 * w * pair + 1.12 * w * column, y0 + (portrait ? 1.3 * h * pair : 0), w, h);
    }
};

// Works out the layout the face should use for a canvas. For 1200x700, not compact, the height
// limits: w = 504 / 6.8, about 74.1, h about 107.5, x0 about 330.2 and y0 about 296.3. The
// portrait test comes first, so on a tall canvas the compact flag has no effect on the result.
Board boardFor(QSize size, bool compact)
{
    const double W = size.width(), H = size.height();
    Board b;
    // The comparison is strict: a canvas 400 wide turns portrait only above a height of 540, which
    // is why the tests use 400x541 as their edge case.
    b.portrait = H > 1.35 * W;
    if (b.portrait)
        b.w = std::min(0.82 * W, 0.78 * H) / 6.8;
    else if (compact)
        b.w = std::min(0.9 * W / 6.8, 0.86 * H / 1.45);
    else
        b.w = std::min(0.92 * W, 0.72 * H) / 6.8;
    b.h = 1.45 * b.w;
    // The last cell starts at 2 * 2.58 + 1.12 = 6.28 widths and is one width wide, so the six
    // cells span 7.28 widths. This is more than the 6.8 used for sizing, so the row takes about 7%
    // more than the fraction of the canvas named above.
    b.x0 = (W - 7.28 * b.w) / 2;
    // In portrait the three rows are centred together.
    b.y0 = (H - (b.portrait ? 3.6 * b.h : b.h)) / 2;
    return b;
}

// Which pixels of a rectangle carry the character colour (at least half way
// from the flap grey to it).
std::vector<bool> characterMask(const QImage& image, const QRect& rect, QColor character)
{
    // The mask is filled row by row, so two masks can be compared index by index only if they come
    // from rectangles of the same size.
    std::vector<bool> mask;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            mask.push_back(test::colorNear(image.pixelColor(x, y), character, 45));
    return mask;
}

// The share of pixels on which two masks disagree, over the pixels either marks.
double maskDifference(const std::vector<bool>& a, const std::vector<bool>& b)
{
    // Dividing by the marked pixels instead of by the whole area keeps the large empty flap from
    // hiding a difference. With 100 pixels marked in either mask and 8 of them in only one, the
    // result is 0.08. Both masks must have the same length.
    int differ = 0, any = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        differ += a[i] != b[i];
        any += a[i] || b[i];
    }
    // Two masks without any ink count as equal, which also avoids a division by zero.
    return any ? double(differ) / any : 0.0;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row, reading the columns with QFETCH by name and type.
class TestFlipboardFace : public QObject {
    Q_OBJECT
private slots:
    // The captions stand below the housing at every size: none of their ink on
    // its lower part (whose rows are each one even tone), and both lines drawn.
    void captionsBelowTheHousing_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("400x300") << QSize(400, 300);
        QTest::newRow("600x400") << QSize(600, 400);
        QTest::newRow("1200x800") << QSize(1200, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("portrait") << QSize(1080, 1920);
    }
    void captionsBelowTheHousing()
    {
        QFETCH(QSize, size);
        const FaceEnvironment env = environment();
        const QImage image = render(size, utc("2024-05-01T18:07:05Z"), env);
        const double W = size.width(), H = size.height();
        const bool portrait = H > 1.35 * W;
        // The same sizing as boardFor without the compact case, written out because this test also
        // needs the housing's pad J, 0.22 of a cell width.
        const double w = portrait ? std::min(0.82 * W, 0.78 * H) / 6.8 : std::min(0.92 * W, 0.72 * H) / 6.8;
        const double h = 1.45 * w, J = 0.22 * w;
        const double x0 = (W - 7.28 * w) / 2, y0 = (H - (portrait ? 3.6 * h : h)) / 2;
        // The housing's lower edge: the first row's bottom plus the pad, and in portrait the 2.6
        // cell heights down to the third row.
        const double bottom = y0 + h + J + (portrait ? 2.6 * h : 0);
        // Below the lowest cells, inside the housing and clear of its rounded corners.
        const int top = int(std::ceil(y0 + (portrait ? 3.6 * h : h) + 0.3 * J)), last = int(bottom) - 2;
        // Guards against an empty range, with which the loop below would pass without looking at a
        // pixel.
        QVERIFY(last > top);
        for (int y = top; y <= last; ++y) {
            // Each row is compared with its own left-hand pixel, so a tone that changes from row
            // to row is accepted while anything that varies along a row, such as lettering, is
            // caught.
            const QColor edge = image.pixelColor(int(x0 + 0.3 * w), y);
            for (int x = int(x0 + 0.3 * w); x < int(x0 + 7.28 * w - 0.3 * w); ++x)
                QVERIFY2(test::colorNear(image.pixelColor(x, y), edge, 3),
                         qPrintable(QStringLiteral("caption ink on the housing at %1,%2").arg(x).arg(y)));
        }
        // Both captions are drawn below it: two bands of ink rows.
        const QColor ground = env.palette.background.toQColor();
        // Counts the changes from a blank row to an inked one, so each caption line adds one
        // however many rows it covers. Two lines whose ink touched or overlapped vertically would
        // count as one and fail the test.
        int bands = 0;
        bool inBand = false;
        for (int y = int(bottom) + 2; y < size.height(); ++y) {
            bool ink = false;
            for (int x = 0; x < size.width() && !ink; ++x)
                ink = !test::colorNear(image.pixelColor(x, y), ground, 4);
            bands += ink && !inBand;
            inBand = ink;
        }
        QCOMPARE(bands, 2);
    }

    // Qt Test calls this once before the first test, wherever it stands in the class. The rows
    // named "local" rely on it: in May New York is four hours behind UTC, so 21:07:05Z reads
    // 17:07:05.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = FlipboardFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("flipboard"));
        QCOMPARE(d.name, QStringLiteral("Flipboard"));
        QCOMPARE(d.blurb, QStringLiteral("A split-flap Solari departure board reduced to one departure: now."));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QCOMPARE(d.customPalettes, FlipboardFace::palettes());
        QCOMPARE(FlipboardFace::flipDuration, 0.45);
        // Complete, but not offered in the registry.
        QVERIFY(!FaceRegistry::makeDisplayFace(QStringLiteral("flipboard")));
    }

    // The order matters as well as the values, because other tests pick palettes by index: 0 for
    // the default, 1 for the caption test, 2 for the light colours.
    void palettes()
    {
        const QList<FacePalette>& p = FlipboardFace::palettes();
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[0].id, QStringLiteral("solari"));
        QCOMPARE(p[0].accent.toQColor(), QColor(238, 232, 218));
        QCOMPARE(p[0].faint, Color::black().withOpacity(0.5));
        QCOMPARE(p[1].id, QStringLiteral("amber"));
        QCOMPARE(p[1].name, QStringLiteral("Amber"));
        QCOMPARE(p[1].background.toQColor(), QColor(10, 9, 7));
        QCOMPARE(p[2].id, QStringLiteral("ivory"));
        QCOMPARE(p[2].text.toQColor(), QColor(228, 222, 208));
        QCOMPARE(p[2].faint, Color::black().withOpacity(0.32));
        QVERIFY(p[2].isLight && !p[0].isLight && !p[1].isLight);
    }

    // Checks what is taken straight from the palette, the housing from its background and the
    // characters from its accent, and the shades that switch with isLight. The screw, for example,
    // is faint white on a dark board and faint black on a light one.
    void boardColours()
    {
        const auto dark = FlipboardFace::BoardColors::from(solari());
        QCOMPARE(dark.housing, solari().background);
        QCOMPARE(dark.housingLow, Color::white(0.375));
        QCOMPARE(dark.flapTop, Color::white(0.525));
        QCOMPARE(dark.flapBot, Color::white(0.4));
        QCOMPARE(dark.seam, Color::black().withOpacity(0.62));
        QCOMPARE(dark.characterShadow, Color::black().withOpacity(0.45));
        QCOMPARE(dark.screw, Color::white().withOpacity(0.16));
        QCOMPARE(dark.character, solari().accent);
        const auto light = FlipboardFace::BoardColors::from(FlipboardFace::palettes()[2]);
        QCOMPARE(light.flapTop, Color::white(0.52));
        QCOMPARE(light.flapBot, Color::white(0.44));
        QCOMPARE(light.flapHi, Color::white().withOpacity(0.18));
        QCOMPARE(light.rim, Color::white().withOpacity(0.14));
        QCOMPARE(light.screw, Color::black().withOpacity(0.16));
        QVERIFY(light.isLight);
    }

    // The result is always six characters, with a leading zero kept in twelve-hour mode too: hour
    // 21 gives 09. Hours 0 and 12 both give 12 there, while hour 0 stays 00 in 24-hour mode.
    void digits_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("digits");
        QTest::newRow("21:07:05") << "2024-05-01T21:07:05Z" << true << false << "210705";
        QTest::newRow("21:07:05 twelve") << "2024-05-01T21:07:05Z" << true << true << "090705";
        QTest::newRow("hour 0 twelve") << "2024-05-01T00:30:00Z" << true << true << "123000";
        QTest::newRow("hour 12 twelve") << "2024-05-01T12:30:00Z" << true << true << "123000";
        QTest::newRow("hour 0") << "2024-05-01T00:30:00Z" << true << false << "003000";
        QTest::newRow("local") << "2024-05-01T21:07:05Z" << false << false << "170705";
    }
    void digits()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QString, digits);
        QCOMPARE(FlipboardFace::digits(utc(qPrintable(instant)), useUTC, twelveHour), digits);
    }

    void subSecondFraction_data()
    {
        QTest::addColumn<double>("unixSeconds");
        QTest::addColumn<double>("fraction");
        QTest::newRow("1.25") << 1.25 << 0.25;
        QTest::newRow("whole") << 1714600000.0 << 0.0;
        // The fraction counts up from the whole second below, also for negative times: -1.25 lies
        // 0.75 after -2. Simply cutting off the integer part would give -0.25 and make a flip run
        // backwards before 1970.
        QTest::newRow("before 1970") << -1.25 << 0.75;
        QTest::newRow("before 1970, whole") << -2.0 << 0.0;
    }
    // Compared with a tolerance, since a fraction taken from a floating point time need not come
    // out exact.
    void subSecondFraction()
    {
        QFETCH(double, unixSeconds);
        QFETCH(double, fraction);
        QVERIFY(std::abs(FlipboardFace::subSecondFraction(Date::fromUnix(unixSeconds)) - fraction) < 1e-6);
    }

    // 12:59:59 → 13:00:00: five cells change, the first does not.
    void flipState_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<QString>("olds");
        QTest::addColumn<QString>("news");
        QTest::addColumn<double>("progress");  // of the changing cells
        QTest::newRow("at the boundary") << "2024-05-01T13:00:00Z" << false << "125959" << "130000" << 0.0;
        QTest::newRow("0.2 s in") << "2024-05-01T13:00:00.200Z" << false << "125959" << "130000" << 0.2 / 0.45;
        QTest::newRow("0.45 s in, at rest") << "2024-05-01T13:00:00.450Z" << false << "130000" << "130000" << 1.0;
        QTest::newRow("reduced motion") << "2024-05-01T13:00:00.200Z" << true << "130000" << "130000" << 1.0;
    }
    // Each cell reports the digit it leaves, the digit it shows and how far the flip has come. At
    // 0.2 s the progress is 0.2 / 0.45, about 0.44. From 0.45 s on, or with reduced motion, old
    // and new are the same digit.
    void flipState()
    {
        QFETCH(QString, instant);
        QFETCH(bool, reducedMotion);
        QFETCH(QString, olds);
        QFETCH(QString, news);
        QFETCH(double, progress);
        const Date date = utc(qPrintable(instant));
        for (int k = 0; k < 6; ++k) {
            const auto s = FlipboardFace::flipState(k, date, true, false, reducedMotion);
            QCOMPARE(s.old, olds[k]);
            QCOMPARE(s.current, news[k]);
            // A cell whose digit stays the same counts as finished throughout. Cell 0 holds 1 both
            // before and after the hour, so 1.0 is expected there even at the boundary, where the
            // other five are at 0.
            const double expected = s.old == s.current ? 1.0 : progress;
            QVERIFY2(std::abs(s.progress - expected) < 1e-6, qPrintable(QString("cell %1: %2").arg(k).arg(s.progress)));
        }
    }

    // The board at rest shows the digits of the time: each cell's character
    // ink matches a board that shows the same digit in that cell.
    void restingBoardShowsTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QString>("sameAs");  // a UTC 24-hour instant that shows the same digits
        QTest::newRow("local") << "2024-05-01T21:07:05.7Z" << false << false << "2024-05-01T17:07:05.7Z";
        QTest::newRow("twelve-hour") << "2024-05-01T21:07:05.7Z" << true << true << "2024-05-01T09:07:05.7Z";
        QTest::newRow("midnight twelve-hour") << "2024-05-01T00:07:05.7Z" << true << true << "2024-05-01T12:07:05.7Z";
    }
    // All instants lie 0.7 s into their second, past the 0.45 s flip, so whole images can be
    // compared for equality. In the local row, 21:07:05Z in New York has to give the same picture
    // as 17:07:05 shown in UTC.
    void restingBoardShowsTime()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QString, sameAs);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        env.widgetCompact = true;  // no date caption: the days may differ
        const QSize size(900, 400);
        const QImage shown = render(size, utc(qPrintable(instant)), env);
        FaceEnvironment reference = environment();
        reference.widgetCompact = true;
        const QImage expected = render(size, utc(qPrintable(sameAs)), reference);
        QCOMPARE(shown, expected);
        // And another time is another picture.
        QVERIFY(render(size, utc(qPrintable(sameAs)).addingTimeInterval(-1), env) != shown);
    }

    // Mid-flip: the changing cells move, the unchanged one does not; under
    // reduced motion nothing moves; 0.45 s after the change all is at rest.
    void flipping()
    {
        // The instants follow the change from 12:59:59 to 13:00:00: 0.9 s is at rest, 0.2 s is in
        // mid-flip, and 0.45 s is the first moment at which the flip is complete. Date and palette
        // stay the same, so full images can be compared where the whole board should match.
        const QSize size(1200, 700);
        const Board b = boardFor(size, false);
        FaceEnvironment env = environment();
        const QImage rest = render(size, utc("2024-05-01T13:00:00.900Z"), env);
        const QImage mid = render(size, utc("2024-05-01T13:00:00.200Z"), env);
        QCOMPARE(render(size, utc("2024-05-01T13:00:00.450Z"), env), rest);
        // Cell 0 shows 1 on both sides of the hour, so its pixels must not change even while its
        // neighbour is flipping.
        QCOMPARE(mid.copy(b.cell(0).toAlignedRect()), rest.copy(b.cell(0).toAlignedRect()));
        for (int k = 1; k < 6; ++k)
            QVERIFY2(mid.copy(b.cell(k).toAlignedRect()) != rest.copy(b.cell(k).toAlignedRect()),
                     qPrintable(QString("cell %1").arg(k)));
        env.reducedMotion = true;
        QCOMPARE(render(size, utc("2024-05-01T13:00:00.200Z"), env), rest);
    }

    // Just after half way the card has no height: above the seam the upper
    // half of the old digit, below it the lower half of the new one.
    void halfWay()
    {
        const QSize size(1200, 700);
        const Board b = boardFor(size, false);
        const FaceEnvironment env = environment();
        const QColor ink = solari().accent.toQColor();
        // 0.227 / 0.45 is about 0.504, just past the middle of the flip. The 0.9 s instants on
        // either side of the change supply the old and the new board at rest.
        const QImage mid = render(size, utc("2024-05-01T13:00:00.227Z"), env);
        const QImage oldBoard = render(size, utc("2024-05-01T12:59:59.900Z"), env);
        const QImage newBoard = render(size, utc("2024-05-01T13:00:00.900Z"), env);
        for (int k = 1; k < 6; ++k) {
            const QRectF c = b.cell(k);
            // Leaves out a strip on both sides of the hinge, about 1.3 pixels here and never less
            // than one, so that the seam and the edge-on card do not count as a difference in the
            // digits.
            const double seam = std::max(0.018 * b.w, 1.0);
            const QRect upper = QRectF(c.x(), c.y(), c.width(), c.height() / 2 - seam).toAlignedRect();
            const QRect lower =
                QRectF(c.x(), c.y() + c.height() / 2 + seam, c.width(), c.height() / 2 - seam).toAlignedRect();
            const double up = maskDifference(characterMask(mid, upper, ink), characterMask(oldBoard, upper, ink));
            const double down = maskDifference(characterMask(mid, lower, ink), characterMask(newBoard, lower, ink));
            // Up to a tenth of the marked pixels may differ, which leaves room for the thin card
            // and for smoothed edges.
            QVERIFY2(up < 0.1, qPrintable(QString("cell %1 upper %2").arg(k).arg(up)));
            QVERIFY2(down < 0.1, qPrintable(QString("cell %1 lower %2").arg(k).arg(down)));
            // And where the old and new tops differ (5 → 0), the upper half is
            // not the new digit's.
            if (k == 2 || k == 4) {
                const double upNew =
                    maskDifference(characterMask(mid, upper, ink), characterMask(newBoard, upper, ink));
                QVERIFY2(upNew > 0.2, qPrintable(QString("cell %1 upper vs new %2").arg(k).arg(upNew)));
            }
        }
    }

    // The hinge seam crosses each cell at its middle: in a row on a wide canvas,
    // in a descending diagonal on a tall one.
    void arrangement_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::newRow("landscape") << QSize(1200, 700) << false;
        QTest::newRow("portrait") << QSize(500, 1000) << false;
        QTest::newRow("compact widget") << QSize(340, 160) << true;
        QTest::newRow("just portrait") << QSize(400, 541) << false;
    }
    void arrangement()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        // At 11:11:11 every cell holds a 1, a narrow digit that leaves the left edge of the flap
        // free for the probes below, and 0.9 s is past the flip.
        const QImage image = render(size, utc("2024-05-01T11:11:11.9Z"), env);
        const Board b = boardFor(size, compact);
        // Checks the helper's own choice against the rule, so that each row really exercises the
        // arrangement it is named after.
        QCOMPARE(b.portrait, size.height() > 1.35 * size.width());
        for (int k = 0; k < 6; ++k) {
            const QRectF c = b.cell(k);
            // Left of the digit, on the seam line: dark; a little above: flap grey.
            const QPointF onSeam(c.x() + 0.06 * b.w, c.center().y());
            // The seam may be a single pixel or straddle two: take the darkest.
            QColor seam = test::qColorAt(image, onSeam);
            for (double dy : {-1.0, 1.0}) {
                const QColor near = test::qColorAt(image, onSeam + QPointF(0, dy));
                if (near.red() < seam.red())
                    seam = near;
            }
            const QColor flap = test::qColorAt(image, onSeam - QPointF(0, 0.2 * b.h));
            QVERIFY2(seam.red() + 40 < flap.red(), qPrintable(QString("cell %1: %2 vs %3").arg(k).arg(seam.name(), flap.name())));
        }
        // The housing surrounds the board unless compact.
        const QPointF besideBoard(b.x0 - 0.11 * b.w, b.y0 + b.h / 2);
        const bool housing = !test::colorNear(test::qColorAt(image, besideBoard), solari().background.toQColor(), 6);
        QCOMPARE(housing, !compact);
        if (b.portrait) {
            // 2.5 cell heights down lies between the second row, which ends at 2.3, and the third,
            // which starts at 2.6. Housing here shows that it runs down past the first row and
            // does not enclose that row alone.
            const QPointF underFirstRow(b.x0 - 0.11 * b.w, b.y0 + 2.5 * b.h);
            QVERIFY(!test::colorNear(test::qColorAt(image, underFirstRow), solari().background.toQColor(), 6));
        }
    }

    // A tall canvas holds the board in its middle: the housing's ink reaches as far
    // above the centre as below it, give or take the pad.
    void portraitBoardIsCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800x1280") << QSize(800, 1280);
        QTest::newRow("1080x1920") << QSize(1080, 1920);
        QTest::newRow("just portrait") << QSize(400, 541);
    }
    void portraitBoardIsCentred()
    {
        QFETCH(QSize, size);
        const FaceEnvironment env = environment();
        const QImage image = render(size, utc("2024-05-01T11:11:11.9Z"), env);
        const Board b = boardFor(size, false);
        // Down the column left of the first cell, inside the housing's pad.
        const int x = int(b.x0 - 0.11 * b.w);
        // Finds the first and last row in this column that differ from the background; -1 marks
        // that none has been found yet.
        int top = -1, bottom = -1;
        for (int y = 0; y < size.height(); ++y)
            if (!test::colorNear(image.pixelColor(x, y), env.palette.background.toQColor(), 6)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        QVERIFY(top >= 0);
        const double middle = (top + bottom) / 2.0;
        // The allowance scales with the board: at 1080x1920 a cell is about 130 pixels wide, so
        // the middle may be off by about 32 pixels, slightly more than one pad.
        QVERIFY2(std::abs(middle - size.height() / 2.0) <= 0.25 * b.w,
                 qPrintable(QStringLiteral("housing %1...%2 of %3").arg(top).arg(bottom).arg(size.height())));
    }

    // Captions under the board: the palette's name and the date; none compact.
    void captions()
    {
        const QSize size(1200, 700);
        const Board b = boardFor(size, false);
        const Date date = utc("2024-05-01T11:11:11.9Z");
        FaceEnvironment env = environment();
        const QImage solariBoard = render(size, date, env);
        env.palette = FlipboardFace::palettes()[1];
        const QImage amberBoard = render(size, date, env);
        const QRect captionRows(0, int(b.y0 + b.h + 4), 1200, 50);
        const QRect nameRows(0, int(b.y0 + b.h + 4), 1200, 18);
        // The name caption differs with the palette ("Solari" / "Amber").
        QVERIFY(solariBoard.copy(nameRows) != amberBoard.copy(nameRows));
        // The date line is there and moves with the day.
        const QImage nextDay = render(size, date.addingTimeInterval(86400), environment());
        QVERIFY(solariBoard.copy(captionRows) != nextDay.copy(captionRows));
        env = environment();
        env.widgetCompact = true;
        const QImage compact = render(size, date, env);
        // The compact board is larger and ends lower, so its layout is computed anew. At 1200x700
        // its cells end at about 465, and everything from row 468 to the bottom edge must be plain
        // background.
        const Board small = boardFor(size, true);
        const QRect below(0, int(small.y0 + small.h + 3), 1200, int(700 - small.y0 - small.h - 3));
        QVERIFY(test::inkBounds(compact.copy(below), solari().background.toQColor(), 4).isEmpty());
    }

    // The date reads at least 3:1 against what lies under it, whichever palette: its
    // strongest ink against the ground just beside its ink box.
    void dateReadsOnItsGround_data()
    {
        QTest::addColumn<int>("palette");
        QTest::addColumn<QSize>("size");
        for (int p = 0; p < 3; ++p) {
            const QByteArray name = FlipboardFace::palettes()[p].id.toLatin1();
            QTest::newRow(name + " wide") << p << QSize(1200, 700);
            QTest::newRow(name + " portrait") << p << QSize(600, 1100);
        }
    }
    void dateReadsOnItsGround()
    {
        QFETCH(int, palette);
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.palette = FlipboardFace::palettes()[palette];
        QImage image;
        const QList<test::TextInk> texts =
            test::renderFaceTexts(FlipboardFace(), size, utc("2024-05-01T11:11:11.9Z"), env, 1.0, &image);
        // The date is found by its year among the recorded texts. The check below must come before
        // the box is used, since it covers both a date that was not drawn and one that runs off
        // the canvas.
        const std::optional<QRectF> date = test::inkOfText(texts, QStringLiteral("2024"));
        QVERIFY2(date && QRectF(image.rect()).contains(*date), qPrintable(test::describeTexts(texts)));
        const QRect box = date->toAlignedRect();
        // The ground is sampled three pixels below the ink box, held to the last row so that a
        // date close to the bottom edge does not read outside the image.
        const QColor ground = image.pixelColor(box.center().x(), std::min(box.bottom() + 3, size.height() - 1));
        // 1 is the lowest contrast ratio there is, that of two equal colours. The maximum is taken
        // because smoothed edge pixels are paler than the full strokes.
        double best = 1;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                best = std::max(best, test::contrastRatio(image.pixelColor(x, y), ground));
        QVERIFY2(best >= 3, qPrintable(QStringLiteral("the date reads at %1:1").arg(best, 0, 'f', 2)));
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
    }
    // Only asks that drawing finishes and returns an image of the requested size. 0x0 gives every
    // length in the layout the value zero, and the two long strips push the wide and the tall
    // arrangement to extremes.
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T12:34:56.1Z"), environment());
        QCOMPARE(image.size(), size);
    }

    void deterministic()
    {
        const Date date = utc("2024-05-01T12:34:56.1Z");
        // This first result is dropped; the comparison is between two later renders of the same
        // instant.
        render(QSize(900, 500), date, environment());
        QCOMPARE(render(QSize(900, 500), date, environment()), render(QSize(900, 500), date, environment()));
    }
};

// Generates the main function that runs the class. The moc include after it is needed because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFlipboardFace)
#include "tst_FlipboardFace.moc"
