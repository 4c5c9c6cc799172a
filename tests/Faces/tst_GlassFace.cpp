#include "Faces/GlassFace.h"
#include "Platform/Surface/GraphicsContext.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace horvex;
using namespace Qt::StringLiterals;

namespace {

constexpr double pi = std::numbers::pi;

using test::utc;

FacePalette paletteWithID(const QString& id)
{
    FacePalette p = FacePalette::bio();
    p.id = id;
    return p;
}

FaceEnvironment environment(const QString& paletteID = u"aurora"_s)
{
    FaceEnvironment env;
    env.useUTC = true;
    env.reducedMotion = true;
    env.palette = paletteWithID(paletteID);
    return env;
}

// On a transparent canvas: what the face leaves unpainted stays clear.
QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(GlassFace(), size, date, env);
}

QPointF polar(QPointF centre, double angle, double radius)
{
    return centre + QPointF(std::sin(angle) * radius, -std::cos(angle) * radius);
}

int luminance(QColor c) { return (c.red() + c.green() + c.blue()) / 3; }

} // namespace

class TestGlassFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = GlassFace::descriptor();
        QCOMPARE(d.id, u"glass"_s);
        QCOMPARE(d.name, u"Glass"_s);
        QCOMPARE(d.blurb, u"A frosted glass analog clock over a drift of colored light."_s);
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QCOMPARE(d.customPalettes, GlassFace::palettes());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
    }

    void palettesFollowTheThemes()
    {
        const QList<FacePalette>& p = GlassFace::palettes();
        const QList<GlassFace::GlassTheme>& t = GlassFace::themes();
        QStringList ids, names;
        for (const FacePalette& palette : p) {
            ids << palette.id;
            names << palette.name;
        }
        QCOMPARE(ids, (QStringList{"aurora", "lagoon", "sunset", "cobalt", "mono"}));
        QCOMPARE(names, (QStringList{"Aurora", "Lagoon", "Sunset", "Cobalt", "Mono"}));
        QCOMPARE(p.size(), t.size());
        for (qsizetype i = 0; i < p.size(); ++i) {
            QCOMPARE(p[i].id, t[i].id);
            QCOMPARE(p[i].accent, t[i].second);
            QCOMPARE(p[i].background, t[i].g2);
            QCOMPARE(p[i].text, Color::white());
            QCOMPARE(p[i].faint, Color(1, 1, 1, 0.14));
            QVERIFY(!p[i].isLight);
        }
        QCOMPARE(p[0].accent.toQColor(), QColor(255, 178, 77));
        QCOMPARE(p[0].background.toQColor(), QColor(10, 10, 24));
        QCOMPARE(p[4].background, Color::black());
    }

    void themeForPalette_data()
    {
        QTest::addColumn<QString>("paletteID");
        QTest::addColumn<QString>("theme");
        QTest::newRow("aurora") << "aurora" << "aurora";
        QTest::newRow("lagoon") << "lagoon" << "lagoon";
        QTest::newRow("mono") << "mono" << "mono";
        QTest::newRow("a global palette") << "bio" << "aurora";
        QTest::newRow("case matters") << "Cobalt" << "aurora";
        QTest::newRow("empty") << "" << "aurora";
    }
    void themeForPalette()
    {
        QFETCH(QString, paletteID);
        QFETCH(QString, theme);
        QCOMPARE(GlassFace::theme(environment(paletteID)).id, theme);
    }

    // The hands at 10:10:40, stepped: the second hand and its tail in the theme's
    // second colour, the hour and minute hands pale over the frosted disc.
    void hands_data()
    {
        QTest::addColumn<QString>("paletteID");
        QTest::addColumn<QColor>("second");
        QTest::newRow("aurora") << "aurora" << QColor(255, 178, 77);
        QTest::newRow("sunset") << "sunset" << QColor(125, 240, 255);
        QTest::newRow("mono") << "mono" << QColor(255, 255, 255);
        QTest::newRow("unknown palette") << "paper" << QColor(255, 178, 77);
    }
    void hands()
    {
        QFETCH(QString, paletteID);
        QFETCH(QColor, second);
        const QSize size(800, 800);
        const QPointF c(400, 400);
        const double D = 720;
        const Date date = utc("2024-06-21T10:10:40Z");
        const QImage image = render(size, date, environment(paletteID));
        const HandAngles a = GlassFace::handAngles(date, true, false);
        for (double r : {0.06, 0.2, 0.38, -0.04, -0.08})
            QVERIFY2(test::colorNear(test::qColorAt(image, polar(c, a.second, r * D)), second, 6),
                     qPrintable(QStringLiteral("second hand at %1 D: %2").arg(r).arg(
                         test::qColorAt(image, polar(c, a.second, r * D)).name())));
        QVERIFY(!test::colorNear(test::qColorAt(image, polar(c, a.second, 0.43 * D)), second, 30));
        // Hour (to 0.26 D) and minute (to 0.36 D) hands are far lighter than the
        // bare disc at the same distance; the lights beneath the frost vary a little.
        const auto lift = [&](double angle, double r) {
            return luminance(test::qColorAt(image, polar(c, angle, r * D)))
                - luminance(test::qColorAt(image, polar(c, angle + 0.35, r * D)));
        };
        QVERIFY2(lift(a.hour, 0.15) > 40, qPrintable(QString::number(lift(a.hour, 0.15))));
        QVERIFY(std::abs(lift(a.hour, 0.3)) < 25);
        QVERIFY2(lift(a.minute, 0.3) > 35, qPrintable(QString::number(lift(a.minute, 0.3))));
        QVERIFY(std::abs(lift(a.minute, 0.4)) < 25);
        // The centre cap is the second colour.
        QVERIFY(test::colorNear(test::qColorAt(image, c + QPointF(0.012 * D, 0.012 * D)), second, 8));
    }

    // The background gradient runs from g1 at the top left to g2 at the bottom
    // right, under the lights; the mono scene is grey.
    void scene_data()
    {
        QTest::addColumn<QString>("paletteID");
        QTest::addColumn<bool>("grey");
        QTest::newRow("aurora") << "aurora" << false;
        QTest::newRow("mono") << "mono" << true;
    }
    void scene()
    {
        QFETCH(QString, paletteID);
        QFETCH(bool, grey);
        const QImage image = render(QSize(1200, 600), utc("2024-06-21T10:10:40Z"), environment(paletteID));
        bool coloured = false;
        for (const QPointF p : {QPointF(120, 36), QPointF(1104, 564), QPointF(20, 580), QPointF(1180, 20),
                                QPointF(600, 20)}) {
            const QColor px = test::qColorAt(image, p);
            QCOMPARE(px.alpha(), 255);
            const int spread = std::max({px.red(), px.green(), px.blue()}) - std::min({px.red(), px.green(), px.blue()});
            if (grey)
                QVERIFY2(spread <= 2, qPrintable(px.name()));
            coloured = coloured || spread > 20;
        }
        QCOMPARE(coloured, !grey);
    }

    // Standing still, the lights glow at their base points: the pink one near
    // the top left, the sky-blue one near the bottom right.
    void lightsAtTheirBasePoints()
    {
        const QSize size(1200, 600);
        const QImage image = render(size, utc("2024-06-21T10:10:40Z"), environment());
        const QColor pink = test::qColorAt(image, QPointF(120, 36));
        const QColor blue = test::qColorAt(image, QPointF(1104, 564));
        QVERIFY2(pink.red() > pink.blue() && pink.blue() > pink.green() && pink.red() > 80, qPrintable(pink.name()));
        QVERIFY2(blue.blue() > blue.red() && blue.green() > blue.red() && blue.blue() > 80, qPrintable(blue.name()));
        // Light fades away from its centre: far from every base point the gradient shows.
        const QColor between = test::qColorAt(image, QPointF(1180, 20));
        QVERIFY(luminance(between) < luminance(pink));
    }

    // The lights drift with the time unless reduced motion is asked for; the
    // hands then step once a second.
    void motion()
    {
        const QSize size(900, 500);
        const Date d = utc("2024-06-21T10:10:40Z");
        const QRect corner(0, 0, 150, 100);
        FaceEnvironment env = environment();
        const QImage still = render(size, d, env);
        QCOMPARE(render(size, d, env), still);  // deterministic
        QCOMPARE(render(size, d.addingTimeInterval(7), env).copy(corner), still.copy(corner));
        QCOMPARE(render(size, d.addingTimeInterval(0.5), env), still);
        env.reducedMotion = false;
        const QImage moving = render(size, d, env);
        // Three seconds on, the corner's light has moved a good way (seven
        // seconds on it would stand where it was: its swing has a 26 s period).
        QVERIFY(render(size, d.addingTimeInterval(3), env).copy(corner) != moving.copy(corner));
        QVERIFY(render(size, d.addingTimeInterval(0.5), env) != moving);
    }

    // Tinted widgets: no background and no lights; the disc, numerals and hands remain.
    void vibrant()
    {
        const QSize size(1200, 600);
        const Date date = utc("2024-06-21T10:10:40Z");
        FaceEnvironment env = environment();
        env.vibrant = true;
        const QImage image = render(size, date, env);
        for (const QPointF p : {QPointF(2, 2), QPointF(120, 36), QPointF(1104, 564), QPointF(1197, 597)})
            QCOMPARE(test::qColorAt(image, p).alpha(), 0);
        const HandAngles a = GlassFace::handAngles(date, true, false);
        QVERIFY(test::colorNear(test::qColorAt(image, polar(QPointF(600, 300), a.second, 0.2 * 540)),
                                QColor(255, 178, 77), 6));
        // The rim (white at 0.22) is the disc's outermost ink: the disc follows the
        // shorter side and stays centred.
        const QRect ink = test::inkBounds(image, QColor(0, 0, 0, 0), 40);
        QVERIFY2(std::abs(ink.width() - 540) <= 4 && std::abs(ink.height() - 540) <= 4,
                 qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
        QVERIFY(std::abs(ink.center().x() - 600) <= 2 && std::abs(ink.center().y() - 300) <= 2);
    }

    // Twelve numerals on a circle of 0.78 R.
    void numerals()
    {
        const QSize size(800, 800);
        const QPointF c(400, 400);
        const double R = 360;
        FaceEnvironment env = environment();
        env.vibrant = true;  // on a clear canvas the numerals stand out plainly
        const QImage image = render(size, utc("2024-06-21T12:00:00Z"), env);
        for (int n = 1; n <= 12; ++n) {
            const QPointF at = polar(c, 2 * pi * n / 12, 0.78 * R);
            const QRectF box(at.x() - 0.13 * R, at.y() - 0.12 * R, 0.26 * R, 0.24 * R);
            const QImage part = image.copy(box.toRect());
            // Numerals are white at 0.9 over the frosted disc: far brighter than it.
            int bright = 0;
            QRectF inkBox;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x)
                    if (part.pixelColor(x, y).alpha() > 180) {
                        ++bright;
                        inkBox |= QRectF(x, y, 1, 1);
                    }
            QVERIFY2(bright > 20, qPrintable(QStringLiteral("numeral %1").arg(n)));
            if (n == 12)
                continue;  // the hands pass under it at noon
            const QPointF centre = box.topLeft() + inkBox.center();
            QVERIFY2(QLineF(centre, at).length() < 0.03 * R,
                     qPrintable(QStringLiteral("numeral %1 at %2,%3").arg(n).arg(centre.x()).arg(centre.y())));
        }
    }

    void ignoredEnvironment()
    {
        const QSize size(400, 300);
        const Date d = utc("2024-06-21T15:30:30Z");
        const FaceEnvironment base = environment(u"lagoon"_s);
        const QImage reference = render(size, d, base);
        QList<FaceEnvironment> changed(7, base);
        changed[0].twelveHour = true;
        changed[1].language = u"ja"_s;
        changed[2].widgetCompact = true;
        changed[3].widgetRendering = true;
        changed[4].temperatureFahrenheit = true;
        changed[5].data = ScreenData::mock();
        changed[6].variantID = u"simple"_s;
        for (const FaceEnvironment& env : changed)
            QCOMPARE(render(size, d, env), reference);
        // Only the palette's id matters, not its colours.
        FaceEnvironment recoloured = base;
        recoloured.palette = FacePalette::ember();
        recoloured.palette.id = u"lagoon"_s;
        QCOMPARE(render(size, d, recoloured), reference);
        QVERIFY(render(size, d, environment(u"cobalt"_s)) != reference);
        // And local time is another reading.
        FaceEnvironment local = base;
        local.useUTC = false;
        QVERIFY(render(size, d, local) != reference);
    }

    // On the pixel grid the backdrop is made at the blur's reduced resolution and
    // enlarged; off it, it is drawn straight. Both ways show the same picture to
    // within rounding, wherever the lights have drifted.
    void reducedBackdropMatchesTheDirectOne_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("paletteID");
        QTest::addColumn<QString>("instant");
        QTest::newRow("wide") << QSize(1200, 600) << 1.0 << "aurora" << "2024-06-21T10:10:40.25Z";
        QTest::newRow("wide, lights elsewhere") << QSize(1200, 600) << 1.0 << "aurora" << "2024-06-21T10:10:53.8Z";
        QTest::newRow("tall, double scale") << QSize(300, 560) << 2.0 << "lagoon" << "2024-06-21T22:47:05.5Z";
        QTest::newRow("fractional scale") << QSize(320, 248) << 1.25 << "mono" << "2024-06-21T03:00:17.1Z";
    }
    void reducedBackdropMatchesTheDirectOne()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, paletteID);
        QFETCH(QString, instant);
        FaceEnvironment env = environment(paletteID);
        env.reducedMotion = false;
        const Date date = *Date::fromISO8601(instant);
        const QImage reduced = test::renderFace(GlassFace(), size, date, env, std::nullopt, scale);
        const QImage direct = test::renderFaceOffGrid(GlassFace(), size, date, env, std::nullopt, scale);
        QCOMPARE(reduced.size(), direct.size());
        QVERIFY(reduced != direct);  // the two ways really were taken
        // Every pixel is opaque, to the last row and column.
        for (const QPoint p : {QPoint(0, 0), QPoint(reduced.width() - 1, reduced.height() - 1),
                               QPoint(reduced.width() - 1, 0), QPoint(0, reduced.height() - 1)})
            QCOMPARE(reduced.pixelColor(p).alpha(), 255);
        // Rounding moves pixels by a level or two; a backdrop shifted by a reduced
        // pixel, blurred by another amount or short of the canvas's edge would
        // move many by far more.
        const test::ImageDifference diff = test::imageDifference(reduced, direct, 5, 12);
        QVERIFY2(diff.mean < 1, qPrintable(QStringLiteral("mean %1").arg(diff.mean)));
        QVERIFY2(diff.beyondNear == 0, qPrintable(QStringLiteral("apart %1").arg(diff.beyondNear)));
    }

    void degenerateCanvasesDrawNothing()
    {
        QImage tiny(4, 4, QImage::Format_ARGB32_Premultiplied);
        tiny.fill(Qt::transparent);
        {
            GraphicsContext context(tiny);
            for (const QSizeF s : {QSizeF(0, 0), QSizeF(-5, 10), QSizeF(qInf(), 100), QSizeF(100, qQNaN())})
                GlassFace().render(context, s, utc("2024-05-01T10:20:30Z"), environment());
        }
        QCOMPARE(tiny.pixelColor(1, 1), QColor(Qt::transparent));
    }
};

QTEST_MAIN(TestGlassFace)
#include "tst_GlassFace.moc"
