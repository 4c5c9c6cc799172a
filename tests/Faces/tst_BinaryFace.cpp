#include "Faces/BinaryFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

using namespace horvex;

namespace {

using test::utc;

const Color kBackground = Color::black();

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = FacePalette::phosphorGreen();
    return env;
}

// Dot geometry as the face lays it out: the cell size, the row of the top dots
// and the column centres.
struct Grid {
    double cell;
    double y0;
    std::vector<double> x;
    double pitch() const { return 2.2 * cell; }
    double radius() const { return 1.35 * cell / 2; }
};

Grid gridFor(QSize size, int n)
{
    const double W = size.width(), H = size.height();
    Grid g;
    g.cell = std::min(H / 12.3, W / (2.2 * n + 1.5));
    const double x0 = (W - (n - 1) * g.pitch()) / 2;
    g.y0 = (H - 3 * g.pitch()) / 2 - g.cell;
    for (int j = 0; j < n; ++j)
        g.x.push_back(x0 + j * g.pitch() + (j / 2) * 0.6 * g.cell - 0.6 * g.cell);
    return g;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(BinaryFace(), size, date, env, kBackground);
}

} // namespace

class TestBinaryFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = BinaryFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("binary"));
        QCOMPARE(d.name, QStringLiteral("Binary"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"phosphor-green", "bio", "sodium", "mono"}));
    }

    void litMatrix_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("bits");  // columns of four bits, 8-4-2-1
        QTest::newRow("23:59:58") << "2024-05-01T23:59:58Z" << "0010 0011 0101 1001 0101 1000";
        QTest::newRow("midnight") << "2024-05-01T00:00:00Z" << "0000 0000 0000 0000 0000 0000";
        QTest::newRow("15:04:07") << "2024-05-01T15:04:07Z" << "0001 0101 0000 0100 0000 0111";
    }
    void litMatrix()
    {
        QFETCH(QString, instant);
        QFETCH(QString, bits);
        const auto m = BinaryFace::litMatrix(ClockTime(utc(instant.toLatin1().constData()), true));
        QStringList columns;
        for (const auto& column : m) {
            QString c;
            for (bool b : column)
                c += b ? '1' : '0';
            columns << c;
        }
        QCOMPARE(columns.join(' '), bits);
    }

    // Lit dots carry the accent at their centres; unlit dots are empty inside
    // with a faint ring on their edge.
    void dotsOnCanvas_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QSize>("size");
        QTest::newRow("23:59:58 wide") << "2024-05-01T23:59:58Z" << QSize(1200, 600);
        QTest::newRow("midnight wide") << "2024-05-01T00:00:00Z" << QSize(1200, 600);
        QTest::newRow("12:34:56 tall") << "2024-05-01T12:34:56Z" << QSize(400, 1000);
    }
    void dotsOnCanvas()
    {
        QFETCH(QString, instant);
        QFETCH(QSize, size);
        const Date date = utc(instant.toLatin1().constData());
        const FaceEnvironment env = environment();
        const QImage image = render(size, date, env);
        const Grid g = gridFor(size, 6);
        const auto matrix = BinaryFace::litMatrix(ClockTime(date, true));
        const QColor accent = env.palette.accent.toQColor();
        const QColor background = kBackground.toQColor();
        for (int j = 0; j < 6; ++j) {
            for (int r = 0; r < 4; ++r) {
                const QPointF centre(g.x[size_t(j)], g.y0 + r * g.pitch());
                const QColor atCentre = image.pixelColor(centre.toPoint());
                if (matrix[size_t(j)][size_t(r)]) {
                    QVERIFY2(test::colorNear(atCentre, accent, 3), qPrintable(QStringLiteral("lit dot %1,%2").arg(j).arg(r)));
                } else {
                    QVERIFY2(test::colorNear(atCentre, background, 3),
                             qPrintable(QStringLiteral("unlit dot %1,%2 centre").arg(j).arg(r)));
                    // Somewhere across the ring's edge there is faint ink.
                    bool ring = false;
                    for (double dx = -1.5; dx <= 1.5 && !ring; dx += 0.5) {
                        const QPoint edge = (centre + QPointF(g.radius() + dx, 0)).toPoint();
                        ring = !test::colorNear(image.pixelColor(edge), background, 4);
                    }
                    QVERIFY2(ring, qPrintable(QStringLiteral("unlit dot %1,%2 has no ring").arg(j).arg(r)));
                }
            }
        }
    }

    // The grid keeps its proportions: a wide canvas is limited by its height and
    // a tall one by its width, and the ink stays centred.
    void geometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("expectedCell");
        QTest::newRow("wide 1200x600") << QSize(1200, 600) << 600 / 12.3;
        QTest::newRow("tall 400x1000") << QSize(400, 1000) << 400 / 14.7;
    }
    void geometry()
    {
        QFETCH(QSize, size);
        QFETCH(double, expectedCell);
        // 08:08:08 lights the 8-dots of the odd columns, so the ink spans every column and row.
        const QImage image = render(size, utc("2024-05-01T08:08:08Z"), environment());
        const QRect ink = test::inkBounds(image, kBackground.toQColor(), 4);
        // Six columns span 5 pitches (11 cells), two pair gaps and one dot: 13.55 cells.
        QVERIFY2(std::abs(ink.left() + ink.width() / 2.0 - size.width() / 2.0) <= 2.0, "ink not centred across");
        QVERIFY2(std::abs(ink.width() - 13.55 * expectedCell) <= 3.0,
                 qPrintable(QStringLiteral("ink width %1, expected %2").arg(ink.width()).arg(13.55 * expectedCell)));
        const Grid g = gridFor(size, 6);
        QCOMPARE(g.cell, expectedCell);
        // The top of the ink is the top of the first row of dots.
        QVERIFY(std::abs(ink.top() - (g.y0 - g.radius())) <= 2.0);
    }

    // Under widget rendering only hours and minutes show, 0.3 cell left of centre.
    void widgetShowsFourColumns()
    {
        const QSize size(600, 300);
        FaceEnvironment env = environment();
        env.widgetRendering = true;
        const QImage withSeconds = render(size, utc("2024-05-01T08:08:08Z"), env);
        const QImage otherSeconds = render(size, utc("2024-05-01T08:08:59Z"), env);
        QCOMPARE(withSeconds, otherSeconds);  // the seconds never show
        const Grid g = gridFor(size, 4);
        const QRect ink = test::inkBounds(withSeconds, kBackground.toQColor(), 4);
        // Four columns: 3 pitches (6.6 cells), one pair gap and a dot = 8.55 cells, shifted 0.3 cell left.
        QVERIFY(std::abs(ink.width() - 8.55 * g.cell) <= 3.0);
        QVERIFY(std::abs((ink.left() + ink.width() / 2.0) - (size.width() / 2.0 - 0.3 * g.cell)) <= 2.0);
        // Nothing right of the fourth column's ring.
        QVERIFY(ink.right() <= g.x[3] + g.radius() + 2);
    }

    void twelveHourIsIgnored()
    {
        FaceEnvironment env = environment();
        const Date d = utc("2024-05-01T15:04:07Z");
        const QImage twentyFour = render(QSize(600, 300), d, env);
        env.twelveHour = true;
        QCOMPARE(render(QSize(600, 300), d, env), twentyFour);
        // 15 shows as a 1 then a 5: the hour-tens column has only its 1-dot lit.
        const Grid g = gridFor(QSize(600, 300), 6);
        const QColor accent = env.palette.accent.toQColor();
        QVERIFY(test::colorNear(twentyFour.pixelColor(QPointF(g.x[0], g.y0 + 3 * g.pitch()).toPoint()), accent, 3));
        QVERIFY(!test::colorNear(twentyFour.pixelColor(QPointF(g.x[0], g.y0 + 2 * g.pitch()).toPoint()), accent, 3));
    }

    void utcAgainstLocal()
    {
        FaceEnvironment env = environment();
        const Date d = utc("2024-05-01T15:04:07Z");
        const QImage universal = render(QSize(600, 300), d, env);
        env.useUTC = false;
        const QImage local = render(QSize(600, 300), d, env);  // 11:04:07 in New York
        QVERIFY(universal != local);
        const Grid g = gridFor(QSize(600, 300), 6);
        const QColor accent = env.palette.accent.toQColor();
        // Hour units: 5 (0101) in UTC, 1 (0001) in New York.
        QVERIFY(test::colorNear(universal.pixelColor(QPointF(g.x[1], g.y0 + g.pitch()).toPoint()), accent, 3));
        QVERIFY(!test::colorNear(local.pixelColor(QPointF(g.x[1], g.y0 + g.pitch()).toPoint()), accent, 3));
    }

    void unusedEnvironmentFieldsChangeNothing()
    {
        const Date d = utc("2024-05-01T10:20:30Z");
        const FaceEnvironment base = environment();
        const QImage reference = render(QSize(500, 300), d, base);
        QCOMPARE(render(QSize(500, 300), d, base), reference);  // deterministic
        QList<FaceEnvironment> changed;
        for (int i = 0; i < 6; ++i)
            changed << base;
        changed[0].reducedMotion = true;
        changed[1].widgetCompact = true;
        changed[2].vibrant = true;
        changed[3].language = QStringLiteral("de");
        changed[4].variantID = QStringLiteral("anything");
        changed[5].data = ScreenData{};
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(QSize(500, 300), d, env), reference);
    }

    void labelsUnderColumns()
    {
        // Each column's digit is printed under it in the dimmed text colour.
        const QSize size(1200, 600);
        const QImage image = render(size, utc("2024-05-01T00:00:00Z"), environment());
        const Grid g = gridFor(size, 6);
        const double labelY = g.y0 + 3 * g.pitch() + 1.6 * g.cell;
        for (int j = 0; j < 6; ++j) {
            const QRect box(QPointF(g.x[size_t(j)] - g.cell, labelY - 0.6 * g.cell).toPoint(),
                            QSize(int(2 * g.cell), int(1.2 * g.cell)));
            const QRect ink = test::inkBounds(image.copy(box), kBackground.toQColor(), 8);
            QVERIFY2(!ink.isEmpty(), "no label ink under a column");
            QVERIFY(std::abs(box.left() + ink.left() + ink.width() / 2.0 - g.x[size_t(j)]) <= 2.5);
        }
    }

    // Each dot is kept as a picture between frames, one per place and state, and each label one
    // per place and digit. Frames drawn one after another on one thread, across each kind of
    // change, match a face that drew only that instant (to a level, on the dots' edges).
    void keptPicturesFollowTheTime()
    {
        struct Step {
            const char* instant;
            QSize size;
            double scale;
            FacePalette palette;
            bool widget;
        };
        const FacePalette green = FacePalette::phosphorGreen();
        const std::vector<Step> steps = {
            {"2024-05-01T12:34:08Z", {1100, 738}, 1, green, false},
            {"2024-05-01T12:34:09Z", {1100, 738}, 1, green, false},  // the last column alone
            {"2024-05-01T12:34:10Z", {1100, 738}, 1, green, false},  // ten seconds
            {"2024-05-01T12:34:59Z", {1100, 738}, 1, green, false},
            {"2024-05-01T12:35:00Z", {1100, 738}, 1, green, false},  // a minute
            {"2024-05-01T12:59:59Z", {1100, 738}, 1, green, false},
            {"2024-05-01T13:00:00Z", {1100, 738}, 1, green, false},  // an hour
            {"2024-05-01T23:59:59Z", {1100, 738}, 1, green, false},
            {"2024-05-02T00:00:00Z", {1100, 738}, 1, green, false},  // a day
            {"2024-05-02T00:00:00Z", {1100, 738}, 1, FacePalette::sodium(), false},
            {"2024-05-02T00:00:00Z", {400, 1000}, 1, FacePalette::sodium(), false},
            {"2024-05-02T00:00:00Z", {400, 1000}, 2, FacePalette::sodium(), false},
            {"2024-05-02T00:00:01Z", {170, 170}, 2, FacePalette::sodium(), true},  // four columns
            {"2024-05-02T00:00:01Z", {1100, 738}, 1, green, false},
        };
        for (const Step& step : steps) {
            FaceEnvironment env = environment();
            env.palette = step.palette;
            env.widgetRendering = step.widget;
            const Date date = utc(step.instant);
            const QImage kept = test::renderFace(BinaryFace(), step.size, date, env, kBackground, step.scale);
            const QImage fresh = test::renderOnFreshThread(
                [&] { return test::renderFace(BinaryFace(), step.size, date, env, kBackground, step.scale); });
            const test::ImageDifference d = test::imageDifference(kept, fresh, 1, 48);
            QVERIFY2(d.beyondNear == 0, qPrintable(QStringLiteral("%1 %2x%3 at %4: %5 of the pixels off by more than a level")
                                                       .arg(step.instant)
                                                       .arg(step.size.width())
                                                       .arg(step.size.height())
                                                       .arg(step.scale)
                                                       .arg(d.beyondNear)));
        }
    }

    void degenerateCanvasesDoNotCrash()
    {
        QImage tiny(1, 1, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::black);
        GraphicsContext context(tiny);
        BinaryFace face;
        for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
            face.render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        // Nothing sensible fits such a canvas, so nothing is drawn.
        QCOMPARE(tiny.pixelColor(0, 0), QColor(Qt::black));
    }
};

QTEST_MAIN(TestBinaryFace)
#include "tst_BinaryFace.moc"
