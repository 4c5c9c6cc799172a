#include "Faces/MyceliumFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/ClockTime.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment(bool reducedMotion = true)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = reducedMotion;
    env.palette = FacePalette::phosphorGreen();
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(MyceliumFace(), size, date, env);
}

// Pixels of a region unlike the background by more than a tolerance.
int inkIn(const QImage& image, const QRect& region, QColor background, int tolerance = 6)
{
    int n = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += !test::colorNear(image.pixelColor(x, y), background, tolerance);
    return n;
}

// Pixels of a compact frame (the network alone, over the whole canvas) that
// lie beyond the root glow: there only branches, nodes and sparks are drawn.
int branchInk(const QImage& image, const FacePalette& palette)
{
    const QSizeF size(image.size());
    const double base = 0.46 * std::min(size.width(), size.height());
    const QPointF c(size.width() / 2, size.height() / 2);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (std::hypot(x - c.x(), y - c.y()) > 0.72 * base
                && !test::colorNear(image.pixelColor(x, y), palette.background.toQColor(), 6))
                ++n;
    return n;
}

// Whether the panel's time shows a string: the pixels in the text colour of
// the time's area are those of the string set alone where the face sets it.
void checkTimeShown(const QImage& image, QSize size, const FacePalette& palette, const QString& time, int second)
{
    const QRectF area = MyceliumFace::networkArea(QSizeF(size), false);
    const QRectF panel = size.width() >= size.height()
                             ? QRectF(area.width(), 0, size.width() - area.width(), size.height())
                             : QRectF(0, area.height(), size.width(), size.height() - area.height());
    const double m = std::min(panel.width(), panel.height());
    QRectF timeBox;
    const QImage alone = test::renderDrawing(size, [&](GraphicsContext& c) {
        c.fill(Path::rect(QRectF(QPointF(0, 0), QSizeF(size))), Shading::color(palette.background));
        const auto group = [&](double k) {
            return std::pair{c.resolve(Text(time)
                                           .font(Font::system(0.34 * m * k, FontWeight::semibold, FontDesign::monospaced))
                                           .foregroundColor(palette.text)),
                             c.resolve(Text(QString::asprintf("%02d", second))
                                           .font(Font::system(0.102 * m * k, FontWeight::regular, FontDesign::monospaced)))};
        };
        auto [t, s] = group(1);
        const double width = t.measure().width() + 0.2 * 0.102 * m + s.measure().width();
        const double k = width > 0.9 * panel.width() ? 0.9 * panel.width() / width : 1;
        std::tie(t, s) = group(k);
        const QSizeF ts = t.measure();
        const double left = panel.center().x() - (ts.width() + 0.2 * 0.102 * m * k + s.measure().width()) / 2;
        const QPointF at(left, panel.center().y() - 0.06 * m);
        c.draw(t, at, UnitPoint::leading());
        timeBox = QRectF(left, at.y() - ts.height() / 2, ts.width(), ts.height());
    });
    const QColor text = palette.text.toQColor();
    int expected = 0, mismatched = 0;
    const QRect box = timeBox.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const bool want = test::colorNear(alone.pixelColor(x, y), text, 40);
            expected += want;
            mismatched += want != test::colorNear(image.pixelColor(x, y), text, 40);
        }
    QVERIFY2(expected > 200, "the reference time has ink");
    QVERIFY2(mismatched <= expected / 25, qPrintable(QStringLiteral("%1 of %2 pixels of \"%3\" differ")
                                                         .arg(mismatched)
                                                         .arg(expected)
                                                         .arg(time)));
}

} // namespace

class TestMyceliumFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = MyceliumFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("mycelium"));
        QCOMPARE(d.name, QStringLiteral("Mycelium"));
        QCOMPARE(d.blurb, QStringLiteral("A bioluminescent fungal network grows branch by branch across the day "
                                         "beside a large live clock."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"phosphor-green", "bio", "ultraviolet"}));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
    }

    // The first day of 2026 grows 481 branches from its first root and 139
    // from its second, then reaches the limit: whatever the scale.
    void generator_data()
    {
        QTest::addColumn<double>("base");
        QTest::newRow("small") << 40.0;
        QTest::newRow("1080p") << 0.46 * 1080;
        QTest::newRow("huge") << 5000.0;
    }
    void generator()
    {
        QFETCH(double, base);
        const QPointF centre(3 * base, 2 * base);
        const auto net = MyceliumFace::grow(20260101u, centre, base);
        QCOMPARE(net.size(), std::size_t(620));
        QList<int> roots;
        for (std::size_t i = 0; i < net.size(); ++i)
            if (net[i].gen == 0)
                roots << int(i);
        QCOMPARE(roots, (QList<int>{0, 481}));
        const auto unit = MyceliumFace::grow(20260101u, QPointF(0, 0), 1.0);
        for (std::size_t i = 0; i < net.size(); ++i) {
            const auto& b = net[i];
            QVERIFY(b.gen >= 0 && b.gen <= 6);
            QVERIFY(b.birth >= 0 && b.birth <= 0.975);
            QVERIFY(b.sway >= 0 && b.sway < 6.283 && b.pulse >= 0 && b.pulse < 6.283);
            QVERIFY(std::hypot(b.x2 - b.x, b.y2 - b.y) >= 0.03 * base * (1 - 1e-9));
            // The same network at another scale, point for point.
            QCOMPARE(b.birth, unit[i].birth);
            QVERIFY(std::abs((b.x2 - centre.x()) / base - unit[i].x2) < 1e-9);
            // Every branch but a root starts where an earlier one of the
            // generation above ends.
            if (b.gen > 0) {
                bool found = false;
                for (std::size_t j = 0; j < i && !found; ++j)
                    found = net[j].gen == b.gen - 1 && net[j].x2 == b.x && net[j].y2 == b.y;
                QVERIFY(found);
            } else {
                QCOMPARE(QPointF(b.x, b.y), centre);
            }
        }
        // Another day grows another network.
        QVERIFY(MyceliumFace::grow(20260102u, centre, base) != net);
    }

    void daySeed_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<uint>("seed");
        QTest::newRow("utc") << "2026-01-01T03:00:00Z" << true << 20260101u;
        // 03:00 UTC is still the last evening of 2025 in New York.
        QTest::newRow("local") << "2026-01-01T03:00:00Z" << false << 20251231u;
        QTest::newRow("leap day") << "2024-02-29T12:00:00Z" << true << 20240229u;
    }
    void daySeed()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(uint, seed);
        QCOMPARE(MyceliumFace::daySeed(*Date::fromISO8601(instant), useUTC), std::uint32_t(seed));
        QCOMPARE(MyceliumFace::daySeed(Date(qQNaN()), useUTC), std::uint32_t(20000101));
    }

    void areas_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QRectF>("area");
        QTest::newRow("landscape") << QSize(1000, 600) << false << QRectF(0, 0, 590, 600);
        QTest::newRow("portrait") << QSize(600, 1000) << false << QRectF(0, 0, 600, 600);
        QTest::newRow("compact") << QSize(600, 1000) << true << QRectF(0, 0, 600, 1000);
    }
    void areas()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(QRectF, area);
        QCOMPARE(MyceliumFace::networkArea(QSizeF(size), compact), area);
        // The caption is centred under the network.
        if (!compact) {
            const QImage image = render(size, utc("2026-01-01T00:00:00Z"), environment());
            const int y = int(area.height() - std::max(0.05 * size.height(), 26.0));
            const QRect band(0, y - 6, size.width(), 12);
            QRect ink;
            for (int yy = band.top(); yy <= band.bottom(); ++yy)
                for (int x = 0; x < size.width(); ++x)
                    if (!test::colorNear(image.pixelColor(x, yy), FacePalette::phosphorGreen().background.toQColor(), 20))
                        ink |= QRect(x, yy, 1, 1);
            QVERIFY(!ink.isEmpty());
            // (The tracking after the last letter leaves the ink a little left.)
            QVERIFY(std::abs(ink.center().x() - area.center().x()) <= 0.006 * area.height() + 2);
            QVERIFY(ink.right() < area.right());
        }
    }

    // Nothing has grown at midnight; the network spreads through the day.
    void growth_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        QTest::newRow("midnight") << "2026-01-01T00:00:00Z" << true << 0 << 0;
        QTest::newRow("early morning") << "2026-01-01T04:00:00Z" << true << 100 << 20000;
        QTest::newRow("noon") << "2026-01-01T12:00:00Z" << true << 2000 << 200000;
        QTest::newRow("local midnight") << "2026-01-01T05:00:00Z" << false << 0 << 0;
        QTest::newRow("last second") << "2026-01-01T23:59:59Z" << true << 8000 << 400000;
    }
    void growth()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(int, least);
        QFETCH(int, most);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.widgetCompact = true;
        const int ink = branchInk(render(QSize(1000, 700), *Date::fromISO8601(instant), env), env.palette);
        QVERIFY2(ink >= least && ink <= most, qPrintable(QString::number(ink)));
    }

    // The day's layout only grows: what shows in the morning still shows in
    // the afternoon, and the next day draws another network.
    void oneLayoutPerDay()
    {
        const QSize size(900, 600);
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        const QImage morning = render(size, utc("2026-01-01T09:00:00Z"), env);
        const QImage afternoon = render(size, utc("2026-01-01T15:00:00Z"), env);
        const QImage nextDay = render(size, utc("2026-01-02T15:00:00Z"), env);
        const QColor bg = env.palette.background.toQColor();
        int morningInk = 0, kept = 0, same = 0, afternoonInk = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                if (std::hypot(x - 450, y - 300) < 0.75 * 0.46 * 600)
                    continue;
                const bool a = !test::colorNear(morning.pixelColor(x, y), bg, 10);
                const bool b = !test::colorNear(afternoon.pixelColor(x, y), bg, 10);
                const bool c = !test::colorNear(nextDay.pixelColor(x, y), bg, 10);
                morningInk += a;
                kept += a && b;
                afternoonInk += b;
                same += b && c;
            }
        QVERIFY(morningInk > 100);
        QVERIFY(kept >= morningInk * 95 / 100);
        QVERIFY(afternoonInk > morningInk);
        QVERIFY(same < afternoonInk * 80 / 100);
    }

    void timeShown_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("second");
        QTest::newRow("utc 24h") << "2026-03-14T21:07:42Z" << true << false << QSize(1200, 800) << "21:07" << 42;
        QTest::newRow("local 24h") << "2026-03-14T21:07:42Z" << false << false << QSize(1920, 1080) << "17:07" << 42;
        QTest::newRow("local 12h") << "2026-03-14T21:07:42Z" << false << true << QSize(1200, 800) << "5:07" << 42;
        QTest::newRow("midnight 12h") << "2026-03-14T00:00:05Z" << true << true << QSize(800, 1100) << "12:00" << 5;
    }
    void timeShown()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QSize, size);
        QFETCH(QString, time);
        QFETCH(int, second);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        const QImage image = render(size, *Date::fromISO8601(instant), env);
        checkTimeShown(image, size, env.palette, time, second);
        // The whole group stays on the canvas: nothing of it touches the right edge.
        const QRect edge(size.width() - 2, 0, 2, size.height());
        QCOMPARE(inkIn(image, edge, env.palette.background.toQColor(), 30), 0);
    }

    void palettes_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("vibrant");
        QTest::newRow("phosphor green") << "phosphor-green" << false;
        QTest::newRow("bio") << "bio" << false;
        QTest::newRow("ultraviolet") << "ultraviolet" << false;
        QTest::newRow("vibrant") << "bio" << true;
    }
    void palettes()
    {
        QFETCH(QString, palette);
        QFETCH(bool, vibrant);
        FaceEnvironment env = environment();
        env.palette = FacePalette::by(palette, MyceliumFace::descriptor().customPalettes);
        QCOMPARE(env.palette.id, palette);
        env.vibrant = vibrant;
        const FacePalette working = vibrant ? env.palette.vibrantSafe() : env.palette;
        const QSize size(1200, 800);
        const QImage image = render(size, utc("2026-03-14T21:07:42Z"), env);
        QCOMPARE(test::qColorAt(image, QPointF(1, size.height() - 2)), working.background.toQColor());
        checkTimeShown(image, size, working, QStringLiteral("21:07"), 42);
        // The root glow takes the accent; the branches keep their own blue.
        const QRectF area = MyceliumFace::networkArea(QSizeF(size), false);
        const QColor glow = test::qColorAt(image, area.center() + QPointF(0.1 * 0.46 * 800, 0.05 * 0.46 * 800));
        const QColor accent = working.accent.toQColor();
        const QColor bg = working.background.toQColor();
        // Brighter than the background in each channel where the accent is.
        QVERIFY(glow.red() >= bg.red() && glow.green() >= bg.green() && glow.blue() >= bg.blue());
        if (!vibrant)
            QVERIFY((accent.green() > accent.red()) == (glow.green() - bg.green() > glow.red() - bg.red()));
    }

    // The whole day's network stays inside its area, clear of its edges (no hard line where
    // the panel begins) and, beside the panel, above the caption. The network's ink is what
    // the last second of the day adds to its first (no branch grown yet, the same still
    // root glow); the caption's own change is left out.
    void networkStaysInItsArea_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("day");
        for (const char* day : {"2026-12-15", "2026-01-01", "2025-03-20", "2024-07-04", "2026-02-10"}) {
            const QString d = QString::fromLatin1(day);
            QTest::addRow("16:9 %s", day) << QSize(1920, 1080) << false << d;
            QTest::addRow("portrait %s", day) << QSize(1080, 1920) << false << d;
            QTest::addRow("medium widget %s", day) << QSize(364, 170) << true << d;
        }
        QTest::newRow("16:10") << QSize(1920, 1200) << false << "2026-12-15";
        QTest::newRow("square") << QSize(800, 800) << false << "2026-12-15";
        QTest::newRow("large widget") << QSize(364, 382) << true << "2026-12-15";
        QTest::newRow("extra large widget") << QSize(768, 382) << true << "2026-12-15";
    }
    void networkStaysInItsArea()
    {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        QFETCH(QString, day);
        FaceEnvironment env = environment();
        env.widgetCompact = compact;
        QImage bare, grown;
        const auto at = [&](const char* time) { return utc(qPrintable(day + QLatin1String(time))); };
        const QList<test::TextInk> bareTexts =
            test::renderFaceTexts(MyceliumFace(), size, at("T00:00:00Z"), env, 1, &bare);
        const QList<test::TextInk> grownTexts =
            test::renderFaceTexts(MyceliumFace(), size, at("T23:59:59Z"), env, 1, &grown);
        const QRect area = MyceliumFace::networkArea(QSizeF(size), compact).toRect();
        QRectF caption;
        for (const QList<test::TextInk>* texts : {&bareTexts, &grownTexts})
            if (const auto ink = test::inkOfText(*texts, QStringLiteral("MYCELIAL NETWORK")))
                caption |= *ink;
        QCOMPARE(caption.isEmpty(), compact);
        const QRect skip = caption.toAlignedRect().adjusted(-1, -1, 1, 1);
        int ink = 0, lowest = -1;
        QStringList onEdge;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                if (skip.contains(x, y) || test::colorNear(grown.pixelColor(x, y), bare.pixelColor(x, y), 6))
                    continue;
                ++ink;
                lowest = std::max(lowest, y);
                const bool edge = x == area.left() || x == area.right() || y == area.top() || y == area.bottom();
                if (edge && onEdge.size() < 5)
                    onEdge << QStringLiteral("(%1, %2)").arg(x).arg(y);
            }
        QVERIFY2(ink > 500, qPrintable(QString::number(ink)));
        if (!compact)
            QVERIFY2(lowest < caption.top(),
                     qPrintable(QStringLiteral("network down to %1, caption from %2").arg(lowest).arg(caption.top())));
        QVERIFY2(onEdge.isEmpty(),
                 qPrintable(QStringLiteral("network on its area's edge at ") + onEdge.join(QStringLiteral(", "))));
    }

    // A compact widget draws the network alone, centred on the whole canvas.
    void compact()
    {
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        const QSize size(500, 300);
        const QImage image = render(size, utc("2026-01-01T00:00:00Z"), env);
        const QRect ink = test::inkBounds(image, env.palette.background.toQColor(), 3);
        QVERIFY(!ink.isEmpty());
        QVERIFY(std::abs(ink.center().x() - 250) <= 2 && std::abs(ink.center().y() - 150) <= 2);
        QVERIFY(ink.width() <= 2 * 0.7 * 0.46 * 300 + 2);
        // At noon branches spread over the canvas, and no text is drawn: the
        // picture is the same whatever the clock settings say.
        const QImage noon = render(size, utc("2026-01-01T12:00:00Z"), env);
        env.twelveHour = true;
        QCOMPARE(render(size, utc("2026-01-01T12:00:00Z"), env), noon);
        QVERIFY(test::inkBounds(noon, env.palette.background.toQColor(), 3).width() > ink.width());
    }

    // Reduced motion: still within a second, apart from the clock; otherwise
    // the network sways and twinkles from frame to frame.
    void motion()
    {
        const QSize size(900, 600);
        const Date date = utc("2026-01-01T15:00:00.100Z");
        FaceEnvironment env = environment(true);
        QCOMPARE(render(size, date, env), render(size, date.addingTimeInterval(0.8), env));
        env.reducedMotion = false;
        const QImage a = render(size, date, env);
        QVERIFY(a != render(size, date.addingTimeInterval(0.5), env));
        QCOMPARE(render(size, date, env), a);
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
            FaceEnvironment env = environment(false);
            env.widgetCompact = compact;
            const QImage image = render(size, utc("2026-01-01T18:00:00Z"), env);
            QCOMPARE(image.size(), size);
            // Beyond the root's core the background shows in the corner.
            if (size.width() > 8 && size.height() > 8)
                QCOMPARE(test::qColorAt(image, QPointF(0, 0)), env.palette.background.toQColor());
        }
        // A canvas of no area draws nothing at all.
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            GraphicsContext context(tiny);
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-3, 5), QSizeF(5, 0), QSizeF(qQNaN(), 4)})
                MyceliumFace().render(context, s, utc("2026-01-01T18:00:00Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }

    // On a canvas drawn on the pixel grid the network's strokes, nodes and
    // sparks are drawn straight into pixels; under a transform off the grid
    // (here a shift by a millionth of a point) the painter draws them. Both
    // must give the same picture up to antialiasing.
    void pixelsMatchThePainter_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("reducedMotion");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("instant");
        QTest::newRow("evening") << QSize(900, 600) << 1.0 << false << true << "2025-03-20T21:47:02.4Z";
        QTest::newRow("still") << QSize(600, 600) << 1.0 << true << true << "2025-03-20T13:05:33.1Z";
        QTest::newRow("double scale") << QSize(450, 300) << 2.0 << false << true << "2025-03-20T18:30:12.7Z";
        QTest::newRow("with panel") << QSize(1000, 600) << 1.0 << false << false << "2025-03-20T16:02:59.9Z";
        QTest::newRow("small widget") << QSize(338, 158) << 1.0 << false << false << "2025-03-20T21:47:02.4Z";
    }
    void pixelsMatchThePainter()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(bool, reducedMotion);
        QFETCH(bool, compact);
        QFETCH(QString, instant);
        FaceEnvironment env = environment(reducedMotion);
        env.widgetCompact = compact;
        const Date date = *Date::fromISO8601(instant);
        const QImage pixels = test::renderFace(MyceliumFace(), size, date, env, env.palette.background, scale);
        const QImage painter = test::renderFaceOffGrid(MyceliumFace(), size, date, env, env.palette.background, scale);
        QCOMPARE(pixels.size(), painter.size());
        QVERIFY(pixels != painter);  // the two ways really were taken
        // The light added over the background, by either way.
        const QColor bg = env.palette.background.toQColor();
        const int ground = bg.red() + bg.green() + bg.blue();
        qint64 inkA = 0, inkB = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x) {
                const QColor a = pixels.pixelColor(x, y), b = painter.pixelColor(x, y);
                inkA += a.red() + a.green() + a.blue() - ground;
                inkB += b.red() + b.green() + b.blue() - ground;
            }
        const test::ImageDifference diff = test::imageDifference(pixels, painter);
        // Edge pixels differ by a few levels; a branch out of place, too wide
        // or in the wrong colour would move whole strokes' worth of pixels by
        // far more, and the light of the whole picture with them.
        QVERIFY2(diff.mean < 1, qPrintable(QStringLiteral("mean %1").arg(diff.mean)));
        QVERIFY2(diff.beyondNear < 0.03, qPrintable(QStringLiteral("apart %1").arg(diff.beyondNear)));
        QVERIFY2(diff.beyondFar < 0.0002, qPrintable(QStringLiteral("far %1").arg(diff.beyondFar)));
        QVERIFY2(std::abs(double(inkA - inkB)) < 0.03 * double(inkB),
                 qPrintable(QStringLiteral("light %1 against %2").arg(inkA).arg(inkB)));
    }

    // A canvas past a screen's pixels seen through a small target: the still picture and the
    // network are made of only the part that can show (made whole, such a canvas cost seconds a
    // frame under a 40 x 40 target), and that part is drawn as it is in the whole canvas.
    void partShownMatchesTheWhole_data()
    {
        QTest::addColumn<QRect>("part");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("the network's middle, shifted") << QRect(1900, 1440, 120, 90) << false;
        QTest::newRow("the panel's time, shifted") << QRect(4900, 1350, 120, 90) << false;
        QTest::newRow("the network's middle, clipped") << QRect(1900, 1440, 120, 90) << true;
    }
    void partShownMatchesTheWhole()
    {
        QFETCH(QRect, part);
        QFETCH(bool, clipped);
        FaceEnvironment env = environment(true);
        const Date date = utc("2025-03-20T21:47:02Z");
        // 18 million pixels, past a 5K screen's.
        const SizeF size(6000, 3000);
        const auto draw = [&](QSize pixels, QPoint by, bool clip) {
            return test::renderFacePart(MyceliumFace(), pixels, size, date, env, by,
                                        clip ? std::optional<QRect>(part) : std::nullopt);
        };
        const QImage whole = draw(QSize(6000, 3000), QPoint(), false);
        const QImage shown = clipped ? draw(whole.size(), QPoint(), true).copy(part) : draw(part.size(), -part.topLeft(), false);
        QVERIFY(inkIn(shown, shown.rect(), env.palette.background.toQColor()) > 200); // something is drawn there
        // Within a level: the glow's gradient and the strokes' coverage are worked out from
        // coordinates shifted by whole pixels, which may round the other way.
        const QImage expected = whole.copy(part);
        int apart = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                apart += !test::colorNear(shown.pixelColor(x, y), expected.pixelColor(x, y), 1);
        QCOMPARE(apart, 0);
    }

    // Pixels kept between frames never leak from one canvas into the next.
    void framesOfOtherSizesInBetween()
    {
        const Date date = utc("2025-03-20T21:47:02.25Z");
        FaceEnvironment env = environment(false);
        env.widgetCompact = true;
        const QImage first = render(QSize(500, 400), date, env);
        render(QSize(300, 300), date, env);
        render(QSize(500, 400), utc("2025-03-20T10:21:47Z"), env);
        QCOMPARE(render(QSize(500, 400), date, env), first);
    }

    void deterministic()
    {
        const QSize size(1000, 700);
        const Date date = utc("2026-05-05T13:14:15.678Z");
        const FaceEnvironment env = environment(false);
        const QImage a = render(size, date, env);
        // A frame of another day between them leaves no trace.
        render(size, utc("2026-07-01T13:14:15Z"), env);
        QCOMPARE(render(size, date, env), a);
    }
};

QTEST_MAIN(TestMyceliumFace)
#include "tst_MyceliumFace.moc"
