#include "Faces/CarouselFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QLineF>
#include <QTest>

#include <cmath>
#include <optional>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = CarouselFace::palettes().first();  // steel
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(CarouselFace(), size, date, env);
}

// Design units (480 across the shorter side, origin at the centre) to canvas points.
struct Dial {
    QSizeF size;
    double k() const { return 0.92 * std::min(size.width(), size.height()) / 480; }
    QPointF at(double x, double y) const { return QPointF(size.width() / 2 + k() * x, size.height() / 2 + k() * y); }
};

// The pure-white ink of a design-unit box: the lit labels are white, and nothing
// else on the steel dial gets that bright.
struct WhiteInk {
    int count = 0;
    double cx = 0, cy = 0;
    double left = 1e9, right = -1e9;
};

WhiteInk whiteInk(const QImage& image, const Dial& dial, QRectF designBox)
{
    WhiteInk ink;
    const QPointF a = dial.at(designBox.left(), designBox.top());
    const QPointF b = dial.at(designBox.right(), designBox.bottom());
    for (int y = int(a.y()); y <= int(b.y()); ++y)
        for (int x = int(a.x()); x <= int(b.x()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 250 && c.green() >= 250 && c.blue() >= 250) {
                ++ink.count;
                ink.cx += x;
                ink.cy += y;
                ink.left = std::min(ink.left, double(x));
                ink.right = std::max(ink.right, double(x));
            }
        }
    if (ink.count) {
        ink.cx /= ink.count;
        ink.cy /= ink.count;
    }
    return ink;
}

} // namespace

class TestCarouselFace : public QObject {
    Q_OBJECT
private slots:
    // The lit second lies whole over the groove at 3 o'clock: the right half of its
    // last digit is as white as its first digit, not dimmed by the groove's fill or
    // struck by its edge, at every size and through the second.
    void litSecondOverTheGroove_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("instant");
        QTest::newRow("4K, on the second") << 2.0 << "2024-05-01T15:04:07Z";
        QTest::newRow("4K, mid-second") << 2.0 << "2024-05-01T15:04:07.6Z";
        QTest::newRow("1080p") << 1.0 << "2024-05-01T15:04:07Z";
    }
    void litSecondOverTheGroove()
    {
        QFETCH(double, scale);
        QFETCH(QString, instant);
        QImage image;
        const QList<test::TextInk> texts = test::renderFaceTexts(CarouselFace(), QSize(1920, 1080),
                                                                 utc(instant.toLatin1().constData()), environment(),
                                                                 scale, &image);
        // The lit second is the "07" at 3 o'clock on the seconds ring (radius 207 units,
        // 0.92 / 480 of the shorter side each); the minute ring's 07 lies far inside it.
        const QPointF threeOClock(scale * (960 + 207 * 0.92 * 1080 / 480), scale * 540);
        std::optional<QRectF> lit;
        for (const test::TextInk& t : texts)
            if (t.text == u"07" && QLineF(t.ink.center(), threeOClock).length() < 30 * scale)
                lit = t.ink;
        QVERIFY2(lit, qPrintable(test::describeTexts(texts)));
        const QRect box = lit->toAlignedRect() & image.rect();
        // The brightest pixels of the box's first and last quarters.
        const auto brightest = [&](int from, int to) {
            int best = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = from; x <= to; ++x)
                    best = std::max(best, qGray(image.pixel(x, y)));
            return best;
        };
        const int quarter = box.width() / 4;
        const int first = brightest(box.left(), box.left() + quarter), last = brightest(box.right() - quarter, box.right());
        QVERIFY2(first >= 230 && last >= first - 10, qPrintable(QStringLiteral("%1 and %2").arg(first).arg(last)));
    }

    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = CarouselFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("carousel"));
        QCOMPARE(d.name, QStringLiteral("Carousel"));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::large);
        QCOMPARE(d.customPalettes, CarouselFace::palettes());
        QStringList ids;
        for (const FacePalette& p : CarouselFace::palettes()) {
            ids << p.id;
            QVERIFY(!p.isLight);
        }
        QCOMPARE(ids, (QStringList{"steel", "gunmetal", "brass", "copper", "titanium", "mono"}));
        const FacePalette& brass = CarouselFace::palettes()[2];
        QCOMPARE(brass.name, QStringLiteral("Brass"));
        QCOMPARE(brass.accent, Color::rgb255(205, 170, 92));
        QCOMPARE(brass.faint, Color::rgb255(210, 180, 110, 0.3));
        QCOMPARE(CarouselFace::palettes()[5], FacePalette::mono());
    }

    // The live values stand in the groove at 3 o'clock; half a second later the
    // seconds ring has turned 3 degrees anticlockwise and still lights 00.
    void liveValuesGlideToThreeOClock()
    {
        const QSize size(960, 960);
        const Dial dial{size};
        const FaceEnvironment env = environment();
        const QImage onTheSecond = render(size, utc("2024-05-01T15:00:00Z"), env);
        const QImage halfPast = render(size, Date(utc("2024-05-01T15:00:00Z").secondsSinceReferenceDate + 0.5), env);

        // Hours "3" and minutes "00" sit on the horizontal through the centre.
        for (const double radius : {104.0, 166.0}) {
            const WhiteInk ink = whiteInk(onTheSecond, dial, QRectF(radius - 30, -25, 60, 50));
            QVERIFY2(ink.count > 20, "no lit label at 3 o'clock");
            QVERIFY(std::abs(ink.cx - dial.at(radius, 0).x()) < 2.5 * dial.k());
            QVERIFY(std::abs(ink.cy - dial.at(radius, 0).y()) < 2.5 * dial.k());
        }
        // The seconds label's left half (its right half lies under the groove's shade).
        const QRectF secondsBox(185, -35, 25, 70);
        const WhiteInk still = whiteInk(onTheSecond, dial, secondsBox);
        const WhiteInk turned = whiteInk(halfPast, dial, secondsBox);
        QVERIFY(still.count > 10 && turned.count > 10);
        QVERIFY(std::abs(still.cy - dial.at(0, 0).y()) < 2.5 * dial.k());
        // 3 degrees anticlockwise at radius 207 lifts the label by 207 sin 3° ≈ 10.8 units.
        const double lift = (still.cy - turned.cy) / dial.k();
        QVERIFY2(std::abs(lift - 207 * std::sin(3 * M_PI / 180)) < 1.5, qPrintable(QString::number(lift)));
        // Minutes and hours barely move in half a second.
        const WhiteInk minutes = whiteInk(halfPast, dial, QRectF(136, -25, 60, 50));
        QVERIFY(std::abs(minutes.cy - dial.at(0, 0).y()) < 2.5 * dial.k());
    }

    void reducedMotionStepsOncePerSecond()
    {
        const QSize size(600, 600);
        FaceEnvironment env = environment();
        const Date whole = utc("2024-05-01T15:04:05Z");
        const Date later = Date(whole.secondsSinceReferenceDate + 0.6);
        const QImage moving = render(size, later, env);
        QVERIFY(moving != render(size, whole, env));
        env.reducedMotion = true;
        QCOMPARE(render(size, later, env), render(size, whole, env));
        QVERIFY(render(size, later, env) != render(size, utc("2024-05-01T15:04:06Z"), env));
    }

    // Midnight and noon both light "12" on the hour ring, wider than a lone "3".
    void hourRingLightsTwelve_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("twoDigits");
        QTest::newRow("midnight") << "2024-05-01T00:00:00Z" << true;
        QTest::newRow("noon") << "2024-05-01T12:00:00Z" << true;
        QTest::newRow("three") << "2024-05-01T03:00:00Z" << false;
        QTest::newRow("fifteen") << "2024-05-01T15:00:00Z" << false;
    }
    void hourRingLightsTwelve()
    {
        QFETCH(QString, instant);
        QFETCH(bool, twoDigits);
        const QSize size(960, 960);
        const Dial dial{size};
        const QImage image = render(size, utc(instant.toLatin1().constData()), environment());
        const WhiteInk ink = whiteInk(image, dial, QRectF(74, -25, 60, 50));
        QVERIFY(ink.count > 20);
        const double width = (ink.right - ink.left) / dial.k();
        // Bold 28: "12" is about 28 units wide, "3" about 15.
        if (twoDigits)
            QVERIFY2(width > 22, qPrintable(QString::number(width)));
        else
            QVERIFY2(width < 20, qPrintable(QString::number(width)));
    }

    // The read-out always reads the 24-hour time, whatever the twelve-hour setting.
    void readOutIgnoresTwelveHour()
    {
        const QSize size(600, 600);
        FaceEnvironment env = environment();
        const Date d = utc("2024-05-01T15:04:05Z");
        const QImage twentyFour = render(size, d, env);
        env.twelveHour = true;
        QCOMPARE(render(size, d, env), twentyFour);
        // The plaque's text changes with the time while the panel around it stays.
        const Dial dial{size};
        const QRect plaque = QRectF(dial.at(-185, -17), dial.at(-53, 17)).toRect();
        const QImage other = render(size, utc("2024-05-01T15:04:06Z"), environment());
        QVERIFY(twentyFour.copy(plaque) != other.copy(plaque));
        QVERIFY(whiteInk(twentyFour, dial, QRectF(-185, -17, 132, 34)).count > 30);
    }

    // The panel hides the left half of the turning rings: below the plaque it
    // looks the same whatever the time.
    void panelHidesTheLeftHalf()
    {
        const QSize size(600, 600);
        const Dial dial{size};
        const QRect lowerLeft = QRectF(dial.at(-225, 30), dial.at(-3, 200)).toRect();
        const QRect upperLeft = QRectF(dial.at(-225, -200), dial.at(-3, -30)).toRect();
        const QImage a = render(size, utc("2024-05-01T15:04:05Z"), environment());
        const QImage b = render(size, utc("2024-05-01T09:47:38Z"), environment());
        QCOMPARE(a.copy(lowerLeft), b.copy(lowerLeft));
        QCOMPARE(a.copy(upperLeft), b.copy(upperLeft));
        // The panel's grey there is near white level 0.05 to 0.09, far darker than steel.
        const QColor grey = a.pixelColor(dial.at(-150, 150).toPoint());
        QVERIFY2(grey.red() >= 10 && grey.red() <= 25 && grey.red() == grey.blue(), qPrintable(grey.name()));
        // The right half follows the time.
        const QRect right = QRectF(dial.at(20, -200), dial.at(200, 200)).toRect();
        QVERIFY(a.copy(right) != b.copy(right));
    }

    // The dial stays round, sized by the shorter side, centred on any canvas.
    void dialIsRoundAndCentred_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(1200, 700);
        QTest::newRow("tall") << QSize(500, 900);
        QTest::newRow("square") << QSize(640, 640);
    }
    void dialIsRoundAndCentred()
    {
        QFETCH(QSize, size);
        const FaceEnvironment env = environment();
        const QImage image = render(size, utc("2024-05-01T15:04:05Z"), env);
        const QColor background = env.palette.background.toQColor();
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(1, 1)), background, 1));
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(size.width() - 2, size.height() - 2)), background, 1));
        const QPointF c(size.width() / 2.0, size.height() / 2.0);
        const double radius = 0.92 * 476 / 480 * std::min(size.width(), size.height()) / 2;
        // Around the left half the dark panel marks the dial's edge; on the right
        // and at the bottom the shading darkens it towards the rim. (Near 12
        // o'clock, right of the panel, the dial's shading is too faint to see.)
        for (const double degrees : {0.0, 30.0, 60.0, 90.0, 135.0, 180.0, 225.0, 260.0}) {
            const double a = degrees * M_PI / 180;
            const QPointF dir(std::cos(a), std::sin(a));
            const QColor inside = test::qColorAt(image, c + (radius - 3) * dir);
            const QColor outside = test::qColorAt(image, c + (radius + 3) * dir);
            QVERIFY2(!test::colorNear(inside, background, 6), qPrintable(QStringLiteral("inside at %1°").arg(degrees)));
            QVERIFY2(test::colorNear(outside, background, 1), qPrintable(QStringLiteral("outside at %1°").arg(degrees)));
        }
    }

    // Every palette, mono included, draws the same dial in its own colours.
    void palettes_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < CarouselFace::palettes().size(); ++i)
            QTest::newRow(qPrintable(CarouselFace::palettes()[i].id)) << i;
    }
    void palettes()
    {
        QFETCH(int, index);
        const QSize size(600, 600);
        FaceEnvironment env = environment();
        env.palette = CarouselFace::palettes()[index];
        const QImage image = render(size, utc("2024-05-01T15:04:05Z"), env);
        QVERIFY(test::colorNear(test::qColorAt(image, QPointF(2, 2)), env.palette.background.toQColor(), 1));
        // The rim on the left: the accent at 0.45 over the panel's grey, which is
        // white level 0.09 - 0.04 × 233 / 238 there.
        const Dial dial{size};
        const QColor rim = image.pixelColor(dial.at(-233, 0).toPoint());
        const double grey = 0.09 - 0.04 * 233 / 238;
        const Color a = env.palette.accent;
        const QColor expected =
            Color(0.45 * a.red + 0.55 * grey, 0.45 * a.green + 0.55 * grey, 0.45 * a.blue + 0.55 * grey).toQColor();
        QVERIFY2(test::colorNear(rim, expected, 6), qPrintable(rim.name() + " vs " + expected.name()));
        if (index > 0) {
            FaceEnvironment steel = environment();
            QVERIFY(render(size, utc("2024-05-01T15:04:05Z"), steel) != image);
        }
    }

    void unreadFieldsChangeNothing()
    {
        const QSize size(500, 400);
        const Date d = utc("2024-05-01T10:20:30.25Z");
        const FaceEnvironment base = environment();
        const QImage reference = render(size, d, base);
        QCOMPARE(render(size, d, base), reference);  // deterministic
        QList<FaceEnvironment> changed(6, base);
        changed[0].widgetCompact = true;
        changed[1].widgetRendering = true;
        changed[2].vibrant = true;
        changed[3].language = QStringLiteral("de");
        changed[4].variantID = QStringLiteral("anything");
        changed[5].data = ScreenData{};
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(size, d, env), reference);
    }

    void localTimeUnlessUTC()
    {
        FaceEnvironment env = environment();
        const Date d = utc("2024-05-01T15:04:05Z");
        const QImage universal = render(QSize(600, 600), d, env);
        env.useUTC = false;
        const QImage local = render(QSize(600, 600), d, env);  // 11:04:05 in New York
        QVERIFY(universal != local);
        QCOMPARE(local, render(QSize(600, 600), utc("2024-05-01T11:04:05Z"), environment()));
    }

    // Neighbouring minute numbers stand apart where the ring runs level (near
    // 12 and 6 o'clock), at a widget's size and a full screen's: a column between
    // two neighbours carries none of their ink.
    void minuteNumbersStandApart_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("large widget") << QSize(364, 382);
        QTest::newRow("16:9 screen") << QSize(1600, 900);
        QTest::newRow("4:3 screen") << QSize(1024, 768);
    }
    void minuteNumbersStandApart()
    {
        QFETCH(QSize, size);
        const double scale = 2;
        // At :42:00 every minute number stands at a whole multiple of 6 degrees.
        const Date d = utc("2024-03-15T14:42:00Z");
        FaceEnvironment env = environment();
        const QImage image = test::renderFace(CarouselFace(), size, d, env, std::nullopt, scale);
        env.palette.text = env.palette.background;
        const QImage hidden = test::renderFace(CarouselFace(), size, d, env, std::nullopt, scale);
        const Dial dial{QSizeF(size)};
        // Numbers 28...31 lie 6 to 24 degrees past 12 o'clock, 53...56 as far
        // short of 6 o'clock: each pair's midpoint on the ring, as angles.
        for (const double degrees : {9.0, 15.0, 21.0, 159.0, 165.0, 171.0}) {
            const double theta = degrees * M_PI / 180;
            const QPointF mid = dial.at(166 * std::sin(theta), -166 * std::cos(theta));
            const int x = int(std::lround(mid.x() * scale));
            int inked = 0;
            for (int y = int((mid.y() - 5 * dial.k()) * scale); y <= int((mid.y() + 5 * dial.k()) * scale); ++y)
                if (!test::colorNear(image.pixelColor(x, y), hidden.pixelColor(x, y), 24))
                    ++inked;
            QVERIFY2(inked == 0, qPrintable(QStringLiteral("%1 inked pixels between the numbers at %2 degrees")
                                                .arg(inked)
                                                .arg(degrees)));
        }
    }

    // The major tick at 3 o'clock stops short of the lit seconds number in the groove:
    // along the tick's centre line its bright run ends before the number's ink.
    void majorTickClearOfTheLitSeconds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("16:9") << QSize(1920, 1080);
        QTest::newRow("4K") << QSize(3840, 2160);
        QTest::newRow("16:10") << QSize(1920, 1200);
    }
    void majorTickClearOfTheLitSeconds()
    {
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.reducedMotion = true;  // 00 stands exactly at 3 o'clock
        QImage image;
        const QList<test::TextInk> texts =
            test::renderFaceTexts(CarouselFace(), size, utc("2024-03-15T15:00:00Z"), env, 1.0, &image);
        const std::optional<QRectF> lit = test::inkOfText(texts, QStringLiteral("00"));
        QVERIFY2(lit, qPrintable(test::describeTexts(texts)));
        const Dial dial{QSizeF(size)};
        const int y = int(size.height() / 2);
        const auto bright = [&](int x) { return qGray(image.pixel(x, y)) > 90; };
        int x = int(dial.at(226, 0).x());
        QVERIFY(bright(x));  // on the tick
        while (x > 0 && bright(x - 1))
            --x;
        QVERIFY2(x > lit->right() + 0.5,
                 qPrintable(QStringLiteral("tick starts at %1, the number ends at %2").arg(x).arg(lit->right())));
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        GraphicsContext context(tiny);
        CarouselFace face;
        for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(10, 0), QSizeF(qInf(), 100), QSizeF(qQNaN(), 10)})
            face.render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
        // A date with no calendar reading still gives a frame.
        face.render(context, QSizeF(4, 4), Date(qQNaN()), environment());
    }
};

QTEST_MAIN(TestCarouselFace)
#include "tst_CarouselFace.moc"
