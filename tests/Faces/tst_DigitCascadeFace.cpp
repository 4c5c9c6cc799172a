#include "Faces/DigitCascadeFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;
Date later(Date d, double seconds) { return Date(d.secondsSinceReferenceDate + seconds); }

FaceEnvironment environment(bool reducedMotion = true)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = reducedMotion;
    env.palette = DigitCascadeFace::palettes().first();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(DigitCascadeFace(), size, date, env);
}

// On a 900 × 500 canvas the slot pitch is 100 and the row height 120, so every
// slot and row lands on whole pixels and equal drawings give equal crops.
const QSize kGrid(900, 500);
constexpr double kPitch = 100, kRow = 120, kMid = 250;
double slotX(int slot) { return 100 + slot * kPitch; }
constexpr std::array<int, 6> kReelSlot{0, 1, 3, 4, 6, 7};

// Pixels of a colour inside a rectangle: the live digits' group colours appear
// nowhere else.
struct Found {
    int count = 0;
    double cx = 0;
    double cy = 0;
};

Found pixelsNear(const QImage& image, QRectF box, QColor colour, int tolerance = 24)
{
    Found f;
    const QRect r = box.toRect().intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            c.setAlpha(255);
            if (test::colorNear(c, colour, tolerance)) {
                ++f.count;
                f.cx += x;
                f.cy += y;
            }
        }
    if (f.count) {
        f.cx /= f.count;
        f.cy /= f.count;
    }
    return f;
}

} // namespace

class TestDigitCascadeFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = DigitCascadeFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("digit-cascade"));
        QCOMPARE(d.name, QStringLiteral("Digit Cascade"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QVERIFY(d.variants.isEmpty() && d.languages.isEmpty());
        QCOMPARE(d.customPalettes, DigitCascadeFace::palettes());
        const auto& p = DigitCascadeFace::palettes();
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[0].id, QStringLiteral("cascade"));
        QCOMPARE(p[0].background, Color::rgb255(7, 6, 12));
        QCOMPARE(p[0].faint, Color(1, 1, 1, 0.16));
        QCOMPARE(p[1], FacePalette::mono());
        QCOMPARE(p[2], FacePalette::bio());
        QCOMPARE(DigitCascadeFace::groupColors()[0], Color::rgb255(255, 122, 138));
    }

    // Each live digit sits on its slot in its group's colour, whatever the
    // palette; the slots are centred and spaced by the pitch the canvas allows.
    void liveDigitsOnTheirSlots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<int>("palette");
        QTest::newRow("wide, height-bound") << QSize(1600, 400) << 0.26 * 400 << 0;
        QTest::newRow("narrow, width-bound") << QSize(450, 800) << 450 / 9.0 << 0;
        QTest::newRow("mono") << QSize(900, 500) << 100.0 << 1;
        QTest::newRow("bio") << QSize(900, 500) << 100.0 << 2;
    }
    void liveDigitsOnTheirSlots()
    {
        QFETCH(QSize, size);
        QFETCH(double, pitch);
        QFETCH(int, palette);
        FaceEnvironment env = environment();
        env.palette = DigitCascadeFace::palettes()[palette];
        // 00:00:00 puts a symmetric "0" on every reel.
        const QImage image = render(size, utc("2024-05-01T00:00:00Z"), env);
        QVERIFY(test::colorNear(image.pixelColor(1, 1), env.palette.background.toQColor(), 1));
        const double x0 = (size.width() - 8 * pitch) / 2 + pitch / 2;
        const double c = 1.2 * pitch;
        for (int reel = 0; reel < 6; ++reel) {
            const double x = x0 + kReelSlot[size_t(reel)] * pitch;
            const QColor colour = DigitCascadeFace::groupColors()[size_t(reel / 2)].toQColor();
            const Found f = pixelsNear(image, QRectF(x - 0.45 * pitch, size.height() / 2.0 - 0.5 * c, 0.9 * pitch, c),
                                       colour);
            QVERIFY2(f.count > 10, qPrintable(QStringLiteral("no live digit on reel %1").arg(reel)));
            QVERIFY2(std::abs(f.cx - x) < 1.5, qPrintable(QStringLiteral("reel %1 at %2, expected %3").arg(reel).arg(f.cx).arg(x)));
        }
    }

    // A reel's neighbours wrap round 0-9: 9 has 8 above and 0 below, 0 has 9
    // above. Right at a change the reel sits one row low, so the band and the
    // rows around it show the previous digit's picture reached through other
    // rows of the reel: both ways round the wheel must agree.
    void reelsWrapRoundTheDigits_data()
    {
        QTest::addColumn<QString>("moving");  // a whole second, with motion
        QTest::addColumn<QString>("still");   // a second earlier, reduced motion
        QTest::newRow("7 on 6") << "2024-05-01T10:20:07Z" << "2024-05-01T10:20:06Z";
        QTest::newRow("0 below 9, 8 above") << "2024-05-01T10:20:10Z" << "2024-05-01T10:20:09Z";
        QTest::newRow("9 above 0") << "2024-05-01T10:20:01Z" << "2024-05-01T10:20:00Z";
        QTest::newRow("0 after 9") << "2024-05-01T10:21:00Z" << "2024-05-01T10:20:59Z";
    }
    void reelsWrapRoundTheDigits()
    {
        QFETCH(QString, moving);
        QFETCH(QString, still);
        // The seconds-units reel, clear of the seconds-tens reel's glow on its left
        // (that reel may be changing too).
        const QRect window = QRectF(slotX(7) - 0.2 * kRow, kMid - 1.5 * kRow, 0.65 * kRow, 3 * kRow).toRect();
        const Date change = utc(moving.toLatin1().constData());
        const QImage justChanged = render(kGrid, change, environment(false)).copy(window);
        QCOMPARE(justChanged, render(kGrid, utc(still.toLatin1().constData()), environment(true)).copy(window));
        // Without motion the new digit is already in place.
        QVERIFY(justChanged != render(kGrid, change, environment(true)).copy(window));
    }

    void reelSlidesUpAfterAChange()
    {
        const Date whole = utc("2024-05-01T10:20:07Z");
        const QRect window = QRectF(slotX(7) - 0.45 * kRow, kMid - 1.5 * kRow, 0.9 * kRow, 3 * kRow).toRect();

        // The old digit stays sharp until the halfway point of the ease (offset
        // half a row), riding up out of the band; then the new digit is sharp,
        // rising into it.
        const double halfway = 0.42 * (1 - std::cbrt(0.5));
        const QColor seconds = DigitCascadeFace::groupColors()[2].toQColor();
        const Found before = pixelsNear(render(kGrid, later(whole, halfway - 0.02), environment(false)), window, seconds);
        const Found after = pixelsNear(render(kGrid, later(whole, halfway + 0.02), environment(false)), window, seconds);
        QVERIFY(before.count > 10 && after.count > 10);
        QVERIFY2(before.cy < kMid - 0.25 * kRow, qPrintable(QString::number(before.cy)));
        QVERIFY2(after.cy > kMid + 0.25 * kRow, qPrintable(QString::number(after.cy)));
        const QImage mid = render(kGrid, later(whole, halfway), environment(false));
        // After the ease the new digit has arrived where reduced motion puts it.
        const QImage settled = render(kGrid, later(whole, 0.5), environment(false));
        QCOMPARE(settled.copy(window), render(kGrid, whole, environment(true)).copy(window));
        QVERIFY(pixelsNear(settled, window, seconds).count > 10);
        // The seconds-tens reel has been still for 7 s and does not move.
        // (Its middle only: the next reel's glow reaches into the edge of its window.)
        const QRect tens = QRectF(slotX(6) - 0.2 * kRow, kMid - 1.5 * kRow, 0.4 * kRow, 3 * kRow).toRect();
        QCOMPARE(mid.copy(tens), settled.copy(tens));
    }

    // Twelve-hour display: 00:05 reads 12:05 and 13:00 reads 01:00; the hour
    // reels match the 24-hour drawing of the same digits.
    void twelveHourReels_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("sameDigits");
        QTest::newRow("00:05 as 12:05") << "2024-05-01T00:05:30Z" << "2024-05-01T12:05:30Z";
        QTest::newRow("13:00 as 01:00") << "2024-05-01T13:00:30Z" << "2024-05-01T01:00:30Z";
    }
    void twelveHourReels()
    {
        QFETCH(QString, instant);
        QFETCH(QString, sameDigits);
        FaceEnvironment twelve = environment(false);
        twelve.twelveHour = true;
        const QImage shown = render(kGrid, utc(instant.toLatin1().constData()), twelve);
        const QImage reference = render(kGrid, utc(sameDigits.toLatin1().constData()), environment(false));
        const QRect hours = QRectF(slotX(0) - 0.62 * kRow, 0, slotX(1) - slotX(0) + 1.24 * kRow, kGrid.height()).toRect();
        QCOMPARE(shown.copy(hours), reference.copy(hours));
        const QImage twentyFour = render(kGrid, utc(instant.toLatin1().constData()), environment(false));
        QVERIFY(shown.copy(hours) != twentyFour.copy(hours));
    }

    // The ease follows the 24-hour seconds of the day: at 20:00:00 the hours-tens
    // reel slides up from the digit one below its new one, under either hour
    // display (1 → 2 on the 24-hour clock, 9 → 0 when 20:00 reads 08:00).
    void hourTensEaseAtTwenty()
    {
        const QColor hours = DigitCascadeFace::groupColors()[0].toQColor();
        const QRectF window(slotX(0) - 0.45 * kRow, kMid - 1.5 * kRow, 0.9 * kRow, 3 * kRow);
        for (const bool twelveHour : {false, true}) {
            FaceEnvironment env = environment(false);
            env.twelveHour = twelveHour;
            // 0.05 s in, the reel is 0.68 row low: the old digit is sharp, 0.32 row above the band's middle.
            const Found easing = pixelsNear(render(kGrid, utc("2024-05-01T20:00:00.05Z"), env), window, hours);
            QVERIFY(easing.count > 10);
            QVERIFY2(std::abs(easing.cy - (kMid - 0.32 * kRow)) < 0.12 * kRow, qPrintable(QString::number(easing.cy)));
            // An hour earlier that reel had long settled on the band.
            const Found still = pixelsNear(render(kGrid, utc("2024-05-01T19:00:00.05Z"), env), window, hours);
            QVERIFY2(std::abs(still.cy - kMid) < 0.12 * kRow, qPrintable(QString::number(still.cy)));
        }
    }

    void followsTheTimeAndIsDeterministic()
    {
        const FaceEnvironment env = environment(false);
        const Date d = utc("2024-05-01T10:20:30.25Z");
        const QImage a = render(kGrid, d, env);
        QCOMPARE(render(kGrid, d, env), a);
        QVERIFY(render(kGrid, later(d, 0.05), env) != a);
        FaceEnvironment local = env;
        local.useUTC = false;
        QVERIFY(render(kGrid, d, local) != a);
    }

    void unreadFieldsChangeNothing()
    {
        const Date d = utc("2024-05-01T10:20:30.2Z");
        const FaceEnvironment base = environment(false);
        const QImage reference = render(kGrid, d, base);
        QList<FaceEnvironment> changed(6, base);
        changed[0].widgetCompact = true;
        changed[1].widgetRendering = true;
        changed[2].vibrant = true;
        changed[3].language = QStringLiteral("de");
        changed[4].variantID = QStringLiteral("anything");
        changed[5].data = ScreenData::mock();
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(kGrid, d, env), reference);
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        GraphicsContext context(tiny);
        DigitCascadeFace face;
        for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(10, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
            face.render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
        face.render(context, QSizeF(4, 4), Date(qQNaN()), environment(false));
    }
};

QTEST_MAIN(TestDigitCascadeFace)
#include "tst_DigitCascadeFace.moc"
