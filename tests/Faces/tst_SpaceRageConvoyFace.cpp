#include "Faces/SpaceRageConvoyFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(SpaceRageConvoyFace(), size, date, env);
}

bool isAmber(const QColor& c)
{
    return c.red() > 150 && c.blue() < 0.55 * c.red();
}

bool isCyan(const QColor& c)
{
    return c.blue() > 150 && c.red() < 0.7 * c.blue();
}

// LINE ABREAST (14:xx) on 1000 × 600: S ≈ 49.66, leadX = 340, lane at 372, buoys 133.33 apart.
const QSize kSize(1000, 600);
constexpr double kLeadX = 340, kLane = 372, kSpacing = 1000 / 7.5, kShip = 348 / (2 * 0.66 * 4.4 + 1.2);

} // namespace

class TestSpaceRageConvoyFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = SpaceRageConvoyFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("space-rage-convoy"));
        QCOMPARE(d.name, QStringLiteral("Space Rage Convoy"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::fixed);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QCOMPARE(SpaceRageConvoyFace::formationNames().size(), 12);
        QCOMPARE(SpaceRageConvoyFace::formationNames()[9], QStringLiteral("PAIR"));
        QCOMPARE(SpaceRageConvoyFace::formations()[0][6], std::make_pair(-2.1, 0.0));
    }

    void formationIndex_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("index");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("5") << 5 << 5;
        QTest::newRow("9") << 9 << 9;
        QTest::newRow("11") << 11 << 11;
        QTest::newRow("12") << 12 << 0;
        QTest::newRow("23") << 23 << 11;
        QTest::newRow("-1") << -1 << 11;
    }
    void formationIndex()
    {
        QFETCH(int, hour);
        QFETCH(int, index);
        QCOMPARE(SpaceRageConvoyFace::formationIndex(hour), index);
    }

    void degenerateCanvases()
    {
        for (const QSizeF s : {QSizeF(1, 50), QSizeF(50, 1), QSizeF(0, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)}) {
            QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                GraphicsContext context(image);
                SpaceRageConvoyFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
            }
            QVERIFY(test::inkBounds(image, QColor(Qt::transparent), 0).isEmpty());
        }
    }

    // At the top of the hour buoy 0 is under the lead ship and every buoy ahead
    // is cyan; near the end buoys 57 and 58 have passed (amber) and 59 is half a
    // spacing behind the lead ship.
    void buoys()
    {
        const FaceEnvironment env = environment();
        const QImage top = render(kSize, utc("2024-06-21T14:00:00Z"), env);
        for (int j = 1; j <= 4; ++j)
            QVERIFY2(isCyan(test::qColorAt(top, QPointF(kLeadX + j * kSpacing, kLane))), qPrintable(QString::number(j)));
        for (int x = 0; x < int(kLeadX - 1.2 * kShip); ++x)
            QVERIFY2(!isAmber(test::qColorAt(top, QPointF(x, kLane))), qPrintable(QString::number(x)));

        const QImage late = render(kSize, utc("2024-06-21T14:59:30Z"), env);
        QVERIFY(isAmber(test::qColorAt(late, QPointF(kLeadX - 2.5 * kSpacing, kLane))));  // buoy 57
        QVERIFY(isAmber(test::qColorAt(late, QPointF(kLeadX - 1.5 * kSpacing, kLane))));  // buoy 58
        const QColor current = test::qColorAt(late, QPointF(kLeadX - 0.5 * kSpacing, kLane));
        QVERIFY2(isCyan(current), qPrintable(current.name()));  // buoy 59
        // The current buoy is the larger one: ink 3 points off its centre.
        QVERIFY(isCyan(test::qColorAt(late, QPointF(kLeadX - 0.5 * kSpacing + 3, kLane))));
        QVERIFY(!isAmber(test::qColorAt(late, QPointF(kLeadX - 2.5 * kSpacing + 3.5, kLane))));
    }

    // The ship size is clamped to 24 on a tiny canvas and 120 on a huge one,
    // which shows in the spacing of the buoys ahead (1.9 S when that is wider than w / 7.5).
    void shipSizeClamp_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("leadX");
        QTest::addColumn<double>("ship");
        QTest::newRow("tiny") << QSize(100, 60) << 34.0 << 24.0;
        QTest::newRow("huge") << QSize(1600, 3000) << 544.0 << 120.0;
    }
    void shipSizeClamp()
    {
        QFETCH(QSize, size);
        QFETCH(double, leadX);
        QFETCH(double, ship);
        FaceEnvironment env = environment();
        const QImage image = render(size, utc("2024-06-21T14:00:00Z"), env);
        const double lane = 0.62 * size.height();
        const QColor buoy = test::qColorAt(image, QPointF(leadX + 1.9 * ship, lane));
        QVERIFY2(isCyan(buoy), qPrintable(buoy.name()));
    }

    // The bolt's head is half-way at 0.41 s and gone after 0.82 s.
    void plasmaBolt_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("head");  // negative: no bolt
        const double x0 = kLeadX + 0.46 * 1.2 * kShip;
        QTest::newRow("0.41") << 0.41 << x0 + 0.5 * (1000 - x0 + kShip);
        QTest::newRow("0.2") << 0.2 << x0 + 0.2 / 0.82 * (1000 - x0 + kShip);
        QTest::newRow("0.9") << 0.9 << -1.0;
    }
    void plasmaBolt()
    {
        QFETCH(double, fraction);
        QFETCH(double, head);
        const QImage image = render(kSize, utc("2024-06-21T14:00:00Z").addingTimeInterval(fraction), environment());
        int farthest = -1;
        for (int y = int(kLane - 0.3 * kShip); y <= int(kLane + 0.3 * kShip); ++y)
            for (int x = int(kLeadX + 0.8 * kShip); x < kSize.width(); ++x)
                if (image.pixelColor(x, y).lightness() > 215)
                    farthest = std::max(farthest, x);
        if (head < 0)
            QCOMPARE(farthest, -1);
        else
            QVERIFY2(std::abs(farthest - head) <= 4, qPrintable(QStringLiteral("%1 against %2").arg(farthest).arg(head)));
    }

    // The hour picks the formation: the escorts stand elsewhere.
    void formationFollowsHour()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const QImage pair = render(kSize, utc("2024-06-21T09:07:00Z"), env);
        const QImage abreast = render(kSize, utc("2024-06-21T14:07:00Z"), env);
        // LINE ABREAST puts escorts straight above the lead; PAIR puts none there.
        const QPointF above(kLeadX, kLane - 0.66 * 2.2 * kShip);
        QVERIFY(test::qColorAt(abreast, above).lightness() > test::qColorAt(pair, above).lightness() + 10);
    }

    void motionAndEnvironment()
    {
        FaceEnvironment env = environment();
        const Date d = utc("2024-06-21T14:37:12Z").addingTimeInterval(0.3);
        const QImage reference = render(QSize(600, 400), d, env);
        QCOMPARE(render(QSize(600, 400), d, env), reference);
        QVERIFY(render(QSize(600, 400), d.addingTimeInterval(0.05), env) != reference);
        FaceEnvironment other = env;
        other.twelveHour = true;
        other.vibrant = true;
        other.palette = FacePalette::mono();
        other.language = QStringLiteral("de");
        other.widgetCompact = true;
        QCOMPARE(render(QSize(600, 400), d, other), reference);
        // Reduced motion stands still within the second except for the clock.
        env.reducedMotion = true;
        QCOMPARE(render(QSize(600, 400), d.addingTimeInterval(0.4), env), render(QSize(600, 400), d, env));
    }
};

QTEST_MAIN(TestSpaceRageConvoyFace)
#include "tst_SpaceRageConvoyFace.moc"
