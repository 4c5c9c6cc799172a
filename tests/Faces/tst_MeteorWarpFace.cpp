#include "Faces/MeteorWarpFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;

namespace {

using test::utc;

const QSize kSize(1200, 800);
const QColor kCyan(92, 217, 255);
const QColor kIce(190, 240, 255);

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(MeteorWarpFace(), size, date, env);
}

QPointF buoy(QSize size, int i)
{
    const double m = std::min(size.width(), size.height());
    const double a = 2 * std::numbers::pi * i / 60 - std::numbers::pi / 2;
    return QPointF(size.width() / 2.0 + 0.44 * m * std::cos(a), size.height() / 2.0 + 0.44 * m * std::sin(a));
}

// Pixels of the meteor's amber-to-white trail: warm light with little blue,
// which neither the ice/cream streaks nor the cyan buoys produce. The panel
// (where the amber warp label sits) is left out.
struct Meteor {
    int pixels = 0;
    double angle = 0;  // mean direction from the centre
    double nearest = 1e9, farthest = 0;
};

Meteor findMeteor(const QImage& image)
{
    const double w = image.width(), h = image.height(), m = std::min(w, h);
    const QRectF panel(w / 2 - 0.25 * m, h / 2 - 0.13 * m, 0.5 * m, 0.26 * m);
    Meteor found;
    double sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (panel.contains(QPointF(x, y)))
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 20 || c.blue() > 0.45 * c.red())
                continue;
            const double dx = x - w / 2, dy = y - h / 2, d = std::hypot(dx, dy);
            ++found.pixels;
            sx += dx / d;
            sy += dy / d;
            found.nearest = std::min(found.nearest, d);
            found.farthest = std::max(found.farthest, d);
        }
    }
    found.angle = std::atan2(sy, sx);
    return found;
}

// Each second flies its own way and most directions leave the canvas before
// half-way; the first whole second from 14:37:12 whose meteor crosses the
// canvas at half-way serves the tests.
Date visibleMeteorSecond()
{
    static const Date found = [] {
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const Date start = utc("2024-06-21T14:37:12Z");
        for (int k = 0; k < 40; ++k) {
            const Date d = start.addingTimeInterval(k);
            if (findMeteor(render(kSize, d, env)).pixels > 300)
                return d;
        }
        return start;
    }();
    return found;
}

double angleBetween(double a, double b)
{
    double d = std::fmod(std::abs(a - b), 2 * std::numbers::pi);
    return std::min(d, 2 * std::numbers::pi - d);
}

} // namespace

class TestMeteorWarpFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = MeteorWarpFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("meteor-warp"));
        QCOMPARE(d.name, QStringLiteral("Meteor Warp"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::fixed);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.customPalettes.isEmpty());
    }

    void warpAndStreaks_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("warp");
        QTest::addColumn<int>("streaks");
        QTest::newRow("0") << 0 << 12 << 170;
        QTest::newRow("1") << 1 << 1 << 38;
        QTest::newRow("11") << 11 << 11 << 158;
        QTest::newRow("12") << 12 << 12 << 170;
        QTest::newRow("13") << 13 << 1 << 38;
        QTest::newRow("23") << 23 << 11 << 158;
    }
    void warpAndStreaks()
    {
        QFETCH(int, hour);
        QFETCH(int, warp);
        QFETCH(int, streaks);
        QCOMPARE(MeteorWarpFace::warpFactor(hour), warp);
        QCOMPARE(MeteorWarpFace::activeStreakCount(hour), streaks);
    }

    void dateLine_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("line");
        QTest::newRow("utc noon") << "2024-03-05T12:00:00Z" << true << "TUE 05 MAR 2024";
        QTest::newRow("local evening before") << "2024-03-06T01:30:00Z" << false << "TUE 05 MAR 2024";
        QTest::newRow("utc next day") << "2024-03-06T01:30:00Z" << true << "WED 06 MAR 2024";
        QTest::newRow("sunday, december") << "2023-12-31T12:00:00Z" << true << "SUN 31 DEC 2023";
    }
    void dateLine()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, line);
        test::setTimeZone("America/New_York");  // UTC-5 in March
        QCOMPARE(MeteorWarpFace::arcadeDateLine(utc(instant.toLatin1().constData()), useUTC), line);
    }

    void dateLineWithoutCalendarReading()
    {
        QCOMPARE(MeteorWarpFace::arcadeDateLine(Date(qQNaN()), true), QStringLiteral("SUN 01 JAN 0000"));
    }

    void degenerateCanvases()
    {
        for (const QSizeF s : {QSizeF(1, 50), QSizeF(50, 1), QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100),
                               QSizeF(qQNaN(), 10)}) {
            QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                GraphicsContext context(image);
                MeteorWarpFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
            }
            QVERIFY(test::inkBounds(image, QColor(Qt::transparent), 0).isEmpty());
        }
        // Two by two draws the face: at least the black ground.
        const QImage tiny = render(QSize(2, 2), utc("2024-05-01T10:20:30Z"), environment());
        QCOMPARE(tiny.pixelColor(0, 0).alpha(), 255);
    }

    // Buoys before the minute are lit cyan, the current one pulses ice, the rest are dim.
    void buoyRing_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("minute");
        QTest::newRow("minute 0") << "2024-05-01T10:00:30Z" << 0;
        QTest::newRow("minute 59") << "2024-05-01T10:59:30Z" << 59;
        QTest::newRow("minute 17") << "2024-05-01T10:17:30Z" << 17;
    }
    void buoyRing()
    {
        QFETCH(QString, instant);
        QFETCH(int, minute);
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const QImage image = render(kSize, utc(instant.toLatin1().constData()), env);
        for (int i = 0; i < 60; ++i) {
            const QColor c = test::qColorAt(image, buoy(kSize, i));
            const QString where = QStringLiteral("buoy %1").arg(i);
            if (i < minute)
                QVERIFY2(test::colorNear(c, kCyan, 3), qPrintable(where));
            else if (i == minute)
                QVERIFY2(test::colorNear(c, kIce, 3), qPrintable(where));
            else
                QVERIFY2(!test::colorNear(c, kCyan, 40) && !test::colorNear(c, kIce, 40), qPrintable(where));
        }
    }

    // The meteor is absent at the very start and the end of a second; half-way
    // through its ease-out its head is at 1.02 × 0.875 R, its tail 0.34 R behind.
    void meteorTiming_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("0.01") << 0.01 << false << false;
        QTest::newRow("0.9") << 0.9 << false << false;
        QTest::newRow("0.39") << 0.39 << false << true;
        QTest::newRow("0.9 reduced motion") << 0.9 << true << true;
        QTest::newRow("0.01 reduced motion") << 0.01 << true << true;
    }
    void meteorTiming()
    {
        QFETCH(double, fraction);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, drawn);
        FaceEnvironment env = environment();
        env.reducedMotion = reducedMotion;
        // At 14:xx the warp is 2: few streaks.
        const QImage image = render(kSize, visibleMeteorSecond().addingTimeInterval(fraction), env);
        const Meteor meteor = findMeteor(image);
        if (!drawn) {
            QCOMPARE(meteor.pixels, 0);
            return;
        }
        QVERIFY2(meteor.pixels > 100, qPrintable(QString::number(meteor.pixels)));
        const double R = std::hypot(kSize.width(), kSize.height()) / 2 + 30;
        const double head = 1.02 * 0.875 * R;
        const double tail = head - 0.34 * R;
        // The trail fades in from nothing at the tail; its light starts a little beyond it.
        QVERIFY2(meteor.nearest >= tail - 2 && meteor.nearest <= tail + 0.2 * R,
                 qPrintable(QStringLiteral("nearest %1, tail %2").arg(meteor.nearest).arg(tail)));
        // Nothing lies beyond the head's glow.
        QVERIFY(meteor.farthest <= head + 0.035 * 800 + 2);
    }

    // A second has one direction, whatever the fraction or the zone; the next second another.
    void meteorDirection()
    {
        FaceEnvironment env = environment();
        const Date second = visibleMeteorSecond();
        const Meteor early = findMeteor(render(kSize, second.addingTimeInterval(0.35), env));
        const Meteor late = findMeteor(render(kSize, second.addingTimeInterval(0.7), env));
        env.useUTC = false;
        const Meteor local = findMeteor(render(kSize, second.addingTimeInterval(0.5), env));
        QVERIFY(early.pixels > 100 && late.pixels > 100 && local.pixels > 100);
        QVERIFY(angleBetween(early.angle, late.angle) < 0.05);
        QVERIFY(angleBetween(early.angle, local.angle) < 0.05);
        int turned = 0;
        for (int k = 1; k <= 3; ++k) {
            const Meteor next = findMeteor(render(kSize, second.addingTimeInterval(k + 0.5), environment()));
            turned += next.pixels == 0 || angleBetween(early.angle, next.angle) > 0.05;
        }
        QVERIFY(turned >= 2);
    }

    // The streaks fly unless motion is reduced; the picture is a pure function of its inputs.
    void motion()
    {
        FaceEnvironment env = environment();
        const Date a = utc("2024-06-21T14:37:12Z").addingTimeInterval(0.9);
        const Date b = a.addingTimeInterval(0.05);
        const QImage first = render(kSize, a, env);
        QCOMPARE(render(kSize, a, env), first);
        QVERIFY(render(kSize, b, env) != first);
        env.reducedMotion = true;
        // Still frames within one minute differ only in the meteor's second.
        const QImage stillA = render(kSize, utc("2024-06-21T14:37:12Z"), env);
        QCOMPARE(render(kSize, utc("2024-06-21T14:37:12Z").addingTimeInterval(0.6), env), stillA);
    }

    // More warp, more streaks: the hour visibly changes the field.
    void warpShowsInStreaks()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        auto streakInk = [&](const char* iso) {
            const QImage image = render(kSize, utc(iso), env);
            int lit = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    lit += image.pixelColor(x, y).lightness() > 30;
            return lit;
        };
        const int warp11 = streakInk("2024-06-21T11:37:12Z"), warp1 = streakInk("2024-06-21T13:37:12Z");
        QVERIFY2(warp11 > 1.5 * warp1, qPrintable(QStringLiteral("%1 against %2").arg(warp11).arg(warp1)));
    }

    void ignoredEnvironment()
    {
        const Date d = utc("2024-06-21T17:42:12Z").addingTimeInterval(0.5);
        const FaceEnvironment base = environment();
        const QImage reference = render(QSize(600, 400), d, base);
        QList<FaceEnvironment> changed;
        for (int i = 0; i < 6; ++i)
            changed << base;
        changed[0].twelveHour = true;
        changed[1].widgetCompact = true;
        changed[2].vibrant = true;
        changed[3].language = QStringLiteral("de");
        changed[4].variantID = QStringLiteral("anything");
        changed[5].palette = FacePalette::mono();
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(QSize(600, 400), d, env), reference);
    }

    // The panel's time follows the chosen zone.
    void utcAgainstLocal()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = true;
        const Date d = utc("2024-06-21T17:42:12Z");
        const QImage universal = render(kSize, d, env);
        env.useUTC = false;
        const QImage local = render(kSize, d, env);
        QVERIFY(universal != local);
        // The minute is the same in both zones, so the ring is too.
        for (int i = 0; i < 60; ++i)
            QCOMPARE(test::qColorAt(universal, buoy(kSize, i)), test::qColorAt(local, buoy(kSize, i)));
    }

    // The streaks are laid in a buffer kept by the drawing thread, a band of
    // rows at a time: a frame at another size in between, or a canvas whose
    // height is not a whole number of bands, leaves nothing of itself behind.
    void keptBufferFollowsTheCanvas()
    {
        const Date d = utc("2024-06-21T09:41:07.250Z");
        const FaceEnvironment env = environment();
        const QImage wide = render(QSize(1200, 611), d, env);
        const QImage tall = render(QSize(333, 1007), d, env);
        QCOMPARE(render(QSize(1200, 611), d, env), wide);
        QCOMPARE(render(QSize(333, 1007), d, env), tall);
        // Over a white host every pixel is covered by the black sky, the
        // bottom rows too (the last and shortest band).
        const QImage onWhite = test::renderFace(MeteorWarpFace(), QSize(1200, 611), d, env, Color::white());
        int white = 0;
        for (int y = 0; y < onWhite.height(); ++y)
            for (int x = 0; x < onWhite.width(); ++x)
                white += onWhite.pixel(x, y) == 0xffffffffu;
        QCOMPARE(white, 0);
    }
};

QTEST_MAIN(TestMeteorWarpFace)
#include "tst_MeteorWarpFace.moc"
