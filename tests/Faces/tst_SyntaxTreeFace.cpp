#include "Faces/SyntaxTreeFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

using namespace horvex;

namespace {

using test::utc;

const FacePalette& blackboard() { return SyntaxTreeFace::webPalettes()[0]; }
const FacePalette& whiteboard() { return SyntaxTreeFace::webPalettes()[1]; }

FaceEnvironment environment(const FacePalette& palette = blackboard())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = palette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(SyntaxTreeFace(), size, date, env, Color::rgb255(255, 0, 0));
}

double captionBand(QSize size)
{
    const double W = size.width(), H = size.height();
    return std::clamp((W > H ? 0.12 : 0.1) * H, 34.0, 96.0);
}

// The caption as it must read: the sentence in the faint colour, centred in
// the band under the tree.
QImage expectedCaption(QSize size, const QString& sentence, const FacePalette& palette)
{
    const double W = size.width(), H = size.height();
    const double B = captionBand(size);
    const double fontSize = W > H ? std::clamp(0.045 * H, 14.0, 30.0) : std::clamp(0.045 * W, 13.0, 22.0);
    return test::renderDrawing(size, [&](GraphicsContext& c) {
        c.fill(Path::rect(RectF(0, 0, W, H)), Shading::color(palette.background));
        c.draw(Text(sentence).font(Font::system(fontSize, FontWeight::regular, FontDesign::monospaced))
                   .foregroundColor(palette.faint),
               PointF(W / 2, H - B / 2));
    });
}

} // namespace

class TestSyntaxTreeFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = SyntaxTreeFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("syntax-tree"));
        QCOMPARE(d.name, QStringLiteral("Syntax Tree"));
        QCOMPARE(d.blurb,
                 QStringLiteral("Local time spoken as an English sentence and drawn as a live grammatical parse tree."));
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::medium);
        QCOMPARE(d.customPalettes, SyntaxTreeFace::webPalettes());
    }

    void palettes()
    {
        const FacePalette& b = blackboard();
        QCOMPARE(b.id, QStringLiteral("blackboard"));
        QCOMPARE(b.name, QStringLiteral("Blackboard"));
        QCOMPARE(b.accent.toQColor(), QColor(234, 240, 231));
        QCOMPARE(b.background.toQColor(), QColor(54, 68, 60));
        QCOMPARE(b.faint, Color::rgb255(234, 240, 231, 0.72));
        QVERIFY(!b.isLight);
        const FacePalette& w = whiteboard();
        QCOMPARE(w.id, QStringLiteral("whiteboard"));
        QCOMPARE(w.accent.toQColor(), QColor(21, 91, 176));
        QCOMPARE(w.text.toQColor(), QColor(15, 63, 128));
        QCOMPARE(w.background, Color::white());
        QCOMPARE(w.faint, Color::rgb255(15, 63, 128, 0.62));
        QVERIFY(w.isLight);
    }

    // The caption reads the sentence of the time shown.
    void caption_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("0:00") << "2024-05-01T00:00:00Z" << true << QSize(1200, 800) << "It is twelve o'clock.";
        QTest::newRow("12:00 local") << "2024-05-01T16:00:30Z" << false << QSize(1200, 800) << "It is twelve o'clock.";
        QTest::newRow("12:31") << "2024-05-01T12:31:00Z" << true << QSize(1200, 800) << "It is twenty-nine to one.";
        QTest::newRow("11:35") << "2024-05-01T11:35:00Z" << true << QSize(1920, 1080) << "It is twenty-five to twelve.";
        QTest::newRow("9:30") << "2024-05-01T09:30:00Z" << true << QSize(1200, 800) << "It is thirty past nine.";
        QTest::newRow("9:31") << "2024-05-01T09:31:00Z" << true << QSize(1200, 800) << "It is twenty-nine to ten.";
        QTest::newRow("15:25 local") << "2024-05-01T19:25:00Z" << false << QSize(700, 900) << "It is twenty-five past three.";
        QTest::newRow("23:40") << "2024-05-01T23:40:00Z" << true << QSize(1200, 800) << "It is twenty to twelve.";
        QTest::newRow("0:45 local winter") << "2024-01-10T05:45:00Z" << false << QSize(1200, 800) << "It is fifteen to one.";
        QTest::newRow("13:01") << "2024-05-01T13:01:00Z" << true << QSize(600, 400) << "It is one past one.";
    }
    void caption()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QSize, size);
        QFETCH(QString, sentence);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const QImage image = render(size, utc(qPrintable(instant)), env);
        const QImage expected = expectedCaption(size, sentence, env.palette);
        const int top = int(std::ceil(size.height() - captionBand(size)));
        const QRect band(0, top, size.width(), size.height() - top);
        QCOMPARE(image.copy(band), expected.copy(band));
    }

    // Phrase nodes are outlined boxes; the root "S" of a minute tree and of an
    // hour tree stands where the tree's layout puts it. The numbers are worked
    // by hand for a 1200 × 800 canvas (tree area 1200 × 704).
    void rootBox_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<double>("rootX");
        QTest::addColumn<double>("rootY");
        QTest::addColumn<double>("scale");
        // 15:25, five leaves, depth 5: spacing 150 × 1200/704; layout 1114.7 + 56
        // wide, 696 high; the root sits midway between "it" and the verb phrase.
        {
            const double A = 1200.0 / 704, spacing = A * 5 * 120 / 4;
            const double width = 4 * spacing + 92 + 56, height = 696;
            const double s = std::min(1200 / width, 704 / height);
            const double it = 0, is = spacing, amount = 2 * spacing, rel = 3 * spacing, target = 4 * spacing;
            const double pp = (rel + target) / 2, np = (amount + pp) / 2, vp = (is + np) / 2, root = (it + vp) / 2;
            const double offX = (1200 - width * s) / 2, offY = (704 - height * s) / 2;
            QTest::newRow("minute tree") << "2024-05-01T15:25:00Z" << (root + 74) * s + offX << 48 * s + offY << s;
        }
        // 15:00, four leaves, depth 3: spacing 120 × 1200/704.
        {
            const double A = 1200.0 / 704, spacing = A * 3 * 120 / 3;
            const double width = 3 * spacing + 92 + 56, height = 456;
            const double s = std::min(1200 / width, 704 / height);
            const double it = 0, is = spacing, amount = 2 * spacing, oclock = 3 * spacing;
            const double np = (amount + oclock) / 2, vp = (is + np) / 2, root = (it + vp) / 2;
            const double offX = (1200 - width * s) / 2, offY = (704 - height * s) / 2;
            QTest::newRow("hour tree") << "2024-05-01T15:00:00Z" << (root + 74) * s + offX << 48 * s + offY << s;
        }
    }
    void rootBox()
    {
        QFETCH(QString, instant);
        QFETCH(double, rootX);
        QFETCH(double, rootY);
        QFETCH(double, scale);
        const FaceEnvironment env = environment(whiteboard());
        const QImage image = render(QSize(1200, 800), utc(qPrintable(instant)), env);
        const QColor accent = env.palette.accent.toQColor();
        // The outline crosses the horizontal through the centre at ±38 s.
        const auto outlineNear = [&](double x) {
            for (double dx = -1.5; dx <= 1.5; dx += 0.5)
                if (test::colorNear(test::qColorAt(image, QPointF(x + dx, rootY)), accent, 40))
                    return true;
            return false;
        };
        QVERIFY2(outlineNear(rootX - 38 * scale), qPrintable(QString("left edge at %1").arg(rootX - 38 * scale)));
        QVERIFY2(outlineNear(rootX + 38 * scale), qPrintable(QString("right edge at %1").arg(rootX + 38 * scale)));
        // Inside the box, away from the tag, the fill is black at 0.04 on white.
        const QColor inside = test::qColorAt(image, QPointF(rootX - 28 * scale, rootY));
        QVERIFY2(test::colorNear(inside, QColor(245, 245, 245), 1), qPrintable(inside.name()));
        // The tag "S" in the text colour is at the centre.
        bool tag = false;
        for (double dx = -4 * scale; dx <= 4 * scale && !tag; dx += 0.5)
            for (double dy = -5 * scale; dy <= 5 * scale && !tag; dy += 0.5)
                tag = test::colorNear(test::qColorAt(image, QPointF(rootX + dx, rootY + dy)),
                                      env.palette.text.toQColor(), 30);
        QVERIFY(tag);
    }

    // The tree changes shape with the minute: the hour tree has fewer levels,
    // and is drawn larger to fill the same area.
    void treeShapes()
    {
        const FaceEnvironment env = environment();
        const QImage minute = render(QSize(1200, 800), utc("2024-05-01T15:25:00Z"), env);
        const QImage hour = render(QSize(1200, 800), utc("2024-05-01T15:00:00Z"), env);
        const QColor bg = env.palette.background.toQColor();
        const QRect treeArea(0, 0, 1200, 704);
        const QRect minuteInk = test::inkBounds(minute.copy(treeArea), bg, 20);
        const QRect hourInk = test::inkBounds(hour.copy(treeArea), bg, 20);
        // Both fill the area's height (less the layout margins) and are centred.
        for (const QRect& ink : {minuteInk, hourInk}) {
            QVERIFY2(ink.height() > 0.85 * 704, qPrintable(QString::number(ink.height())));
            QVERIFY(std::abs(ink.center().x() - 600) < 60);
        }
        QVERIFY(hourInk.width() < minuteInk.width());
    }

    // The leaf spacing is clamped: a very wide canvas keeps the tree at 360
    // per leaf, so the tree is much narrower than the canvas; a tall narrow one
    // at 78, so the tree is scaled to the width.
    void clampedSpacing()
    {
        const FaceEnvironment env = environment();
        const QColor bg = env.palette.background.toQColor();
        const QImage wide = render(QSize(3000, 600), utc("2024-05-01T15:25:00Z"), env);
        const QRect wideInk = test::inkBounds(wide.copy(0, 0, 3000, 528), bg, 20);
        // 4 × 360 + 148 layout units at the height's scale (528 / 696).
        const double expectedWidth = (4 * 360 + 148) * 528.0 / 696;
        QVERIFY2(wideInk.width() < expectedWidth && wideInk.width() > expectedWidth - 2 * 28 * 528.0 / 696 - 40,
                 qPrintable(QString::number(wideInk.width())));

        const QImage tall = render(QSize(300, 1400), utc("2024-05-01T15:25:00Z"), env);
        const double band = captionBand(QSize(300, 1400));
        const QRect tallInk = test::inkBounds(tall.copy(0, 0, 300, int(1400 - band)), bg, 20);
        // Width-bound: the tree spans the width less the margins.
        const double s = 300 / (4 * 78.0 + 148);
        QVERIFY2(tallInk.width() > 300 - 2 * 28 * s - 2 * 20 * s - 4, qPrintable(QString::number(tallInk.width())));
        QVERIFY2(tallInk.height() < 0.75 * (1400 - band), qPrintable(QString::number(tallInk.height())));
    }

    // In a compact widget there is no caption and the tree takes the whole height.
    void compact()
    {
        FaceEnvironment env = environment();
        env.widgetCompact = true;
        const QSize size(340, 160);
        const QImage image = render(size, utc("2024-05-01T15:25:00Z"), env);
        const QRect ink = test::inkBounds(image, env.palette.background.toQColor(), 20);
        QVERIFY(ink.bottom() > 150);
        QVERIFY(ink.top() < 10);
        env.widgetCompact = false;
        const QImage full = render(size, utc("2024-05-01T15:25:00Z"), env);
        QVERIFY(full != image);
    }

    // Blackboard boxes are white at 0.05 over the board.
    void blackboardBoxes()
    {
        const FaceEnvironment env = environment(blackboard());
        const QImage image = render(QSize(1200, 800), utc("2024-05-01T15:00:00Z"), env);
        const double A = 1200.0 / 704, spacing = A * 120;
        const double width = 3 * spacing + 148, s = std::min(1200 / width, 704 / 456.0);
        const double root = (spacing + 2.5 * spacing) / 4;
        const double x = (root + 74) * s + (1200 - width * s) / 2 - 28 * s, y = 48 * s + (704 - 456 * s) / 2;
        const QColor inside = test::qColorAt(image, QPointF(x, y));
        QVERIFY2(test::colorNear(inside, QColor(64, 77, 70), 1), qPrintable(inside.name()));
    }

    void ignoredSettings()
    {
        const Date date = utc("2024-05-01T15:25:00Z");
        const QImage plain = render(QSize(800, 500), date, environment());
        FaceEnvironment env = environment();
        env.twelveHour = true;
        env.reducedMotion = true;
        env.widgetRendering = true;
        env.vibrant = true;
        QCOMPARE(render(QSize(800, 500), date, env), plain);
        QCOMPARE(render(QSize(800, 500), utc("2024-05-01T15:25:59Z"), environment()), plain);
    }

    // Degenerate canvases: nothing drawn off the canvas's meaning, no crash.
    // A canvas shorter than the caption band has no room for a tree.
    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3000x200") << QSize(3000, 200);
        QTest::newRow("200x3000") << QSize(200, 3000);
        QTest::newRow("300x20") << QSize(300, 20);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T12:34:56Z"), environment());
        if (!size.isEmpty())
            QVERIFY(test::colorNear(image.pixelColor(0, 0), blackboard().background.toQColor(), 0));
        if (size == QSize(300, 20)) {
            // Only the caption: light ink in the faint colour, no accent boxes or links.
            int accentPixels = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 300; ++x)
                    accentPixels += test::colorNear(image.pixelColor(x, y), blackboard().accent.toQColor(), 4);
            QCOMPARE(accentPixels, 0);
        }
    }

    void deterministic()
    {
        const Date date = utc("2024-05-01T12:34:56Z");
        render(QSize(900, 500), date, environment());
        QCOMPARE(render(QSize(900, 500), date, environment()), render(QSize(900, 500), date, environment()));
    }
};

QTEST_MAIN(TestSyntaxTreeFace)
#include "tst_SyntaxTreeFace.moc"
