/*
 * Checks the Fibonacci spiral clock face from two sides: the pure rules that turn a time into lit
 * squares, and the pixels and texts a rendered frame shows. The rule tests call the face's static
 * functions against tables. The picture tests render a fixed instant, then use Fit, an independent
 * copy of the face's placement arithmetic, to find where a square, label or comet must appear and
 * sample the image there. A change to the face's margins, scale or orientation therefore has to be
 * made in Fit as well, or the samples land in the wrong places. The remaining tests compare whole
 * frames for equality or difference.
 */
#include "Faces/FibonacciFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QHash>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace horvex;
using Role = FibonacciFace::Role;

namespace {

constexpr double pi = std::numbers::pi;

// Takes well-formed ISO 8601 text, as the parsed result is dereferenced directly.
Date utc(const QString& iso) { return *Date::fromISO8601(iso); }

// Leaves the other fields at their defaults, so a picture depends on the instant, the canvas and
// the compact flag. The compact flag selects the narrow margin and drops the large time.
FaceEnvironment environment(bool compact)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.widgetCompact = compact;
    return env;
}

// The size is in points and the image holds scale pixels per point, so a position from Fit must be
// multiplied by scale before it indexes the image. At the default scale of 1 the two agree.
QImage render(QSize size, const QString& iso, bool compact, double scale = 1)
{
    return test::renderFace(FibonacciFace(), size, utc(iso), environment(compact), std::nullopt, scale);
}

// Where the canvas puts a point of the spiral: centred, scaled to fit with the
// margin, turned a quarter anticlockwise on a landscape canvas.
struct Fit {
    double W, H, s;
    bool landscape;
    Fit(QSize size, bool compact) : W(size.width()), H(size.height()), landscape(size.width() > size.height())
    {
        // Taken from the shorter side: 1200x800 gives 32 points compact and 48 otherwise.
        const double m = (compact ? 0.04 : 0.06) * std::min(W, H);
        // The spiral's bounds are 34 wide and 55 tall, and the turn on a landscape canvas swaps
        // which canvas side each must fit. The smaller ratio wins so both fit. For 340x550 compact
        // the margin is 13.6, and min(522.8 / 55, 312.8 / 34) gives 9.2 points per unit.
        s = landscape ? std::min((H - 2 * m) / 34, (W - 2 * m) / 55) : std::min((H - 2 * m) / 55, (W - 2 * m) / 34);
    }
    QPointF screen(double x, double y) const
    {
        // The bounds run from -24 to 10 across and from -40 to 15 down, so their centre is (-7,
        // -12.5). Subtracting it puts the middle of the spiral on the middle of the canvas.
        const double dx = (x + 7) * s, dy = (y + 12.5) * s;
        // After the turn the spiral's downward axis runs right and its rightward axis runs up,
        // hence the minus sign: screen y grows downwards.
        return landscape ? QPointF(W / 2 + dy, H / 2 - dx) : QPointF(W / 2 + dx, H / 2 + dy);
    }
    // The gap between squares in spiral units: one point on screen until the scale passes 25, then
    // a fixed 0.04 of a unit. At 9.2 points per unit it is about 0.109.
    double gap() const { return std::max(1 / s, 0.04); }
};

// Source-over blending with an opaque ground, giving the colour a translucent outline should have
// once drawn on the sky.
QColor over(Color top, QColor bottom)
{
    const double a = top.opacity;
    return QColor::fromRgbF(float(top.red * a + bottom.redF() * (1 - a)), float(top.green * a + bottom.greenF() * (1 - a)),
                            float(top.blue * a + bottom.blueF() * (1 - a)));
}

QString describe(QColor c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// The most common colour in a square window: the sky between thin lines.
QColor modeAround(const QImage& image, QPointF centre, int half)
{
    // Counts exact pixel values, so a thin line crossing the window cannot shift the result as it
    // would shift an average. The window is 2 * half + 1 pixels a side and must lie within the
    // image, because the coordinates are not clipped here.
    QHash<QRgb, int> counts;
    for (int y = int(centre.y()) - half; y <= int(centre.y()) + half; ++y)
        for (int x = int(centre.x()) - half; x <= int(centre.x()) + half; ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    // Strictly greater, so among equal counts the first one the hash yields is kept. The result is
    // only meaningful where one colour clearly dominates.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgba(best);
}

// Whether a window holds a pixel near a colour.
bool hasColorNear(const QImage& image, QRect window, QColor color, int tolerance)
{
    // QRect's bottom and right are inclusive, so the loops cover the whole window. Parts outside
    // the image are skipped, which lets a window hang over the edge, as it does around the comet
    // near a canvas border.
    for (int y = window.top(); y <= window.bottom(); ++y)
        for (int x = window.left(); x <= window.right(); ++x)
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height()
                && test::colorNear(image.pixelColor(x, y), color, tolerance))
                return true;
    return false;
}

// Pixels light in every channel: label text (lit or not) on the night sky,
// brighter than any outline.
int brightPixels(const QImage& image, QRect window)
{
    int n = 0;
    for (int y = window.top(); y <= window.bottom(); ++y)
        for (int x = window.left(); x <= window.right(); ++x) {
            const QColor c = test::qColorAt(image, QPointF(x, y));
            // The least channel decides. A saturated outline such as the hours' orange has almost
            // no blue, and the pale outline of an unlit square at 0.28 over the midnight sky (10,
            // 14, 32) comes to about (63, 69, 88), so neither counts.
            n += std::min({c.red(), c.green(), c.blue()}) > 100;
        }
    return n;
}

// The letter's position is the enum's numeric value: off, hours, minutes, both, sec. Reordering
// Role or adding a value needs the same change in this string and in the colour list of
// outlineColours.
QString roleCodes(const std::array<Role, 9>& roles)
{
    QString codes;
    for (Role r : roles)
        codes += QStringLiteral("ohmbs").at(int(r));
    return codes;
}

} // namespace

// QtTest runs each slot once per row of the slot of the same name ending in _data. The rows are
// named after the case they show, so a failure names its instant or canvas.
class TestFibonacciFace : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before the other slots. A zone away from UTC makes a face that wrongly
    // reads local time give another hour: 13:00 UTC on the June date used below is 9:00 here.
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = FibonacciFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("fibonacci"));
        QCOMPARE(d.name, QStringLiteral("Fibonacci"));
        QCOMPARE(d.blurb, QStringLiteral("A golden spiral of squares: lit ones sum to the hour, the minutes, the seconds, "
                                         "while a comet rides the spiral and the field drifts from night to day."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        // Compared as a list, so the order of the palettes counts as well as their names.
        QCOMPARE(palettes, (QStringList{"daybreak", "deep-space", "paper"}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
    }

    void subsetFor_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("indices");
        // Indices into the squares 1, 1, 2, 3, 5, taking the largest that fits first: 9 is 5 + 3 +
        // 1, so {4, 3, 1}. A lone 1 uses the second square (index 1), and index 0 joins only at
        // twelve, where all five are needed.
        const QList<QList<int>> table{{},     {1},       {2},       {3},          {3, 1},          {4},  {4, 1},
                                      {4, 2}, {4, 3},    {4, 3, 1}, {4, 3, 2},    {4, 3, 2, 1},    {4, 3, 2, 1, 0}};
        for (int n = 0; n <= 12; ++n)
            QTest::addRow("%d", n) << n << table[n];
        // The five squares sum to 12, so a larger number lights them all, and a negative one
        // lights none.
        QTest::newRow("beyond twelve") << 20 << QList<int>{4, 3, 2, 1, 0};
        QTest::newRow("negative") << -3 << QList<int>{};
    }
    void subsetFor()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, indices);
        // Compared as sets, so the order in which the table lists the indices does not matter.
        const QSet<int> got = FibonacciFace::subsetFor(n);
        QCOMPARE(got, QSet<int>(indices.cbegin(), indices.cend()));
    }

    // The values are square sizes, not indices. Only 8, 13, 21 and 34 can appear, since the
    // smaller squares belong to the hour and the minutes, and the remainder below 8 is dropped: 20
    // is 13 + 5 + 2 but yields {13}, and 59 leaves 4 after 34 and 21.
    void zeckendorf_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("0") << 0 << QList<int>{};
        QTest::newRow("7") << 7 << QList<int>{};
        QTest::newRow("8") << 8 << QList<int>{8};
        QTest::newRow("20") << 20 << QList<int>{13};
        QTest::newRow("29") << 29 << QList<int>{21, 8};
        QTest::newRow("59") << 59 << QList<int>{34, 21};
        // The four squares sum to 76, so 100 takes each one once and leaves 24 over.
        QTest::newRow("100") << 100 << QList<int>{34, 21, 13, 8};
        QTest::newRow("negative") << -8 << QList<int>{};
    }
    void zeckendorf()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, values);
        QCOMPARE(FibonacciFace::zeckendorf(n), QSet<int>(values.cbegin(), values.cend()));
    }

    // Role codes by square index: o off, h hours, m minutes, b both, s seconds.
    void roles_data()
    {
        QTest::addColumn<int>("hour12");
        QTest::addColumn<int>("fives");
        QTest::addColumn<int>("sec");
        QTest::addColumn<QString>("codes");
        QTest::newRow("12:00:00") << 12 << 0 << 0 << "hhhhhoooo";
        QTest::newRow("3:25") << 3 << 5 << 0 << "ooohmoooo";
        QTest::newRow("5:25") << 5 << 5 << 0 << "ooooboooo";
        QTest::newRow("1 o'clock") << 1 << 0 << 0 << "ohooooooo";
        // Hour 4 and four fives both pick 3 + 1, so squares 1 and 3 carry both roles and no square
        // shows hours or minutes alone.
        QTest::newRow("4:20 overlapping") << 4 << 4 << 0 << "obobooooo";
        // Hour 6 is 5 + 1, at indices 4 and 1. Second 29 is 21 + 8, at indices 7 and 5. The
        // seconds use indices 5 to 8 and never meet the hour or the minutes.
        QTest::newRow("second 29") << 6 << 0 << 29 << "ohoohsoso";
        QTest::newRow("second 59") << 6 << 0 << 59 << "ohoohooss";
    }
    void roles()
    {
        QFETCH(int, hour12);
        QFETCH(int, fives);
        QFETCH(int, sec);
        QFETCH(QString, codes);
        QCOMPARE(roleCodes(FibonacciFace::roles(hour12, fives, sec)), codes);
    }

    // The overload taking a ClockTime must first reduce it: the hour to 1 to 12, the minutes to
    // whole fives. At 17:29:08 that is hour 5 and 29 / 5 = 5 fives, so the 5 is both, and second 8
    // lights the 8.
    void rolesForClockTime_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("codes");
        QTest::newRow("midnight is twelve") << "2024-06-21T00:00:00Z" << "hhhhhoooo";
        QTest::newRow("13:00 is one") << "2024-06-21T13:00:00Z" << "ohooooooo";
        QTest::newRow("17:29:08") << "2024-06-21T17:29:08Z" << "oooobsooo";
    }
    void rolesForClockTime()
    {
        QFETCH(QString, instant);
        QFETCH(QString, codes);
        QCOMPARE(roleCodes(FibonacciFace::roles(ClockTime(utc(instant), true))), codes);
    }

    void layoutMatchesTheSpiral()
    {
        const FibonacciFace::Layout& l = FibonacciFace::layout();
        struct Row {
            int value;
            double gx, gy, cx, cy, a0;
        };
        // Each row gives a square's size and corner, then its arc's centre and starting angle,
        // with y growing downwards. The arcs join end to end: the 34 arc starts at (10, -6) + 34
        // in direction pi, which is (-24, -6), and a quarter turn on it ends at (10, -40).
        const QList<Row> table{{1, 0, -1, 1, 0, pi},          {1, 1, -1, 1, 0, -pi / 2}, {2, 0, 0, 0, 0, 0},
                               {3, -3, -1, 0, -1, pi / 2},    {5, -3, -6, 2, -1, pi},    {8, 2, -6, 2, 2, -pi / 2},
                               {13, -3, 2, -3, 2, 0},         {21, -24, -6, -3, -6, pi / 2},
                               {34, -24, -40, 10, -6, pi}};
        QCOMPARE(l.squares.size(), 9);
        QCOMPARE(l.arcs.size(), 9);
        for (int i = 0; i < 9; ++i) {
            const Row& r = table[i];
            QCOMPARE(l.squares[i], (FibonacciFace::Square{r.value, r.gx, r.gy}));
            QCOMPARE(l.arcs[i].cx, r.cx);
            QCOMPARE(l.arcs[i].cy, r.cy);
            QCOMPARE(l.arcs[i].r, double(r.value));
            // atan2 may give −π for π; both point the same way.
            QVERIFY2(std::abs(std::remainder(l.arcs[i].a0 - r.a0, 2 * pi)) < 1e-9, qPrintable(QString::number(i)));
            // The turn is positive for all nine arcs, so the spiral winds one way and does not
            // double back.
            QVERIFY(std::abs(l.arcs[i].da - pi / 2) < 1e-12);
        }
        QCOMPARE(l.bounds, QRectF(-24, -40, 34, 55));
        // Each quarter arc is r * pi / 2 long and the radii sum to 88, which gives 44 * pi.
        QVERIFY(std::abs(l.length - 44 * pi) < 1e-9);
    }

    // Each square's outline carries its role's colour at 0.6 (off: 0.28) over the
    // sky; sampled in the middle of its bottom edge, where nothing else is drawn.
    void outlineColours_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("role");
        QTest::newRow("3:25 the 3 is hours") << "2024-06-21T03:25:00Z" << 3 << int(Role::hours);
        QTest::newRow("3:25 the 5 is minutes") << "2024-06-21T03:25:00Z" << 4 << int(Role::minutes);
        QTest::newRow("5:25 the 5 is both") << "2024-06-21T05:25:00Z" << 4 << int(Role::both);
        QTest::newRow("1:00 the second 1") << "2024-06-21T01:00:00Z" << 1 << int(Role::hours);
        QTest::newRow("1:00 never the first 1") << "2024-06-21T01:00:00Z" << 0 << int(Role::off);
        QTest::newRow(":59 lights 34") << "2024-06-21T01:00:59Z" << 8 << int(Role::sec);
        QTest::newRow(":59 lights 21") << "2024-06-21T01:00:59Z" << 7 << int(Role::sec);
        QTest::newRow(":59 not 13") << "2024-06-21T01:00:59Z" << 6 << int(Role::off);
        QTest::newRow(":07 not 8") << "2024-06-21T01:00:07Z" << 5 << int(Role::off);
        QTest::newRow(":08 lights 8") << "2024-06-21T01:00:08Z" << 5 << int(Role::sec);
    }
    void outlineColours()
    {
        QFETCH(QString, instant);
        QFETCH(int, index);
        QFETCH(int, role);
        // Indexed by the role's numeric value carried in the row, so the order must follow the
        // enum.
        static const QList<Color> colours{Color::rgb255(200, 210, 232, 0.28), Color::rgb255(230, 159, 0, 0.6),
                                          Color::rgb255(86, 180, 233, 0.6), Color::rgb255(240, 228, 66, 0.6),
                                          Color::rgb255(213, 94, 0, 0.6)};
        // A portrait canvas drawn at four pixels per point, so the 0.75-point outline is three pixels wide.
        const QSize size(340, 550);
        const double scale = 4;
        const QImage image = render(size, instant, true, scale);
        const Fit fit(size, true);
        const FibonacciFace::Square& sq = FibonacciFace::layout().squares[index];
        // Half a gap inside the square's lower side, which is the middle of the outline. For the 3
        // at (-3, -1) the point is (220.6, 407.9), or pixel (882, 1632) after scaling by four.
        const QPointF edge = fit.screen(sq.gx + sq.value / 2.0, sq.gy + sq.value - fit.gap() / 2) * scale;
        // Ten pixels up is 2.5 points, clear of the outline yet still inside the smallest square,
        // about 37 pixels a side. Sampling the sky next to the edge allows for its colour varying
        // across the canvas.
        const QColor sky = modeAround(image, edge - QPointF(0, 10), 3);
        const QColor got = test::qColorAt(image, edge);
        const QColor expected = over(colours[role], sky);
        QVERIFY2(test::colorNear(got, expected, 4), qPrintable(describe(got) + " vs " + describe(expected)));
    }

    // The sky's centre colour runs through its keyframes over the day.
    void skyKeyframes_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QColor>("centre");
        QTest::newRow("00:00") << "2024-06-21T00:00:00Z" << QColor(10, 14, 32);
        QTest::newRow("06:00") << "2024-06-21T06:00:00Z" << QColor(66, 40, 46);
        QTest::newRow("12:00") << "2024-06-21T12:00:00Z" << QColor(58, 88, 134);
        QTest::newRow("18:00") << "2024-06-21T18:00:00Z" << QColor(74, 42, 32);
        // Between keyframes the colour is interpolated linearly: midway from (10, 14, 32) to (66,
        // 40, 46) is (38, 27, 39). The 21:00 row does the same from 18:00 to the midnight value,
        // so the last keyframe must lead back to the first.
        QTest::newRow("03:00 halfway") << "2024-06-21T03:00:00Z" << QColor(38, 27, 39);
        QTest::newRow("21:00 wraps to midnight") << "2024-06-21T21:00:00Z" << QColor(42, 28, 32);
    }
    void skyKeyframes()
    {
        QFETCH(QString, instant);
        QFETCH(QColor, centre);
        const QImage image = render(QSize(1200, 800), instant, true);
        // The centre colour is read at half the width and 0.4 of the height. The most common
        // colour of a 15-pixel window ignores outlines passing through it.
        const QColor got = modeAround(image, QPointF(600, 320), 7);
        QVERIFY2(test::colorNear(got, centre, 2), qPrintable(describe(got)));
    }

    // The comet's head: at the spiral's start when a minute begins, near the
    // outer end of the 34 arc as it ends; warm at noon, cool at midnight.
    void cometHead_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QPointF>("spiralPoint");
        QTest::addColumn<QColor>("head");
        QTest::newRow("midnight start") << "2024-06-21T00:00:00Z" << QPointF(0, 0) << QColor(232, 238, 252);
        QTest::newRow("noon start") << "2024-06-21T12:00:00Z" << QPointF(0, 0) << QColor(255, 232, 150);
        // The 34 arc ends at (10, -40). A tenth of a second before the minute is over the head is
        // just short of it, which the 6-pixel reach of the window below allows for.
        QTest::newRow("end of the minute") << "2024-06-21T00:00:59.900Z" << QPointF(10, -40) << QColor(232, 238, 252);
    }
    void cometHead()
    {
        QFETCH(QString, instant);
        QFETCH(QPointF, spiralPoint);
        QFETCH(QColor, head);
        const QSize size(1200, 800);
        const QImage image = render(size, instant, true);
        const Fit fit(size, true);
        const QPointF at = fit.screen(spiralPoint.x(), spiralPoint.y());
        QVERIFY2(hasColorNear(image, QRectF(at - QPointF(6, 6), QSizeF(12, 12)).toRect(), head, 8),
                 qPrintable(describe(test::qColorAt(image, at))));
        if (spiralPoint != QPointF(0, 0)) {
            // The head has left the start.
            const QPointF start = fit.screen(0, 0);
            // Guards against a head that stays put, or one drawn at both ends of the spiral. The
            // tolerance is wider than above, so even a roughly similar colour at the start fails.
            QVERIFY(!hasColorNear(image, QRectF(start - QPointF(4, 4), QSizeF(8, 8)).toRect(), head, 20));
        }
    }

    // Labels show only where a square is more than 22 points on screen, inside
    // its top-left corner as seen, in either orientation.
    void labels_data()
    {
        // The rows sit on both sides of the 22-point limit. In portrait, at 9.2 points per unit,
        // the 3 is 27.6 points and the 2 is 18.4. In landscape, at about 20.65, a 1 falls just
        // short.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("shown");
        QTest::newRow("portrait 3 shown") << QSize(340, 550) << 3 << true;
        QTest::newRow("portrait 2 too small") << QSize(340, 550) << 2 << false;
        QTest::newRow("portrait 34") << QSize(340, 550) << 8 << true;
        QTest::newRow("landscape 34") << QSize(1200, 800) << 8 << true;
        QTest::newRow("landscape 13") << QSize(1200, 800) << 6 << true;
        QTest::newRow("landscape 1 too small") << QSize(1200, 800) << 1 << false;
    }
    void labels()
    {
        QFETCH(QSize, size);
        QFETCH(int, index);
        QFETCH(bool, shown);
        // Half past midnight: a dark sky, every small square lit, the comet far out on the 13 and 21 arcs.
        const QImage image = render(size, QStringLiteral("2024-06-21T00:00:30Z"), true);
        const Fit fit(size, true);
        const FibonacciFace::Square& sq = FibonacciFace::layout().squares[index];
        // The square's top-left corner on screen, whichever way the spiral is turned.
        const QPointF a = fit.screen(sq.gx, sq.gy), b = fit.screen(sq.gx + sq.value, sq.gy + sq.value);
        // On a landscape canvas the turn moves the spiral's own top-left corner to the lower left
        // on screen, so the smaller coordinates of two opposite corners are taken instead.
        const QPointF topLeft(std::min(a.x(), b.x()), std::min(a.y(), b.y()));
        const double side = sq.value * fit.s;
        // The drawn side is the square less one gap, here in points. The 3 in portrait gives 27.6
        // - 1 = 26.6, its font stops at the minimum of 10, and the box to search is 16 by 14
        // points.
        const double f = side - std::max(1.0, 0.04 * fit.s);
        const double font = std::max(0.15 * f, 10.0);
        const QRect box = QRectF(topLeft + QPointF(0.07 * f, 0.05 * f), QSizeF(1.6 * font, 1.4 * font)).toRect();
        if (shown)
            QVERIFY2(brightPixels(image, box) >= 6, qPrintable(QString::number(brightPixels(image, box))));
        else
            QCOMPARE(brightPixels(image, QRectF(topLeft, QSizeF(side / 2, side / 2)).toRect().adjusted(2, 2, 0, 0)), 0);
    }

    // On every full-screen canvas the squares' numbers stay on the canvas and off the
    // large time: on a wide canvas the 21's corner lies under the seconds.
    void labelsClearOfTheTime_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("iso");
        QTest::newRow("16:9") << QSize(1920, 1080) << QStringLiteral("2024-06-21T09:41:02Z");
        QTest::newRow("16:10") << QSize(1920, 1200) << QStringLiteral("2024-06-21T09:41:21Z");
        QTest::newRow("4K") << QSize(3840, 2160) << QStringLiteral("2024-06-21T12:58:59Z");
        QTest::newRow("square") << QSize(800, 800) << QStringLiteral("2024-06-21T09:41:02Z");
        QTest::newRow("portrait") << QSize(1080, 1920) << QStringLiteral("2024-06-21T09:41:02Z");
        QTest::newRow("small window") << QSize(640, 360) << QStringLiteral("2024-06-21T03:07:45Z");
    }
    void labelsClearOfTheTime()
    {
        QFETCH(QSize, size);
        QFETCH(QString, iso);
        // Needs the non-compact environment, as a compact widget draws no large time to compare
        // with.
        const QList<test::TextInk> texts = test::renderFaceTexts(FibonacciFace(), size, utc(iso), environment(false));
        const QString all = test::describeTexts(texts);
        const std::optional<QRectF> time = test::inkOfText(texts, QStringLiteral(":"));
        QVERIFY2(time && !time->isEmpty(), qPrintable(all));
        const QRectF canvas(0, 0, size.width(), size.height());
        int labels = 0;
        // Whatever has no colon counts as a square's number, so another kind of text added to the
        // face would be held to the same rules.
        for (const test::TextInk& t : texts) {
            if (t.text.contains(QLatin1Char(':')))
                continue;
            ++labels;
            QVERIFY2(canvas.contains(t.ink), qPrintable(all));
            QVERIFY2(!t.ink.intersects(*time), qPrintable(all));
        }
        // Keeps the checks above from passing on a face that simply dropped its labels to avoid
        // the time.
        QVERIFY2(labels >= 3, qPrintable(all));
        // On a wide canvas the 21 still shows, below the time.
        if (size.width() > size.height())
            QVERIFY2(test::inkOfText(texts, QStringLiteral("21")), qPrintable(all));
    }

    // The margin is 0.06 of the shorter side, 0.04 in a compact widget: the
    // outer square's left outline moves with it.
    void marginFollowsCompact_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("full") << false;
        QTest::newRow("compact") << true;
    }
    void marginFollowsCompact()
    {
        QFETCH(bool, compact);
        const QSize size(1200, 800);
        const QImage image = render(size, QStringLiteral("2024-06-21T00:00:07Z"), compact);
        const Fit fit(size, compact);
        // The outer edge of the 34 is the leftmost line in landscape, and its middle lies half a
        // point inside the margin: 48.5 for the full canvas and 32.5 for compact.
        const double expected = fit.screen(0, -40 + fit.gap() / 2).x();
        int brightest = 0, at = -1;
        // Row 600 crosses the 34 well below its label, and the first 100 columns take in both
        // possible margins. At second 7 no seconds square is lit, so the line sought is the faint
        // unlit outline.
        for (int x = 0; x < 100; ++x) {
            const int v = qGray(image.pixel(x, 600));
            if (v > brightest) {
                brightest = v;
                at = x;
            }
        }
        // The half turns a pixel's index into its centre. A one-pixel tolerance still tells the
        // two margins apart, as they differ by 16.
        QVERIFY2(std::abs(at + 0.5 - expected) <= 1.0, qPrintable(QStringLiteral("%1 vs %2").arg(at).arg(expected)));
    }

    // Outside widgets a large faint time sits in the middle; a compact widget has none.
    void timeTextOnlyOutsideWidgets()
    {
        const QSize size(1200, 800);
        const QString instant = QStringLiteral("2024-06-21T00:00:07Z");
        const QImage full = render(size, instant, false), compact = render(size, instant, true);
        auto meanGrey = [](const QImage& image, QRect area) {
            double sum = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    sum += qGray(image.pixel(x, y));
            return sum / (area.width() * area.height());
        };
        // A band of 480 by 60 centred on the canvas, where the large time lies. Averaging over it
        // means a few stray bright pixels cannot make up the difference of 8.
        const QRect middle(360, 370, 480, 60);
        QVERIFY2(meanGrey(full, middle) > meanGrey(compact, middle) + 8,
                 qPrintable(QStringLiteral("%1 vs %2").arg(meanGrey(full, middle)).arg(meanGrey(compact, middle))));
    }

    // Equal instants must give identical pixels, so the face may not read the real clock or a
    // random source while drawing.
    void followsTheTimeAndIsDeterministic()
    {
        const QSize size(600, 400);
        const QImage a = render(size, QStringLiteral("2024-06-21T10:20:30Z"), false);
        QCOMPARE(render(size, QStringLiteral("2024-06-21T10:20:30Z"), false), a);
        // The comet moves between whole seconds.
        QVERIFY(render(size, QStringLiteral("2024-06-21T10:20:30.500Z"), false) != a);
        // The same instant reads 06:20:30 in the zone set at the start, so the lit squares and the
        // time differ. In a UTC zone the two pictures would match and this check would fail.
        FaceEnvironment local = environment(false);
        local.useUTC = false;
        QVERIFY(test::renderFace(FibonacciFace(), size, utc(QStringLiteral("2024-06-21T10:20:30Z")), local) != a);
    }

    // Sets a group of environment fields the face must ignore and expects the same pixels. The
    // time is after noon, so a large time that followed twelveHour would read differently. If the
    // face begins to use one of these fields, it has to leave this list.
    void unreadFieldsChangeNothing()
    {
        const QSize size(600, 400);
        const Date date = utc(QStringLiteral("2024-06-21T15:20:30Z"));
        const FaceEnvironment base = environment(false);
        const QImage reference = test::renderFace(FibonacciFace(), size, date, base);
        FaceEnvironment changed = base;
        changed.twelveHour = true;
        changed.reducedMotion = true;
        changed.palette = FacePalette::paper();
        changed.vibrant = true;
        changed.widgetRendering = true;
        changed.temperatureFahrenheit = true;
        changed.variantID = QStringLiteral("anything");
        changed.language = QStringLiteral("fr");
        changed.data = ScreenData::mock();
        QCOMPARE(test::renderFace(FibonacciFace(), size, date, changed), reference);
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(1, 1, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::black);
        {
            GraphicsContext context(tiny);
            FibonacciFace face;
            // The canvas size is passed separately from the image, so sizes no image could have
            // are reachable. NaN needs its own case: comparisons with it are false, so a plain
            // test for a size of zero or less lets it through.
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(10, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
                face.render(context, s, utc(QStringLiteral("2024-05-01T10:20:30Z")), environment(false));
        }
        // The context's block has closed by now, so the pixel is read after drawing has ended.
        QCOMPARE(tiny.pixelColor(0, 0), QColor(Qt::black));
    }

    // A running face has the coming second's picture made ahead: the second's first
    // frame is the picture a face drawing only that instant shows (each on a thread
    // of its own, which keeps nothing other tests left), through the turn of a minute.
    void comingSecondIsTheSecondsOwn_data()
    {
        QTest::addColumn<QString>("turn");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::newRow("minute turns") << QStringLiteral("2024-05-01T10:21:00Z") << QSize(960, 540) << false;
        QTest::newRow("a second, portrait") << QStringLiteral("2024-05-01T23:59:13Z") << QSize(500, 800) << false;
        QTest::newRow("widget") << QStringLiteral("2024-05-01T06:00:00Z") << QSize(364, 170) << true;
    }

    void comingSecondIsTheSecondsOwn()
    {
        QFETCH(QString, turn);
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        const Date first = utc(turn);
        const auto frame = [&](Date at) {
            return test::renderFace(FibonacciFace(), size, at, environment(compact));
        };
        // Plays the whole preceding second at 30 frames a second, from one second before the turn
        // to 1/30 before it, then draws the turn on the same thread so that pictures kept along
        // the way are used.
        const QImage running = test::renderOnFreshThread([&] {
            for (int i = 30; i >= 1; --i)
                frame(first.addingTimeInterval(-i / 30.0));
            return frame(first);
        });
        QCOMPARE(running, test::renderOnFreshThread([&] { return frame(first); }));
        // Without this, a face stuck on one picture would satisfy the comparison above.
        QVERIFY(running != frame(first.addingTimeInterval(-1 / 30.0)));
    }

    // On 20x12 the scale is 10.56 / 34, about 0.31 points per unit, so a one-point gap is about
    // 3.2 units, wider than the squares of 1, 2 and 3. Their drawn sides would be negative, yet
    // the frame must still hold some ink.
    void tinyAndOddInputsStillDraw()
    {
        // A canvas too small for gaps and labels, and an instant with no calendar reading.
        QVERIFY(!test::inkBounds(render(QSize(20, 12), QStringLiteral("2024-05-01T10:20:30Z"), false), Qt::transparent, 0)
                     .isEmpty());
        // A NaN instant must fall back to fixed values and not reach the index arithmetic. The sky
        // shows which hour was taken, sampled again at half the width and 0.4 of the height.
        const QImage image =
            test::renderFace(FibonacciFace(), QSize(300, 200), Date(qQNaN()), environment(false));
        // Hour 0: the midnight sky.
        QVERIFY(test::colorNear(modeAround(image, QPointF(150, 80), 5), QColor(10, 14, 32), 3));
    }
};

QTEST_MAIN(TestFibonacciFace)
#include "tst_FibonacciFace.moc"
