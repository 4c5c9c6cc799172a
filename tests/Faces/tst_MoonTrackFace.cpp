#include "Faces/MoonTrackFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Model/Astro.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <cmath>

using namespace horvex;

namespace {

using test::utc;

FaceEnvironment environment()
{
    FaceEnvironment env;
    env.palette = FacePalette::mono();
    env.reducedMotion = true;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(MoonTrackFace(), size, date, env);
}

int luminance(QColor c)
{
    return (c.red() * 3 + c.green() * 6 + c.blue()) / 10;
}

// Rows holding bright ink within a band of columns, as [first, last] runs.
QList<std::pair<int, int>> inkRows(const QImage& image, int x0, int x1, int y0, int y1, int threshold)
{
    QList<std::pair<int, int>> runs;
    int start = -1;
    for (int y = y0; y <= y1 + 1; ++y) {
        bool ink = false;
        for (int x = x0; x <= x1 && y <= y1 && !ink; ++x)
            ink = luminance(image.pixelColor(x, y)) > threshold;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            runs.append({start, y - 1});
            start = -1;
        }
    }
    return runs;
}

} // namespace

class TestMoonTrackFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = MoonTrackFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("moon-track"));
        QCOMPARE(d.name, QStringLiteral("Moon Track"));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::continuous);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"mono", "bio", "sky"}));
    }

    void craterJitter_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<double>("jitter");
        QTest::newRow("0") << 0 << 0.00233;
        QTest::newRow("1") << 1 << 0.01042;
        QTest::newRow("2") << 2 << 0.01682;
        QTest::newRow("3") << 3 << -0.00381;
        QTest::newRow("4") << 4 << 0.00029;
        QTest::newRow("5") << 5 << -0.00223;
    }
    void craterJitter()
    {
        QFETCH(int, k);
        QFETCH(double, jitter);
        QVERIFY2(std::abs(MoonTrackFace::craterJitter(k) - jitter) < 0.00001,
                 qPrintable(QString::number(MoonTrackFace::craterJitter(k), 'f', 6)));
    }

    void readingLine_data()
    {
        QTest::addColumn<double>("illumination");
        QTest::addColumn<double>("age");
        QTest::addColumn<QString>("line");
        QTest::newRow("just under a half") << 0.374 << 5.24 << QStringLiteral("37% \u00B7 AGE 5.2d");
        QTest::newRow("half rounds up") << 0.375 << 5.26 << QStringLiteral("38% \u00B7 AGE 5.3d");
        QTest::newRow("new") << 0.0 << 0.0 << QStringLiteral("0% \u00B7 AGE 0.0d");
        QTest::newRow("full") << 1.0 << 14.77 << QStringLiteral("100% \u00B7 AGE 14.8d");
    }
    void readingLine()
    {
        QFETCH(double, illumination);
        QFETCH(double, age);
        QFETCH(QString, line);
        QCOMPARE(MoonTrackFace::readingLine(illumination, age), line);
    }

    // The lit side and the terminator follow the phase. Probes are in disc radii
    // from the centre, clear of the craters.
    void litPart_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QList<double>>("litProbes");   // x offsets at the centre row that must be lit
        QTest::addColumn<QList<double>>("darkProbes");  // ... that must not
        QTest::newRow("new moon") << "2024-04-08T18:21:00Z" << QList<double>{} << QList<double>{-0.6, 0.6, 0.0};
        QTest::newRow("waxing crescent") << "2024-04-12T06:00:00Z" << QList<double>{0.85} << QList<double>{-0.6, 0.0};
        QTest::newRow("first quarter") << "2024-04-15T19:13:00Z" << QList<double>{0.6, 0.85} << QList<double>{-0.6, -0.85};
        QTest::newRow("waxing gibbous") << "2024-04-19T12:00:00Z" << QList<double>{0.6, 0.0} << QList<double>{-0.9};
        QTest::newRow("full moon") << "2024-04-23T23:49:00Z" << QList<double>{-0.6, 0.0, 0.6} << QList<double>{};
        QTest::newRow("last quarter") << "2024-05-01T11:27:00Z" << QList<double>{-0.6, -0.85} << QList<double>{0.6, 0.85};
        QTest::newRow("waning crescent") << "2024-05-05T06:00:00Z" << QList<double>{-0.85} << QList<double>{0.6, 0.0};
    }
    void litPart()
    {
        QFETCH(QString, instant);
        QFETCH(QList<double>, litProbes);
        QFETCH(QList<double>, darkProbes);
        const Date date = utc(instant.toLatin1().constData());
        const FaceEnvironment env = environment();
        const QImage image = render(QSize(400, 400), date, env);
        const double cx = 200, cy = 160, r = 136;
        // Mono: the lit accent is white; the unlit disc is faint white (about 0.12 in all).
        for (double u : litProbes) {
            const QColor c = image.pixelColor(int(cx + u * r), int(cy));
            QVERIFY2(luminance(c) > 170, qPrintable(QStringLiteral("lit %1: %2").arg(u).arg(luminance(c))));
        }
        for (double u : darkProbes) {
            const QColor c = image.pixelColor(int(cx + u * r), int(cy));
            QVERIFY2(luminance(c) < 140, qPrintable(QStringLiteral("dark %1: %2").arg(u).arg(luminance(c))));
        }
        // Outside the glow the background is the palette's.
        QCOMPARE(image.pixelColor(398, 398), env.palette.background.toQColor());
    }

    // Illumination exactly one half lights exactly the half on the lit side.
    void halfMoonTerminatorIsTheDiameter()
    {
        // Find the instant of first quarter to within a second.
        Date lo = utc("2024-04-14T00:00:00Z"), hi = utc("2024-04-17T00:00:00Z");
        for (int i = 0; i < 40; ++i) {
            const Date mid((lo.secondsSinceReferenceDate + hi.secondsSinceReferenceDate) / 2);
            (Astro::moonState(mid).illumination < 0.5 ? lo : hi) = mid;
        }
        const QImage image = render(QSize(400, 400), hi, environment());
        // Rows clear of craters: just either side of the centre line.
        for (int y : {int(160 + 0.05 * 136), int(160 - 0.6 * 136)}) {
            QVERIFY(luminance(image.pixelColor(203, y)) > 170);
            QVERIFY(luminance(image.pixelColor(196, y)) < 140);
        }
    }

    // Craters darken the lit surface.
    void craters()
    {
        const QImage image = render(QSize(400, 400), utc("2024-04-23T23:49:00Z"), environment());
        const double cx = 200, cy = 160, r = 136;
        for (int k = 0; k < 6; ++k) {
            const auto& c = MoonTrackFace::craters()[size_t(k)];
            const QColor inside = image.pixelColor(int(cx + (c.u + MoonTrackFace::craterJitter(k)) * r), int(cy + c.v * r));
            QVERIFY2(luminance(inside) < 200 && luminance(inside) > 120, qPrintable(QString::number(luminance(inside))));
        }
        QVERIFY(luminance(image.pixelColor(int(cx + 0.6 * r), int(cy))) > 240);
    }

    // Text lines at 400 × 400: the name at 328, the reading at 354, the caption at 294.72.
    void textRows()
    {
        FaceEnvironment env = environment();
        const Date date = utc("2024-04-12T06:00:00Z");
        const QImage bare = render(QSize(400, 400), date, env);
        ScreenData data;
        data.location = GeoLocation{40.71, -74.01, QStringLiteral("New York"), std::nullopt};
        data.status = DataStatus::fresh;
        env.data = data;
        const QImage placed = render(QSize(400, 400), date, env);
        // Name and reading line below the disc (it reaches y = 296).
        const auto rows = inkRows(bare, 0, 399, 305, 399, 60);
        QCOMPARE(rows.size(), 2);
        const double expected[2] = {328, 354};
        for (int i = 0; i < 2; ++i) {
            const double centre = (rows[i].first + rows[i].second) / 2.0;
            QVERIFY2(std::abs(centre - expected[i]) < 4, qPrintable(QStringLiteral("row %1 at %2").arg(i).arg(centre)));
        }
        // The caption is what the place adds: between the disc's foot (its rim reaches
        // y = 297) and the phase name, rather than across the disc.
        QRect added;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                if (placed.pixelColor(x, y) != bare.pixelColor(x, y))
                    added |= QRect(x, y, 1, 1);
        QVERIFY(!added.isEmpty());
        QVERIFY2(added.top() > 297 && added.bottom() < rows[0].first,
                 qPrintable(QStringLiteral("%1..%2").arg(added.top()).arg(added.bottom())));
        QVERIFY(std::abs(added.center().x() + 0.5 - 200) < 3);
        // Without a place (no data, or data without a location) there is no caption.
        data.location.reset();
        env.data = data;
        QCOMPARE(render(QSize(400, 400), date, env), bare);
    }

    // On every full-screen shape the place caption, the phase name and the reading
    // line stand apart, on the canvas and below the disc.
    void textsClearOfTheDisc_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("16:9") << QSize(1920, 1080);
        QTest::newRow("16:10") << QSize(1920, 1200);
        QTest::newRow("square") << QSize(800, 800);
        QTest::newRow("portrait") << QSize(1080, 1920);
        QTest::newRow("large widget") << QSize(364, 382);
    }
    void textsClearOfTheDisc()
    {
        QFETCH(QSize, size);
        FaceEnvironment env = environment();
        env.reducedMotion = false;  // the disc at its drift
        ScreenData data;
        data.location = GeoLocation{40.71, -74.01, QStringLiteral("New York"), std::nullopt};
        data.status = DataStatus::fresh;
        env.data = data;
        const Date date = utc("2024-04-12T06:00:00Z");
        QImage image;
        const QList<test::TextInk> texts = test::renderFaceTexts(MoonTrackFace(), size, date, env, 1.0, &image);
        const QString all = test::describeTexts(texts);
        QCOMPARE(texts.size(), 3);
        // The disc's lowest row: the last row down the middle column brighter than the
        // background before the first text.
        const double top = std::min({texts[0].ink.top(), texts[1].ink.top(), texts[2].ink.top()});
        int discBottom = 0;
        for (int y = 0; y < int(top); ++y)
            if (luminance(image.pixelColor(size.width() / 2, y)) > 40)
                discBottom = y;
        QVERIFY(discBottom > size.height() / 3);
        const QString crowded = test::crowdedTexts(texts, QRectF(image.rect()));
        QVERIFY2(crowded.isEmpty(), qPrintable(crowded));
        for (const test::TextInk& text : texts)
            QVERIFY2(text.ink.top() > discBottom, qPrintable(QStringLiteral("disc to %1: %2").arg(discBottom).arg(all)));
    }

    // The percentage alone in a compact widget, under a larger disc.
    void compactWidget()
    {
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        const QSize size(200, 200);
        const QImage image = render(size, utc("2024-04-23T23:49:00Z"), env);
        // Disc radius 84 about (100, 84): lit near its right and left limbs.
        QVERIFY(luminance(image.pixelColor(100 + 75, 84)) > 170);
        QVERIFY(luminance(image.pixelColor(100 - 75, 84)) > 170);
        // "100%" stands whole in the band between the disc (which ends at 168) and the
        // bottom edge, centred across, rather than half on the disc.
        const QList<test::TextInk> texts = test::renderFaceTexts(MoonTrackFace(), size, utc("2024-04-23T23:49:00Z"), env);
        QCOMPARE(texts.size(), 1);
        const QRectF ink = texts[0].ink;
        QVERIFY2(ink.top() > 169 && ink.bottom() <= 200,
                 qPrintable(QStringLiteral("%1..%2").arg(ink.top()).arg(ink.bottom())));
        QVERIFY(ink.width() > 40);
        QVERIFY2(std::abs(ink.center().x() - 100) < 4, qPrintable(QString::number(ink.center().x())));
        // Its ink is bright on the pixels too, and nothing bright lies between it and the disc.
        const auto rows = inkRows(image, 0, 199, 169, 199, 200);
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0].first >= int(ink.top()) - 1);
    }

    // The disc drifts with time unless motion is reduced; the text never moves.
    void drift()
    {
        FaceEnvironment still = environment();
        FaceEnvironment moving = environment();
        moving.reducedMotion = false;
        const QSize size(400, 400);
        // The lit full disc's middle row spans the limb to limb.
        const auto centreX = [](const QImage& image) {
            int left = -1, right = -1;
            for (int x = 0; x < image.width(); ++x)
                if (luminance(image.pixelColor(x, 160)) > 200) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
            return (left + right + 1) / 2.0;
        };
        double spread = 0;
        for (double minutes : {0.0, 1.5, 3.0, 4.5}) {
            const Date date = utc("2024-04-23T23:49:00Z").addingTimeInterval(minutes * 60);
            const QImage pinned = render(size, date, still);
            QVERIFY2(std::abs(centreX(pinned) - 200) <= 0.5, qPrintable(QString::number(centreX(pinned))));
            const QImage drifting = render(size, date, moving);
            spread = std::max(spread, std::abs(centreX(drifting) - 200));
            QVERIFY(std::abs(centreX(drifting) - 200) <= 0.012 * 136 + 1);
            // The text stays put (the glow under it moves, so compare where the bright ink lies).
            const auto textInk = [](const QImage& image) {
                return test::inkBounds(image.copy(0, 310, 400, 90), QColor(Qt::black), 200);
            };
            QCOMPARE(textInk(drifting), textInk(pinned));
        }
        QVERIFY(spread >= 0.5);
    }

    void discCentreIsEven_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1200x800") << QSize(1200, 800);
        QTest::newRow("400x400") << QSize(400, 400);
    }

    void discCentreIsEven()
    {
        // At new moon the disc's middle is its own colour over the glow: no speck
        // where the glow's gradient has its centre.
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-04-08T18:21:00Z"), environment());
        const QPoint centre(size.width() / 2, int(0.4 * size.height()));
        const QColor reference = image.pixelColor(centre + QPoint(6, 0));
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx)
                QVERIFY2(test::colorNear(image.pixelColor(centre + QPoint(dx, dy)), reference, 3),
                         qPrintable(QStringLiteral("%1,%2").arg(dx).arg(dy)));
    }

    void palettes()
    {
        const Date date = utc("2024-04-19T12:00:00Z");
        for (const FacePalette& palette : MoonTrackFace::descriptor().customPalettes) {
            FaceEnvironment env = environment();
            env.palette = palette;
            const QImage image = render(QSize(400, 400), date, env);
            QCOMPARE(image.pixelColor(2, 398), palette.background.toQColor());
            const QColor lit = image.pixelColor(int(200 + 0.6 * 136), 160);
            QVERIFY2(test::colorNear(lit, palette.accent.toQColor(), 40), qPrintable(palette.id));
        }
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x300") << QSize(0, 300);
        QTest::newRow("300x0") << QSize(300, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("20x20") << QSize(20, 20);
        QTest::newRow("3000x200") << QSize(3000, 200);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-04-19T12:00:00Z"), environment());
        if (size.isEmpty())
            return;
        // The background covers the canvas; the disc lies within it.
        QCOMPARE(image.pixelColor(size.width() - 1, size.height() - 1).alpha(), 255);
        if (size.width() == 3000) {
            // r = 68 about (1500, 80): lit on the right.
            QVERIFY(luminance(image.pixelColor(1500 + 40, 80)) > 170);
            QVERIFY(luminance(image.pixelColor(1500 - 200, 80)) < 40);
        }
    }

    void deterministic()
    {
        FaceEnvironment env = environment();
        env.reducedMotion = false;
        env.data = ScreenData::mock();
        const Date date = utc("2024-04-19T12:00:00.500Z");
        render(QSize(1200, 800), date, env);
        QCOMPARE(render(QSize(1200, 800), date, env), render(QSize(1200, 800), date, env));
    }
};

QTEST_MAIN(TestMoonTrackFace)
#include "tst_MoonTrackFace.moc"
