/*
 * Renders the marble run face at fixed instants and checks its board, clock panel and layout. The
 * tests take positions from the face's own static functions and then look for marbles and pegs
 * there in the image. The main time is compared with the same string drawn alone, and other texts
 * are judged by their ink. The marble checks rest on one rule: the marble of second s falls early
 * in that second and then rests at index s - 1. Where a falling marble would get in the way,
 * reduced motion puts it straight at rest.
 */
#include "Faces/MarbleRunFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;

// Wide enough to be laid out side by side. At the 52.5 percent share that the layouts test
// expects, the run is 630 by 800 and the panel 570 by 800.
const QSize kSize(1200, 800);

FaceEnvironment environment(bool reducedMotion = false)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = reducedMotion;
    env.palette = FacePalette::slateGlass();
    return env;
}

QImage render(Date date, const FaceEnvironment& env, QSize size = kSize)
{
    return test::renderFace(MarbleRunFace(), size, date, env);
}

// Repeats the face's marble size for the rim samples. A 630 by 800 run gives 0.016 x 630 = 10.08;
// the floor of 3 takes over when the shorter side is under 187.5.
double marbleRadius(const QRectF& run) { return std::max(0.016 * std::min(run.width(), run.height()), 3.0); }

// Whether a marble covers a point: its body is the accent over the board.
bool marbleAt(const QImage& image, QPointF p, const FacePalette& palette)
{
    // Compares sums of channel differences, so a shaded or blended pixel still counts as marble
    // while it is nearer the accent than the background. A tie counts as board.
    const QColor c = test::qColorAt(image, p);
    const QColor a = palette.accent.toQColor(), b = palette.background.toQColor();
    const auto distance = [](QColor x, QColor y) {
        return std::abs(x.red() - y.red()) + std::abs(x.green() - y.green()) + std::abs(x.blue() - y.blue());
    };
    return distance(c, a) < distance(c, b);
}

// Whether the amber rim of the newest marble shows at a resting place.
bool rimAt(const QImage& image, QPointF centre, double mr)
{
    // Five samples just inside the marble's right-hand edge, from 0.6 radians above the horizontal
    // to 1.0 below it, as y grows downwards. Three need red more than 20 above blue, so two may be
    // covered or blended.
    int amberish = 0;
    for (double angle : {-0.6, -0.2, 0.2, 0.6, 1.0}) {
        const QColor c = test::qColorAt(image, centre + 0.96 * mr * QPointF(std::cos(angle), std::sin(angle)));
        amberish += c.red() > c.blue() + 20;
    }
    return amberish >= 3;
}

// Whether the panel's main time shows a string: its text-coloured pixels
// match those of the string set alone where the face sets it.
void checkTimeShown(const QImage& image, QSize size, const FacePalette& palette, const QString& time)
{
    const MarbleRunFace::Layout l = MarbleRunFace::layout(QSizeF(size), false);
    const double m = std::min(l.panel.width(), l.panel.height());
    const double yR = l.panel.top() + 0.4 * l.panel.height();
    QRectF box;
    // The lambda also fills box through its reference capture, so box can be used once
    // renderDrawing has returned.
    const QImage alone = test::renderDrawing(size, [&](GraphicsContext& c) {
        c.fill(Path::rect(QRectF(QPointF(0, 0), QSizeF(size))), Shading::color(palette.background));
        const ResolvedText t = c.resolve(
            Text(time).font(Font::system(0.2 * m, FontWeight::semibold, FontDesign::monospaced)).foregroundColor(palette.text));
        const QSizeF ts = t.measure();
        double left = l.panel.left() + 0.1 * l.panel.width();
        if (l.stacked) {
            // Centred with the seconds (and no 12-hour marker in these rows).
            const ResolvedText s = c.resolve(
                Text(QStringLiteral("00")).font(Font::system(0.085 * m, FontWeight::semibold, FontDesign::monospaced)));
            // Time, gap and seconds are centred as one row: widths of 100 and 30 with a gap of 4
            // put the left edge 67 left of the centre.
            left = l.panel.center().x() - (ts.width() + 0.02 * m + s.measure().width()) / 2;
        }
        c.draw(t, QPointF(left, yR), UnitPoint::leading());
        box = QRectF(left, yR - ts.height() / 2, ts.width(), ts.height());
    });
    const QColor text = palette.text.toQColor();
    int expected = 0, mismatched = 0;
    const QRect r = box.toAlignedRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const bool want = test::colorNear(alone.pixelColor(x, y), text, 40);
            expected += want;
            // Counts differences both ways, ink that is missing and ink that doesn't belong, so a
            // wrong digit adds to the count on both its own strokes and the expected ones.
            mismatched += want != test::colorNear(image.pixelColor(x, y), text, 40);
        }
    // Without ink in the reference, zero mismatches out of zero would pass, so a minimum is
    // required first.
    QVERIFY2(expected > 150, "the reference time has ink");
    // Integer division allows one pixel in 25: 500 inked pixels tolerate 20. A failed QVERIFY2
    // returns from this helper alone, so the calling test goes on with its next statement.
    QVERIFY2(mismatched <= expected / 25,
             qPrintable(QStringLiteral("%1 of %2 pixels of \"%3\" differ").arg(mismatched).arg(expected).arg(time)));
}

} // namespace

class TestMarbleRunFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = MarbleRunFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("marblerun"));
        QCOMPARE(d.name, QStringLiteral("Marble Run"));
        QCOMPARE(d.blurb, QStringLiteral("A marble drops each second down a pegboard into a trough — the marble count "
                                         "is the seconds, cleared each minute — beside a live time and date."));
        QVERIFY(d.variants.isEmpty() && d.languages.isEmpty());
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"slate-glass", "brass", "paper"}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
    }

    void pegs()
    {
        const auto& pegs = MarbleRunFace::pegPositions();
        QCOMPARE(pegs.front(), QPointF(0.45, 0.16));
        QCOMPARE(pegs[2], QPointF(0.55, 0.16));
        // The last row spans 0.14 to 0.86 at v = 0.66, ten pegs.
        QCOMPARE(pegs[42], QPointF(0.5 - 0.36, 0.66));
        // Indexes 42 to 51 cover the row, with gaps of 0.72 / 9 = 0.08.
        QCOMPARE(pegs[51], QPointF(0.5 + 0.36, 0.66));
        // Each peg shows on the board.
        const FaceEnvironment env = environment();
        // At second 0 no marble rests or falls, so nothing hides a peg.
        const QImage image = render(utc("2026-01-01T10:00:00Z"), env);
        const MarbleRunFace::Layout l = MarbleRunFace::layout(QSizeF(kSize), false);
        for (const QPointF& u : pegs) {
            const QPointF p(l.run.left() + u.x() * l.run.width(), l.run.top() + u.y() * l.run.height());
            QVERIFY(!test::colorNear(test::qColorAt(image, p), test::qColorAt(image, p + QPointF(0, 20)), 20));
        }
    }

    void path()
    {
        // The same minute and second give one path whatever the hour; the
        // waypoints run down the board to the landing place.
        const auto a = MarbleRunFace::marblePath(17, 42, 0.3);
        QCOMPARE(MarbleRunFace::marblePath(17, 42, 0.3), a);
        QVERIFY(a != MarbleRunFace::marblePath(18, 42, 0.3));
        // The last waypoint is the landing place itself. The one before it keeps 0.85 of the
        // offset from the middle: 0.5 + 0.85 x -0.2 = 0.33.
        QCOMPARE(a[3], QPointF(0.3, 0.8));
        QCOMPARE(a[2], QPointF(0.5 + 0.85 * (0.3 - 0.5), 0.7));
        // The seed is the second within the hour, 42 x 60 + 17 = 2537, which is why the hour can't
        // change the path.
        const double n = 42 * 60 + 17;
        // Repeats the face's pseudo-random function. It keeps the fractional part, at least 0 and
        // below 1, so the first waypoint stays between 0.46 and 0.54 across and the second between
        // 0.3 and 0.7.
        const auto hash = [](double k) {
            const double x = std::sin(12.9898 * k + 4.137) * 43758.5453;
            return x - std::floor(x);
        };
        QCOMPARE(a[0], QPointF(0.5 + 0.08 * (hash(n) - 0.5), 0.06));
        QCOMPARE(a[1], QPointF(0.5 + 0.4 * (hash(7 * n + 3) - 0.5), 0.41));
        const QRectF run(0, 0, 600, 800);
        // Here 0.3 is the fraction of the second that has passed; in marblePath the third argument
        // was the landing place.
        QCOMPARE(MarbleRunFace::fallingMarble(17, 42, 0.3, run), MarbleRunFace::fallingMarble(17, 42, 0.3, run));
        // At the end of its fall it lies in its resting place.
        const QPointF end = MarbleRunFace::fallingMarble(17, 42, 0.8499999, run);
        // Place 16 belongs to second 17, since places count from 0 and second 0 drops no marble.
        // Just before 0.85 the marble must be within half a unit of it.
        QVERIFY(QLineF(end, MarbleRunFace::restingPlace(16, run)).length() < 0.5);
    }

    void layouts_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("stacked");
        QTest::addColumn<QRectF>("run");
        // The rows pin down two splits: stacked gives the run 56 percent of the height, side by
        // side 52.5 percent of the width, so 1920 becomes 1008.
        QTest::newRow("square is stacked") << QSize(100, 100) << false << true << QRectF(0, 0, 100, 56);
        QTest::newRow("wide is side by side") << QSize(200, 100) << false << false << QRectF(0, 0, 105, 100);
        QTest::newRow("compact: the run takes the canvas") << QSize(400, 200) << true << true << QRectF(0, 0, 400, 200);
        QTest::newRow("1080p") << QSize(1920, 1080) << false << false << QRectF(0, 0, 1008, 1080);
    }
    void layouts()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(bool, stacked);
        QFETCH(QRectF, run);
        const MarbleRunFace::Layout l = MarbleRunFace::layout(QSizeF(size), compact);
        QCOMPARE(l.stacked, stacked);
        QCOMPARE(l.run, run);
        // The bounding box of both parts must be the whole canvas. In the compact row the run is
        // already that, so the panel must not reach beyond it.
        QCOMPARE(l.run.united(l.panel), QRectF(QPointF(0, 0), QSizeF(size)));
    }

    // The trough holds as many marbles as the second has counted.
    void marbles_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<int>("resting");
        QTest::addColumn<bool>("falling");
        // While a marble falls, the count at rest is the second less one; after landing it is the
        // second itself: 1.3 gives 0 and 1.9 gives 1. Reduced motion skips the fall, so 23.3 gives
        // 23.
        QTest::newRow("second 0: empty") << "2026-01-01T10:15:00.500Z" << false << true << 0 << false;
        QTest::newRow("second 1 falling") << "2026-01-01T10:15:01.300Z" << false << true << 0 << true;
        QTest::newRow("second 1 landed") << "2026-01-01T10:15:01.900Z" << false << true << 1 << false;
        QTest::newRow("second 59 falling") << "2026-01-01T10:15:59.500Z" << false << true << 58 << true;
        QTest::newRow("second 59 landed") << "2026-01-01T10:15:59.950Z" << false << true << 59 << false;
        QTest::newRow("reduced motion") << "2026-01-01T10:15:23.300Z" << true << true << 23 << false;
        // New York is a whole number of hours from UTC, so the seconds agree and 37.1 has 36
        // marbles at rest.
        QTest::newRow("local second 37") << "2026-01-01T10:15:37.100Z" << false << false << 36 << true;
    }
    void marbles()
    {
        QFETCH(QString, instant);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, useUTC);
        QFETCH(int, resting);
        QFETCH(bool, falling);
        FaceEnvironment env = environment(reducedMotion);
        env.useUTC = useUTC;
        const Date date = *Date::fromISO8601(instant);
        const QImage image = render(date, env);
        const MarbleRunFace::Layout l = MarbleRunFace::layout(QSizeF(kSize), false);
        const double mr = marbleRadius(l.run);
        // Covers all 60 places although second 59 fills no more than 59, so the last place is
        // checked to stay empty in each row.
        for (int k = 0; k < 60; ++k) {
            const QPointF p = MarbleRunFace::restingPlace(k, l.run);
            QVERIFY2(marbleAt(image, p, env.palette) == (k < resting), qPrintable(QString::number(k)));
            // Only the newest resting marble has the rim, and only when none falls.
            QCOMPARE(rimAt(image, p, mr), !falling && k == resting - 1);
        }
        const ClockTime clock(date, useUTC);
        if (falling) {
            const QPointF p = MarbleRunFace::fallingMarble(clock.second, clock.minute, date.fractionOfSecond(), l.run);
            QVERIFY(marbleAt(image, p, env.palette));
            QVERIFY(rimAt(image, p, mr));
        }
    }

    void timeShown_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("time");
        QTest::newRow("utc 24h") << "2026-03-14T21:07:42Z" << true << false << kSize << "21:07";
        // Daylight saving has begun by this date, so New York is four hours behind: 21:07 reads
        // 17:07, or 5:07 without a leading zero in the 12-hour clock.
        QTest::newRow("local 24h") << "2026-03-14T21:07:42Z" << false << false << QSize(1920, 1080) << "17:07";
        QTest::newRow("local 12h") << "2026-03-14T21:07:42Z" << false << true << kSize << "5:07";
        QTest::newRow("stacked") << "2026-03-14T09:41:00Z" << true << false << QSize(700, 900) << "09:41";
        QTest::newRow("midnight 12h") << "2026-03-14T00:04:05Z" << true << true << kSize << "12:04";
    }
    void timeShown()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QSize, size);
        QFETCH(QString, time);
        FaceEnvironment env = environment(true);
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        checkTimeShown(render(*Date::fromISO8601(instant), env, size), size, env.palette, time);
    }

    // AM and PM follow the hour in the 12-hour clock and are absent otherwise:
    // "00:04" and "12:04" are as wide, so right of the main time only the
    // marker can differ.
    void dayHalf()
    {
        FaceEnvironment env = environment(true);
        const MarbleRunFace::Layout l = MarbleRunFace::layout(QSizeF(kSize), false);
        // The region is the right fifth of the panel, from 0.33 to 0.51 of its height, which takes
        // in the time row at 0.4.
        const QRect right(int(l.panel.left() + 0.8 * l.panel.width()), int(l.panel.top() + 0.33 * l.panel.height()),
                          int(0.2 * l.panel.width()), int(0.18 * l.panel.height()));
        const QImage plain = render(utc("2026-03-14T00:04:05Z"), env);
        env.twelveHour = true;
        const QImage am = render(utc("2026-03-14T00:04:05Z"), env);
        const QImage pm = render(utc("2026-03-14T12:04:05Z"), env);
        // The first check compares one instant with and without the marker; the second compares
        // two instants twelve hours apart that both read 12:04 on the same date.
        QVERIFY(am.copy(right) != plain.copy(right));
        QVERIFY(am.copy(right) != pm.copy(right));
        checkTimeShown(am, kSize, env.palette, QStringLiteral("12:04"));
        checkTimeShown(pm, kSize, env.palette, QStringLiteral("12:04"));
    }

    void caption()
    {
        FaceEnvironment env = environment(true);
        const MarbleRunFace::Layout l = MarbleRunFace::layout(QSizeF(kSize), false);
        // A strip 24 pixels high around 0.3 of the panel's height, where the caption sits. Its
        // top-left pixel serves as the background when ink is measured, so that corner has to stay
        // free of text.
        const QRect band(int(l.panel.left()), int(l.panel.top() + 0.3 * l.panel.height() - 12), int(l.panel.width()), 24);
        const auto width = [&](const QImage& image) {
            return test::inkBounds(image.copy(band), test::qColorAt(image, band.topLeft()), 30).width();
        };
        const int utcWidth = width(render(utc("2026-03-14T09:41:00Z"), env));
        env.useUTC = false;
        const int localWidth = width(render(utc("2026-03-14T09:41:00Z"), env));
        QVERIFY(utcWidth > 10);
        QVERIFY(localWidth > 2 * utcWidth);  // "LOCAL TIME" against "UTC"
    }

    // In the stacked panel the caption stands clear above the time row, and the
    // seconds stand on the time's baseline, at every size that stacks.
    void stackedTimeRow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("square") << QSize(800, 800);
        QTest::newRow("portrait") << QSize(1080, 1920);
        QTest::newRow("tall window") << QSize(700, 900);
    }
    void stackedTimeRow()
    {
        QFETCH(QSize, size);
        FaceEnvironment env = environment(true);
        env.useUTC = false;  // "LOCAL TIME"
        QImage image;
        const QList<test::TextInk> texts =
            test::renderFaceTexts(MarbleRunFace(), size, utc("2026-03-14T09:41:02Z"), env, 1.0, &image);
        const QString all = test::describeTexts(texts);
        const std::optional<QRectF> caption = test::inkOfText(texts, QStringLiteral("LOCAL TIME"));
        // 09:41 UTC is 05:41 in New York, so the row is looked up by its minutes, which are the
        // same in both zones.
        const std::optional<QRectF> row = test::inkOfText(texts, QStringLiteral(":41"));
        QVERIFY2(caption && row, qPrintable(all));
        // Clear by more than a quarter of the caption's height, not just by a pixel.
        QVERIFY2(row->top() - caption->bottom() > 0.25 * caption->height(), qPrintable(all));
        // The lowest row of the time's ink (text colour) and of the seconds' (accent).
        const QColor text = env.palette.text.toQColor(), accent = env.palette.accent.toQColor();
        int timeBottom = -1, secondsBottom = -1;
        // Right of the time's start, down to well below its baseline.
        const QRect box = QRectF(row->left(), row->top(), size.width() - row->left(), 1.5 * row->height())
                              .toAlignedRect()
                              .intersected(image.rect());
        // Rows are scanned downwards, so each variable ends with the lowest row of its colour. The
        // box stops half a row's height below the time's ink, which keeps anything lower from
        // being taken for a baseline.
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (test::colorNear(c, text, 40))
                    timeBottom = y;
                else if (test::colorNear(c, accent, 40))
                    secondsBottom = y;
            }
        QVERIFY(timeBottom > 0 && secondsBottom > 0);
        QVERIFY2(std::abs(timeBottom - secondsBottom) <= 1,
                 qPrintable(QStringLiteral("time ends on row %1, seconds on %2").arg(timeBottom).arg(secondsBottom)));
    }

    void secondsBar_data()
    {
        QTest::addColumn<int>("second");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("30") << 30;
        QTest::newRow("59") << 59;
    }
    void secondsBar()
    {
        QFETCH(int, second);
        const FaceEnvironment env = environment(true);
        const Date date = utc("2026-03-14T09:41:00Z").addingTimeInterval(second);
        const QImage image = render(date, env);
        const MarbleRunFace::Layout l = MarbleRunFace::layout(QSizeF(kSize), false);
        const double m = std::min(l.panel.width(), l.panel.height());
        // The bar is 0.95 m wide unless that passes 0.8 of the panel's width: for a panel of 570
        // by 800, 541.5 is cut to 456.
        const double Wb = std::min(0.95 * m, 0.8 * l.panel.width());
        const double xb = l.panel.left() + 0.1 * l.panel.width();
        // The bar's row lies under the time row, the two date lines and the labels.
        double mh = 0;
        test::renderDrawing(QSize(4, 4), [&](GraphicsContext& c) {
            mh = c.resolve(Text(QStringLiteral("09:41"))
                               .font(Font::system(0.2 * m, FontWeight::semibold, FontDesign::monospaced)))
                     .measure()
                     .height();
        });
        const double H = l.panel.height();
        const double hb = std::max(0.022 * m, 4.0);
        // Offsets add up from the time row's centre: half its height, then 0.245 of the panel's
        // height, then half the bar to reach its middle. For H = 800 that is 320 + mh / 2 + 196 +
        // hb / 2.
        const double barY = l.panel.top() + 0.4 * H + mh / 2 + (0.06 + 0.065 + 0.085 + 0.035) * H + hb / 2;
        // Against the empty bar of second 0, the filled part stands out.
        const QImage empty = render(utc("2026-03-14T09:41:00Z"), env);
        int filled = 0;
        for (int x = int(xb) - 2; x < int(xb + Wb) + 2; ++x)
            filled += !test::colorNear(test::qColorAt(image, QPointF(x + 0.5, barY)),
                                       test::qColorAt(empty, QPointF(x + 0.5, barY)), 30);
        // Here both pictures show the same instant, so equal pixels alone don't tell that the bar
        // is empty; the accent check just inside its start does.
        if (second == 0) {
            QCOMPARE(filled, 0);
            // No fill at all: the bar's start shows the track.
            QVERIFY(!marbleAt(image, QPointF(xb + hb, barY), env.palette));
            return;
        }
        // The fill is at least as long as the bar is high: with Wb = 456 and hb = 12.54, second 1
        // would be 7.6 and is raised to 12.54, while second 30 is 228.
        const double expected = std::max(hb, Wb * second / 60.0);
        // The fill's rounded end and the gradient's dark start blur its edge a little.
        if (second < 59)
            QVERIFY2(std::abs(filled - expected) <= 0.6 * hb + 2, qPrintable(QStringLiteral("%1 for %2").arg(filled).arg(expected)));
        else
            QVERIFY(filled >= Wb - 2 * hb);
    }

    // A compact widget has no panel: the run fills the canvas, down to a trough near
    // the bottom, with no divider across it, and its caption stays readable (a medium
    // widget's strip over an empty lower half squashed the board and set the caption
    // three points tall); where a readable caption would reach the chute, it is left out.
    void compact_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("captioned");
        QTest::newRow("medium widget") << QSize(364, 170) << 2.0 << true;
        QTest::newRow("small widget") << QSize(170, 170) << 2.0 << false;
        QTest::newRow("400x200") << QSize(400, 200) << 1.0 << true;
    }
    void compact()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, captioned);
        FaceEnvironment env = environment(true);
        env.widgetCompact = true;
        env.widgetRendering = true;
        QImage image;
        const QList<test::TextInk> texts =
            test::renderFaceTexts(MarbleRunFace(), size, utc("2026-03-14T09:41:27Z"), env, scale, &image);
        const QString all = test::describeTexts(texts);
        QCOMPARE(texts.size(), captioned ? 1 : 0);  // the caption alone: no panel
        if (captioned) {
            const std::optional<QRectF> caption = test::inkOfText(texts, QStringLiteral("ONE MARBLE"));
            QVERIFY2(caption, qPrintable(all));
            QVERIFY2(QRectF(image.rect()).contains(*caption), qPrintable(all));
            // Capitals about four points tall or more, ending before the chute's left side.
            QVERIFY2(caption->height() >= 3.5 * scale, qPrintable(all));
            // Ink rectangles are in image pixels, so the point size above is multiplied by the
            // scale. For the medium widget, 728 pixels wide, the limit here is 331.
            QVERIFY2(caption->right() < 0.455 * image.width(), qPrintable(all));
        }

        const QColor bg = env.palette.background.toQColor();
        const QRect ink = test::inkBounds(image, bg, 24);
        // The resting marbles and the trough sit near the bottom, the pegs span the height.
        QVERIFY2(ink.bottom() > 0.75 * image.height(), qPrintable(QString::number(ink.bottom())));
        // No divider: along the Part's divider row only pegs and marbles, not a line across.
        const int row = int(0.56 * image.height());
        int lit = 0;
        for (int x = 0; x < image.width(); ++x)
            lit += !test::colorNear(image.pixelColor(x, row), bg, 16);
        QVERIFY2(lit < 0.5 * image.width(), qPrintable(QString::number(lit)));
    }

    void palettes_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("vibrant");
        QTest::newRow("slate glass") << "slate-glass" << false;
        QTest::newRow("brass") << "brass" << false;
        QTest::newRow("paper") << "paper" << false;
        QTest::newRow("vibrant") << "paper" << true;
    }
    void palettes()
    {
        QFETCH(QString, palette);
        QFETCH(bool, vibrant);
        FaceEnvironment env = environment(true);
        env.palette = FacePalette::by(palette, MarbleRunFace::descriptor().customPalettes);
        QCOMPARE(env.palette.id, palette);
        env.vibrant = vibrant;
        // With vibrant on, the face has to draw in the adjusted palette, so the expected colours
        // are taken from that one.
        const FacePalette working = vibrant ? env.palette.vibrantSafe() : env.palette;
        const QImage image = render(utc("2026-03-14T21:07:12Z"), env);
        QCOMPARE(test::qColorAt(image, QPointF(kSize.width() - 2, 2)).rgb() & 0xffffff,
                 working.background.toQColor().rgb() & 0xffffff);
        checkTimeShown(image, kSize, working, QStringLiteral("21:07"));
        const MarbleRunFace::Layout l = MarbleRunFace::layout(QSizeF(kSize), false);
        // Twelve seconds past the minute, with reduced motion, leave places 0 to 11 filled.
        for (int k = 0; k < 12; ++k)
            QVERIFY(marbleAt(image, MarbleRunFace::restingPlace(k, l.run), working));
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
        for (bool compact : {false, true}) {
            FaceEnvironment env = environment();
            env.widgetCompact = compact;
            const QImage image = render(utc("2026-01-01T18:00:33.2Z"), env, size);
            QCOMPARE(image.size(), size);
            if (size.width() > 8 && size.height() > 8)
                QVERIFY(test::colorNear(test::qColorAt(image, QPointF(0, size.height() - 1)),
                                        env.palette.background.toQColor(), 6));
        }
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            GraphicsContext context(tiny);
            // Zero, negative and NaN sizes go straight to render, which must leave the canvas
            // untouched. NaN fails ordinary comparisons, so a guard of the form width <= 0 would
            // let it through.
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-3, 5), QSizeF(5, 0), QSizeF(qQNaN(), 4)})
                MarbleRunFace().render(context, s, utc("2026-01-01T18:00:00Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }

    void deterministic()
    {
        const Date date = utc("2026-05-05T13:14:15.678Z");
        const FaceEnvironment env = environment();
        const QImage a = render(date, env);
        FaceEnvironment other = env;
        other.palette = FacePalette::paper();
        render(date, other);  // a kept picture of another palette leaves no trace
        QCOMPARE(render(date, env), a);
        // The fraction moves from 0.678, while the marble falls, to 0.878, after it has landed.
        QVERIFY(render(date.addingTimeInterval(0.2), env) != a);  // the marble moves
    }
};

// QTEST_MAIN defines main(), so this file is a test program of its own. The .moc include is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestMarbleRunFace)
#include "tst_MarbleRunFace.moc"
