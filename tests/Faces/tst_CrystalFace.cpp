#include "Faces/CrystalFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <functional>
#include <thread>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;  // the lattice holds still so cells can be found
    env.palette = FacePalette::ocean();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(CrystalFace(), size, date, env);
}

// The layout the face promises: the lattice centre and its cell unit.
struct Layout {
    double cx, cy, u;
    // Where a cell's glass is brightest: up and left of its centre, clear of the nucleus.
    QPointF glass(int q, int r, double theta = 0) const
    {
        const double px = std::sqrt(3.0) * u * (q + r / 2.0), py = 1.5 * u * r;
        const double x = cx + px * std::cos(theta) - py * std::sin(theta);
        const double y = cy + px * std::sin(theta) + py * std::cos(theta);
        return QPointF(x - 0.3 * u, y - 0.35 * u);
    }
    QPointF centre(int q, int r) const { return glass(q, r) + QPointF(0.3 * u, 0.35 * u); }
};

// R = min(k H, 0.42 W), shrunk where the whole lattice (corner cells 6√3 u + 0.96 u out,
// and their rims) would come nearer an edge than 0.01 of the shorter side.
Layout layoutFor(QSize size, bool compact)
{
    const double W = size.width(), H = size.height();
    const double cx = 0.5 * W, cy = (compact ? 0.5 : 0.47) * H;
    const double room = std::min({cx, cy, H - cy}) - 0.01 * std::min(W, H);
    const double spread = 6 * std::sqrt(3.0) + 0.96;
    const double fit = 7.2 * std::min(room / (spread + 0.055), (room - 0.8) / spread);
    const double R = std::min({(compact ? 0.42 : 0.34) * H, 0.42 * W, fit});
    return {cx, cy, R / 7.2};
}

// Where the count line is centred: just below the circle of radius R, at most at 0.88 H.
double countLineY(QSize size)
{
    const double H = size.height(), D = std::min(size.width(), size.height());
    const Layout L = layoutFor(size, false);
    return std::min(L.cy + 7.2 * L.u + 0.035 * D, 0.88 * H);
}

int lightness(const QImage& image, QPointF p)
{
    const QColor c = image.pixelColor(p.toPoint());
    return (c.red() + c.green() + c.blue()) / 3;
}

// The horizontal extent of the pixels in a band that pass a test.
std::pair<int, int> extent(const QImage& image, QRect band, const std::function<bool(QColor)>& ink)
{
    int left = INT_MAX, right = INT_MIN;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (ink(image.pixelColor(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

bool gold(QColor c) { return c.red() - c.blue() > 80 && c.red() > 120; }

int width(std::pair<int, int> e) { return e.second >= e.first ? e.second - e.first + 1 : 0; }

} // namespace

class TestCrystalFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    // The backdrop is kept between frames: a frame of another palette or size
    // in between must neither show through nor keep the next one from matching.
    void backdropFollowsPaletteAndSize()
    {
        const Date d = utc("2024-06-21T09:41:07Z");
        FaceEnvironment ocean = environment();
        FaceEnvironment deep = environment();
        deep.palette = FacePalette::deepSpace();
        const QSize size(400, 300);
        const QImage first = render(size, d, ocean);
        const QImage other = render(size, d, deep);
        QVERIFY(other.pixel(3, 3) != first.pixel(3, 3));
        QVERIFY(render(QSize(640, 480), d, ocean) != first);
        QCOMPARE(render(size, d, ocean), first);
        QCOMPARE(render(size, d, deep), other);
    }

    void descriptor()
    {
        const FaceDescriptor& d = CrystalFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("crystal"));
        QCOMPARE(d.name, QStringLiteral("Crystal"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QStringList ids;
        for (const FacePalette& p : d.customPalettes)
            ids << p.id;
        QCOMPARE(ids, (QStringList{"ocean", "deep-space"}));
    }

    void lattice()
    {
        const auto& cells = CrystalFace::lattice();
        QCOMPARE(cells.size(), size_t(127));
        QCOMPARE(cells[0], (CrystalFace::Cell{0, 0}));
        const QList<CrystalFace::Cell> ring1{{-1, 1}, {0, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, 0}};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(cells[size_t(i + 1)], ring1[i]);
        // Rings of 6k cells, one after another, each cell once; ring 5 starts at (-5, 5).
        QSet<QPair<int, int>> seen;
        int previousRing = 0;
        QList<int> ringSizes(7, 0);
        for (const auto& c : cells) {
            seen.insert({c.q, c.r});
            const int ring = (std::abs(c.q) + std::abs(c.r) + std::abs(c.q + c.r)) / 2;
            QVERIFY(ring >= previousRing);
            previousRing = ring;
            ++ringSizes[ring];
        }
        QCOMPARE(seen.size(), 127);
        QCOMPARE(ringSizes, (QList<int>{1, 6, 12, 18, 24, 30, 36}));
        QCOMPARE(cells[61], (CrystalFace::Cell{-5, 5}));
        QCOMPARE(cells[63], (CrystalFace::Cell{-3, 5}));
        QCOMPARE(cells[126], (CrystalFace::Cell{-6, 5}));
    }

    // Which cells are glass at a given moment of the hour: complete cells are lit,
    // the growing one fades in, the rest are bare outline.
    void growth_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QPoint>("litCell");
        QTest::addColumn<QPoint>("darkCell");
        QTest::addColumn<QPoint>("otherDarkCell");
        // On the hour only the seed's cell is grown; cell 1 grows with strength 0.
        QTest::newRow("hh:00:00") << "2024-05-01T10:00:00Z" << QPoint(0, 0) << QPoint(-1, 1) << QPoint(0, 1);
        // Half past: 64 cells, the centre and rings 1-4 (61) and three of ring 5.
        QTest::newRow("hh:30:00") << "2024-05-01T10:30:00Z" << QPoint(-3, 5) << QPoint(-2, 5) << QPoint(-1, 5);
        QTest::newRow("hh:00:30") << "2024-05-01T10:00:30Z" << QPoint(-1, 1) << QPoint(1, 0) << QPoint(1, -1);
    }
    void growth()
    {
        QFETCH(QString, instant);
        QFETCH(QPoint, litCell);
        QFETCH(QPoint, darkCell);
        QFETCH(QPoint, otherDarkCell);
        const QSize size(1000, 800);
        const QImage image = render(size, utc(instant.toLatin1().constData()), environment());
        const Layout L = layoutFor(size, false);
        const int lit = lightness(image, L.glass(litCell.x(), litCell.y()));
        const int dark = lightness(image, L.glass(darkCell.x(), darkCell.y()));
        const int otherDark = lightness(image, L.glass(otherDarkCell.x(), otherDarkCell.y()));
        QVERIFY2(lit - dark > 40, qPrintable(QStringLiteral("lit %1 dark %2").arg(lit).arg(dark)));
        QVERIFY2(std::abs(dark - otherDark) <= 4, qPrintable(QStringLiteral("%1 vs %2").arg(dark).arg(otherDark)));
    }

    // The growing cell carries a gold rim as it fades in; the last one of the
    // hour is almost whole just before the hour turns, and gone just after.
    void growingCellRim_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<bool>("goldRim");
        QTest::newRow("cell 1 half grown") << "2024-05-01T10:00:15Z" << QPoint(-1, 1) << true;
        QTest::newRow("last cell at hh:59:59.999") << "2024-05-01T10:59:59.999Z" << QPoint(-6, 5) << true;
        QTest::newRow("last cell after the hour") << "2024-05-01T11:00:00Z" << QPoint(-6, 5) << false;
        QTest::newRow("cell 1 on the hour") << "2024-05-01T11:00:00Z" << QPoint(-1, 1) << false;
    }
    void growingCellRim()
    {
        QFETCH(QString, instant);
        QFETCH(QPoint, cell);
        QFETCH(bool, goldRim);
        const QSize size(1000, 800);
        const QImage image = render(size, utc(instant.toLatin1().constData()), environment());
        const Layout L = layoutFor(size, false);
        const QPointF c = L.centre(cell.x(), cell.y());
        // The middle of the hexagon's right edge, and its nucleus.
        const QColor rim = image.pixelColor((c + QPointF(0.8660254 * 0.96 * L.u, 0)).toPoint());
        const QColor nucleus = image.pixelColor(c.toPoint());
        // Gold at half strength over blue glass is still warmer than anything else here.
        const auto warm = [](QColor c) { return c.red() - c.blue() > 25; };
        QCOMPARE(warm(rim), goldRim);
        QCOMPARE(warm(nucleus), goldRim);
    }

    // Outside reduced motion the lattice turns 0.05 radians a second.
    void rotation()
    {
        const QSize size(1000, 800);
        const double quarterTurnAt = 10 * M_PI;  // 0.05 × T = π/2
        const Date d(quarterTurnAt);             // 31.4 s into the first hour: cells 0 and 1 grown
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const QImage turned = render(size, d, env);
        env.reducedMotion = true;
        const QImage still = render(size, d, env);
        const Layout L = layoutFor(size, false);
        const QPointF upright = L.glass(-1, 1);
        const QPointF quarter = L.glass(-1, 1, M_PI / 2);
        QVERIFY(lightness(still, upright) - lightness(still, quarter) > 40);
        QVERIFY(lightness(turned, quarter) - lightness(turned, upright) > 40);
    }

    // Texts only outside compact widgets; a compact lattice is larger and centred.
    void layouts()
    {
        const QSize size(1000, 800);
        const Date d = utc("2024-05-01T10:00:00Z");
        FaceEnvironment env = environment();
        const auto strong = [](const QImage& image) {
            QImage copy = image;
            // Only what stands well off the dark background counts as ink.
            for (int y = 0; y < copy.height(); ++y)
                for (int x = 0; x < copy.width(); ++x) {
                    const QColor c = copy.pixelColor(x, y);
                    copy.setPixelColor(x, y, std::max({c.red(), c.green(), c.blue()}) > 90 ? Qt::white : Qt::black);
                }
            return test::inkBounds(copy, Qt::black, 0);
        };
        const QRect full = strong(render(size, d, env));
        env.widgetCompact = true;
        const QImage compactImage = render(size, d, env);
        const QRect compact = strong(compactImage);
        // Full: from the hour numerals near the top to the mass line, 0.04 D below the count line.
        const double massY = countLineY(size) + 0.04 * 800;
        QVERIFY2(full.top() < 0.08 * 800 && full.bottom() > massY - 8 && full.bottom() < massY + 22,
                 qPrintable(QStringLiteral("%1..%2 for %3").arg(full.top()).arg(full.bottom()).arg(massY)));
        // Compact: only the seed, its glow and the centre cell, about (500, 400).
        const Layout L = layoutFor(size, true);
        QVERIFY2(compact.top() > 400 - 1.6 * L.u && compact.bottom() < 400 + 1.6 * L.u,
                 qPrintable(QStringLiteral("%1..%2").arg(compact.top()).arg(compact.bottom())));
        QVERIFY(std::abs(compact.center().x() - 500) <= 2 && std::abs(compact.center().y() - 400) <= 2);
        // The compact cell unit is 0.42 / 0.34 of the full one: cell (0, 1) sits lower.
        QVERIFY(lightness(compactImage, layoutFor(size, true).glass(1, -1)) < 60);
    }

    // The count line reads n / 127 with n the whole cells grown: 1, 64, 126.
    void countLine_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("characters");
        QTest::newRow("1 / 127 CELLS") << "2024-05-01T10:00:00Z" << 13;
        QTest::newRow("64 / 127 CELLS") << "2024-05-01T10:30:00Z" << 14;
        QTest::newRow("126 / 127 CELLS") << "2024-05-01T10:59:59.999Z" << 15;
    }
    void countLine()
    {
        QFETCH(QString, instant);
        QFETCH(int, characters);
        const QSize size(1000, 800);
        const QImage image = render(size, utc(instant.toLatin1().constData()), environment());
        // The line is 19.2 points high; the band keeps clear of the growing cell's gold rim.
        const QRect band(380, int(countLineY(size)) - 12, 240, 24);
        const QImage reference = render(size, utc("2024-05-01T10:00:00Z"), environment());
        const int w = width(extent(image, band, gold));
        const int w13 = width(extent(reference, band, gold));
        const double advance = 0.6 * 19.2;
        QVERIFY2(std::abs((w - w13) - (characters - 13) * advance) <= 0.45 * advance,
                 qPrintable(QStringLiteral("width %1 against %2").arg(w).arg(w13)));
        QVERIFY(w13 > 11 * advance && w13 < 13 * advance);
    }

    // The hour follows the twelve-hour setting; the mass always counts 24 hours.
    void hourAndMass()
    {
        const QSize size(1000, 800);
        FaceEnvironment env = environment();
        const QRect hourBand(400, 64 - 50, 200, 100);
        const QRect massBand(330, int(countLineY(size) + 0.04 * 800) - 10, 340, 20);
        const auto massInk = [](QColor c) { return c.blue() > 150; };
        const QImage three = render(size, utc("2024-05-01T03:00:00Z"), env);
        const QImage fifteen = render(size, utc("2024-05-01T15:00:00Z"), env);
        env.twelveHour = true;
        const QImage fifteen12 = render(size, utc("2024-05-01T15:00:00Z"), env);
        QCOMPARE(fifteen12.copy(hourBand), three.copy(hourBand));  // "03" both
        QVERIFY(fifteen.copy(hourBand) != three.copy(hourBand));
        QCOMPARE(fifteen12.copy(massBand), fifteen.copy(massBand));  // MASS 27.813 MG both
        QVERIFY(fifteen.copy(massBand) != three.copy(massBand));
        // "MASS 22.250 MG" at noon is one character longer than "MASS 0.000 MG" at midnight.
        env.twelveHour = false;
        const int noon = width(extent(render(size, utc("2024-05-01T12:00:00Z"), env), massBand, massInk));
        const int midnight = width(extent(render(size, utc("2024-05-01T00:00:00Z"), env), massBand, massInk));
        const double advance = 0.6 * 16;
        QVERIFY2(std::abs(noon - midnight - advance) <= 0.45 * advance,
                 qPrintable(QStringLiteral("%1 vs %2").arg(noon).arg(midnight)));
    }

    void utcOrLocal()
    {
        const QSize size(1000, 800);
        const Date d = utc("2024-05-01T15:20:00Z");  // 11:20 in New York: the same minute
        FaceEnvironment env = environment();
        const QImage universal = render(size, d, env);
        env.useUTC = false;
        const QImage local = render(size, d, env);
        const QRect hourBand(400, 14, 200, 100);
        const QRect countBand(330, int(countLineY(size)) - 12, 340, 24);
        QVERIFY(universal.copy(hourBand) != local.copy(hourBand));
        QCOMPARE(universal.copy(countBand), local.copy(countBand));
    }

    void vibrant()
    {
        const QSize size(1000, 800);
        FaceEnvironment env = environment();
        env.vibrant = true;
        const QImage image = render(size, utc("2024-05-01T10:30:00Z"), env);
        // The sky runs from black at 0.84 through black.
        QVERIFY(test::colorNear(image.pixelColor(0, 0), QColor(0, 0, 0, 214), 2));
        QVERIFY(test::colorNear(image.pixelColor(5, 400), QColor(0, 0, 0, 255), 2));
        // Grown glass is white, the count line still gold.
        const QColor glass = image.pixelColor(layoutFor(size, false).glass(1, 0).toPoint());
        QVERIFY(glass.red() > 120 && std::abs(glass.red() - glass.blue()) <= 3);
        QVERIFY(width(extent(image, QRect(330, int(countLineY(size)) - 12, 340, 24), gold)) > 100);
        env.vibrant = false;
        const QColor plainTop = render(size, utc("2024-05-01T10:30:00Z"), env).pixelColor(0, 0);
        QVERIFY(test::colorNear(plainTop, QColor(2, 18, 28, 214), 2));
    }

    void followsTime()
    {
        const QSize size(600, 500);
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        const QImage a = render(size, utc("2024-05-01T10:20:30Z"), env);
        QCOMPARE(render(size, utc("2024-05-01T10:20:30Z"), env), a);
        QVERIFY(render(size, utc("2024-05-01T10:20:30.5Z"), env) != a);
        env.language = QStringLiteral("de");
        env.variantID = QStringLiteral("x");
        env.widgetRendering = true;
        env.temperatureFahrenheit = true;
        env.data = ScreenData::mock();
        QCOMPARE(render(size, utc("2024-05-01T10:20:30Z"), env), a);
    }

    // Late in the hour the outer ring is grown; whatever its turn, no cell runs off the
    // canvas: its outermost pixels are those of the same canvas at the top of the hour, at
    // every size the face is offered in.
    void latticeStaysOnTheCanvas_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("cornerDegrees");  // where a corner of the lattice points
        QTest::newRow("16:9") << QSize(1920, 1080) << 1.0 << false << 90.0;
        QTest::newRow("16:10") << QSize(1920, 1200) << 1.0 << false << 90.0;
        QTest::newRow("4K") << QSize(3840, 2160) << 1.0 << false << 90.0;
        QTest::newRow("square") << QSize(800, 800) << 1.0 << false << 90.0;
        QTest::newRow("portrait") << QSize(1080, 1920) << 1.0 << false << 0.0;
        QTest::newRow("1000x800, upright") << QSize(1000, 800) << 1.0 << false << 0.0;
        QTest::newRow("medium widget") << QSize(364, 170) << 2.0 << true << 90.0;
        QTest::newRow("large widget") << QSize(364, 382) << 2.0 << true << 0.0;
        QTest::newRow("extra large widget") << QSize(768, 382) << 2.0 << true << 90.0;
    }
    void latticeStaysOnTheCanvas()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, compact);
        QFETCH(double, cornerDegrees);
        // An instant in the hour's last minute at which the lattice has turned a corner
        // cell of the outer ring to point at `cornerDegrees` (corners every 60°, starting
        // at 0°, that is to the right, when unturned).
        const double target = std::fmod(cornerDegrees, 60.0) * M_PI / 180;
        double best = 3540, miss = 10;
        for (double t = 3540; t < 3599; t += 0.01) {
            const double turn = std::fmod(0.05 * t, M_PI / 3);
            const double off = std::min(std::abs(turn - target), M_PI / 3 - std::abs(turn - target));
            if (off < miss) {
                miss = off;
                best = t;
            }
        }
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        env.widgetCompact = compact;
        const QImage image = test::renderFace(CrystalFace(), size, Date(best), env, env.palette.background, scale);
        // The same canvas at the top of that hour: only the seed's cell grown, the rest
        // of the lattice faint outlines, the same hour printed.
        env.reducedMotion = true;
        const QImage bare = test::renderFace(CrystalFace(), size, Date(0), env, env.palette.background, scale);
        const auto isInk = [](QColor c, QColor ground) {
            return std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                             std::abs(c.blue() - ground.blue())}) > 24;
        };
        QStringList found;
        for (int y = 0; y < image.height(); ++y) {
            const bool edgeRow = y == 0 || y == image.height() - 1;
            for (int x = 0; x < image.width(); x += edgeRow ? 1 : image.width() - 1)
                if (isInk(image.pixelColor(x, y), bare.pixelColor(x, y)) && found.size() < 5)
                    found << QStringLiteral("(%1, %2)").arg(x).arg(y);
        }
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("lattice on the edge at ") + found.join(QStringLiteral(", "))));
        // The lattice is there to be seen: the corner cell nearest the edge it points at (down
        // or right, clear of the text lines) is drawn.
        const Layout L = layoutFor(size, compact);
        const double theta = std::fmod(0.05 * best, 2 * M_PI);
        QPointF corner;
        double far = 0;
        for (const auto& c : CrystalFace::lattice()) {
            const double px = std::sqrt(3.0) * L.u * (c.q + c.r / 2.0), py = 1.5 * L.u * c.r;
            const QPointF turned(L.cx + px * std::cos(theta) - py * std::sin(theta),
                                 L.cy + px * std::sin(theta) + py * std::cos(theta));
            const double along = std::abs(cornerDegrees - 90) < 1 ? turned.y() - L.cy : turned.x() - L.cx;
            if (along > far) {
                far = along;
                corner = turned;
            }
        }
        const QColor cell = image.pixelColor((scale * corner).toPoint());
        QVERIFY2(isInk(cell, bare.pixelColor((scale * corner).toPoint())),
                 qPrintable(QStringLiteral("no cell at %1, %2").arg(corner.x()).arg(corner.y())));
    }

    // The turning lattice does not show through the four text lines: a second
    // later the lattice has turned under them, while the lines and what lies
    // behind them look the same.
    void textLinesStandClearOfTheLattice_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("16:9") << QSize(1200, 675);
        QTest::newRow("4:3") << QSize(1024, 768);
        QTest::newRow("21:9") << QSize(2560, 1080);
        QTest::newRow("large widget") << QSize(364, 382);
    }
    void textLinesStandClearOfTheLattice()
    {
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.useUTC = true;
        // Both frames show 09, 87 / 127 CELLS and MASS 17.959 MG.
        const QImage a = render(size, utc("2025-03-20T09:41:08Z"), env);
        const QImage b = render(size, utc("2025-03-20T09:41:09Z"), env);
        QVERIFY(a != b);  // the lattice has turned
        const double W = size.width(), H = size.height(), D = std::min(W, H);
        const double yc = countLineY(size);
        struct Line { double y, halfWidth, halfHeight; };
        const QList<Line> lines{{0.08 * H, 0.06 * D, 0.045 * D},
                                {0.13 * H, 0.03 * D, 0.01 * D},
                                {yc, 0.16 * D, 0.012 * D},
                                {yc + 0.04 * D, 0.13 * D, 0.01 * D}};
        for (const Line& line : lines) {
            const QRect box = QRectF(W / 2 - line.halfWidth, line.y - line.halfHeight, 2 * line.halfWidth,
                                     2 * line.halfHeight).toRect();
            QVERIFY(QRect(QPoint(0, 0), size).contains(box));
            int changed = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x)
                    if (!test::colorNear(a.pixelColor(x, y), b.pixelColor(x, y), 24))
                        ++changed;
            QVERIFY2(changed == 0, qPrintable(QStringLiteral("%1 pixels of the line at y %2 change with the lattice")
                                                  .arg(changed)
                                                  .arg(line.y)));
        }
    }

    // On the pixel grid the lattice is drawn into pixels by the face itself; a
    // canvas shifted by a millionth of a point is off the grid, and there the
    // surface draws every hexagon, stroke and nucleus. Both must give the same
    // picture: glass and rims in wide and one-pixel strokes, outlines that
    // overlap where the turning lattice brings two cells' sides together, a
    // doubled resolution, a compact widget and an empty lattice.
    void pixelsMatchTheSurface_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1000x800 late in the hour") << QSize(1000, 800) << 1.0 << "2026-12-14T10:47:13.4Z" << false;
        QTest::newRow("widget strokes a pixel wide") << QSize(338, 158) << 1.0 << "2026-12-14T10:59:59.5Z" << false;
        QTest::newRow("doubled, outlines meeting") << QSize(960, 540) << 2.0 << "2026-12-14T10:33:13.4Z" << false;
        QTest::newRow("one and a half") << QSize(640, 400) << 1.5 << "2026-12-14T10:21:13.4Z" << false;
        QTest::newRow("compact") << QSize(364, 382) << 1.0 << "2026-12-14T10:07:03.25Z" << true;
        QTest::newRow("on the hour") << QSize(800, 600) << 1.0 << "2026-12-14T11:00:00Z" << false;
    }
    void pixelsMatchTheSurface()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, instant);
        QFETCH(bool, compact);
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        env.widgetCompact = compact;
        const Date d = utc(instant.toLatin1().constData());
        const QImage pixels = test::renderFace(CrystalFace(), size, d, env, Color::black(), scale);
        const QImage surface = test::renderFaceOffGrid(CrystalFace(), size, d, env, Color::black(), scale);
        QCOMPARE(pixels.size(), surface.size());
        // Rounding may differ by a few levels on a pixel; a shape drawn
        // elsewhere, in another colour or order would differ by far more.
        int worst = 0;
        qint64 off = 0, differing = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            const auto* b = reinterpret_cast<const QRgb*>(surface.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x) {
                const int diff = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                           std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
                worst = std::max(worst, diff);
                differing += diff > 0;
                off += diff > 8;
            }
        }
        const qint64 area = qint64(pixels.width()) * pixels.height();
        QVERIFY2(off <= area / 10000,
                 qPrintable(QStringLiteral("%1 pixels off by more than 8 levels (worst %2)").arg(off).arg(worst)));
        // Most of the lattice must be the same to the level, not merely near.
        QVERIFY2(differing < area / 5, qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(differing).arg(area)));
    }

    // The face keeps pictures per drawing thread (the text lines on their
    // plates, the seed's glow, the lattice's pixels): a run of frames that
    // change palette, size, hour, words and layout must each come out as a
    // thread that has drawn nothing before draws them.
    void keptPicturesFollowTheirInputs()
    {
        struct Frame {
            QSize size;
            const char* instant;
            QString palette;
            bool twelveHour;
            bool compact;
        };
        const QList<Frame> frames{
            {QSize(1000, 800), "2024-05-01T10:20:30Z", "ocean", false, false},
            {QSize(1000, 800), "2024-05-01T10:20:30Z", "deep-space", false, false},
            {QSize(1000, 800), "2024-05-01T15:20:30Z", "ocean", false, false},
            {QSize(1000, 800), "2024-05-01T15:20:30Z", "ocean", true, false},
            {QSize(640, 480), "2024-05-01T10:20:30Z", "ocean", false, false},
            {QSize(1000, 800), "2024-05-01T10:20:30Z", "ocean", false, true},
            {QSize(1000, 800), "2024-05-01T10:20:30Z", "ocean", false, false},
            {QSize(1000, 800), "2024-05-01T10:20:32Z", "ocean", false, false},
            {QSize(1000, 800), "2024-05-01T10:49:02Z", "ocean", false, false},
        };
        for (const Frame& frame : frames) {
            FaceEnvironment env = environment();
            env.reducedMotion = false;
            env.palette = frame.palette == u"ocean" ? FacePalette::ocean() : FacePalette::deepSpace();
            env.twelveHour = frame.twelveHour;
            env.widgetCompact = frame.compact;
            const Date d = utc(frame.instant);
            const QImage kept = render(frame.size, d, env);
            QImage fresh;
            std::thread([&] { fresh = render(frame.size, d, env); }).join();
            QVERIFY2(kept == fresh, frame.instant);
        }
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::black);
        GraphicsContext context(tiny);
        CrystalFace face;
        for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10), QSizeF(10, 0)})
            face.render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::black));
        // Canvases far smaller than a pixel, or a sliver a million points
        // tall, still give one picture for one set of inputs.
        for (const QSizeF s : {QSizeF(1e-30, 1e-30), QSizeF(0.3, 0.2), QSizeF(2, 1e6)}) {
            const auto draw = [&] {
                QImage canvas(8, 8, QImage::Format_ARGB32_Premultiplied);
                canvas.fill(Qt::black);
                {
                    GraphicsContext context(canvas);
                    face.render(context, s, utc("2024-05-01T10:20:30Z"), environment());
                }
                return canvas;
            };
            QCOMPARE(draw(), draw());
        }
        // A date that is not a number still draws a whole frame.
        const QImage odd = render(QSize(300, 200), Date(qQNaN()), environment());
        QVERIFY(!test::inkBounds(odd, QColor(0, 0, 0, 0), 0).isEmpty());
    }
};

QTEST_MAIN(TestCrystalFace)
#include "tst_CrystalFace.moc"
