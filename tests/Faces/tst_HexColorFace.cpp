/*
 * Checks a clock face that reads the time's decimal digits as a hexadecimal colour, both through
 * its static functions and by rendering it and examining pixels. The picture tests build an
 * environment, turn a UTC string into a date, render through one helper, and then compare whole
 * images or measure the box around the bright text. Expected colours and positions are worked out
 * here, so these tests depend on the face's layout fractions. The time zone is set once before the
 * other tests, because some of them expect New York local time.
 */
#include "Faces/HexColorFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QFontMetricsF>
#include <QTest>

using namespace horvex;

namespace {

using test::utc;

// UTC is the starting point, so the digits in a test's instant are the digits the face shows. Each
// caller gets its own copy and can change a setting without touching another test.
FaceEnvironment environment()
{
    FaceEnvironment env;
    env.useUTC = true;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env)
{
    return test::renderFace(HexColorFace(), size, date, env, Color::rgb255(200, 30, 30));
}

// The ink that is clearly brighter than the fill, within a rectangle.
QRect brightInk(const QImage& image, QRect within, QColor fill)
{
    // With the minima above and the maxima below any pixel position, the first match sets all four
    // edges. maxX stays -1 when nothing matches, and the result is then a null rectangle, which
    // isEmpty() reports as empty.
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // All three channels must rise by more than 60. Over #123456 that means red above 78,
            // green above 112 and blue above 146, so faint antialiased edges drop out and the box
            // can be slightly tighter than the glyphs.
            if (c.red() - fill.red() > 60 && c.green() - fill.green() > 60 && c.blue() - fill.blue() > 60) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    return maxX < 0 ? QRect() : QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

} // namespace

class TestHexColorFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = HexColorFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("hex-color"));
        QCOMPARE(d.name, QStringLiteral("Hex Color"));
        QCOMPARE(d.blurb,
                 QStringLiteral("Local 24-hour time read straight as a CSS color: 12:34:56 paints the field #123456."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.customPalettes.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::fixed);
        // A step per second fits a picture that depends on whole seconds: ignoresOtherSettings()
        // expects the same image at 56 and 56.7 seconds.
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
    }

    // Each pair of decimal digits is taken as a hexadecimal byte without conversion, so minute 34
    // becomes 0x34, which is 52. The 09:05:07 row pins the leading zeros.
    void codeAndColour_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("midnight") << 0 << 0 << 0 << "#000000" << QColor(0, 0, 0);
        QTest::newRow("09:05:07") << 9 << 5 << 7 << "#090507" << QColor(9, 5, 7);
        QTest::newRow("12:34:56") << 12 << 34 << 56 << "#123456" << QColor(0x12, 0x34, 0x56);
        QTest::newRow("13:00:00") << 13 << 0 << 0 << "#130000" << QColor(0x13, 0, 0);
        QTest::newRow("23:59:59") << 23 << 59 << 59 << "#235959" << QColor(0x23, 0x59, 0x59);
    }
    void codeAndColour()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(QString, code);
        QFETCH(QColor, colour);
        ClockTime t;
        t.hour = hour;
        t.minute = minute;
        t.second = second;
        QCOMPARE(HexColorFace::code(t), code);
        const Color c = HexColorFace::color(t);
        QCOMPARE(c.toQColor(), colour);
        QCOMPARE(c.opacity, 1.0);
    }

    // The whole canvas takes the colour of the shown time; the code is white
    // and centred, the caption below it.
    void fillAndText_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("00:00:00 UTC") << "2024-05-01T00:00:00Z" << true << false << QColor(0, 0, 0);
        QTest::newRow("12:34:56 UTC") << "2024-05-01T12:34:56Z" << true << false << QColor(18, 52, 86);
        QTest::newRow("23:59:59 UTC") << "2024-05-01T23:59:59Z" << true << false << QColor(35, 89, 89);
        // New York is four hours behind UTC in May and five in January, so 16:34:56Z reads
        // 12:34:56 here and 12:08:09Z reads 07:08:09 in the next row.
        QTest::newRow("12:34:56 New York") << "2024-05-01T16:34:56Z" << false << false << QColor(18, 52, 86);
        QTest::newRow("winter 07:08:09 New York") << "2024-01-10T12:08:09Z" << false << false << QColor(7, 8, 9);
        // The twelve-hour flag must not turn 13 into 01: the red channel stays 0x13, which is 19.
        QTest::newRow("13:00:00 twelve-hour") << "2024-05-01T13:00:00Z" << true << true << QColor(0x13, 0, 0);
    }
    void fillAndText()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(bool, twelveHour);
        QFETCH(QColor, fill);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        env.twelveHour = twelveHour;
        const QSize size(1200, 800);
        const QImage image = render(size, utc(qPrintable(instant)), env);
        // Tolerance 0 demands the exact fill, out to the last pixel in each corner. The point
        // (600, 700) lies just under the caption's expected centre at row 688, so it must fall
        // clear of the caption's ink.
        for (const QPoint p : {QPoint(0, 0), QPoint(1199, 0), QPoint(0, 799), QPoint(1199, 799), QPoint(300, 200),
                               QPoint(600, 700)})
            QVERIFY2(test::colorNear(image.pixelColor(p), fill, 0), qPrintable(image.pixelColor(p).name()));

        // The code: white at 0.92 over the fill, centred, 0.14 m tall type.
        const QRect code = brightInk(image, QRect(0, 200, 1200, 400), fill);
        // QVERIFY leaves the slot on failure, so the measurements below do not run on a null
        // rectangle.
        QVERIFY(!code.isEmpty());
        QVERIFY(std::abs(code.center().x() - 600) <= 6);
        QVERIFY(std::abs(code.center().y() - 400) <= 0.04 * 800);
        // On this 800-pixel canvas the ink must be more than 56 and less than 128 pixels tall.
        QVERIFY2(code.height() > 0.07 * 800 && code.height() < 0.16 * 800, qPrintable(QString::number(code.height())));
        // Glyph edges blend with the fill, so the highest red along the middle row stands for the
        // solid inside of a stroke.
        int brightest = 0;
        for (int x = code.left(); x <= code.right(); ++x)
            brightest = std::max(brightest, image.pixelColor(x, code.center().y()).red());
        // For a fill red of 18 this is 234.6 + 1.44, rounded to 236.
        const int expected = int(std::lround(0.92 * 255 + 0.08 * fill.red()));
        QVERIFY2(std::abs(brightest - expected) <= 3, qPrintable(QString::number(brightest)));

        // The caption, centred on 0.86 H, dimmer than the code.
        const QRect caption = brightInk(image, QRect(0, 640, 1200, 160), fill);
        // The caption's band starts at row 640 and the code's band ends at row 599, so neither box
        // can take in the other's search area.
        QVERIFY(!caption.isEmpty());
        QVERIFY(std::abs(caption.center().y() - 0.86 * 800) <= 6);
        QVERIFY(std::abs(caption.center().x() - 600) <= 8);
    }

    // Local time is what the code shows by default: 16:34:56 UTC is 12:34:56
    // in New York, the same picture as 12:34:56 in UTC.
    void localAndUTCAgree()
    {
        FaceEnvironment local = environment();
        local.useUTC = false;
        const QImage a = render(QSize(640, 400), utc("2024-05-01T16:34:56Z"), local);
        const QImage b = render(QSize(640, 400), utc("2024-05-01T12:34:56Z"), environment());
        QCOMPARE(a, b);
        // One second later must look different; without this, a face drawing the same picture for
        // all times would pass the comparison above.
        const QImage c = render(QSize(640, 400), utc("2024-05-01T12:34:57Z"), environment());
        QVERIFY(a != c);
    }

    // Nothing but the time and the compact flag changes the picture.
    void ignoresOtherSettings()
    {
        const Date date = utc("2024-05-01T12:34:56Z");
        const QImage plain = render(QSize(500, 300), date, environment());
        FaceEnvironment env = environment();
        env.palette = FacePalette::paper();
        env.reducedMotion = true;
        env.widgetRendering = true;
        env.vibrant = true;
        env.twelveHour = true;
        env.variantID = QStringLiteral("anything");
        QCOMPARE(render(QSize(500, 300), date, env), plain);
        // The fraction is cut off, not rounded: 56.7 seconds must not show 57.
        QCOMPARE(render(QSize(500, 300), utc("2024-05-01T12:34:56.7Z"), environment()), plain);
    }

    // In a compact widget the code is larger and there is no caption.
    void compact()
    {
        const QSize size(340, 160);
        const Date date = utc("2024-05-01T12:34:56Z");
        const QColor fill(18, 52, 86);
        FaceEnvironment env = environment();
        const QImage normal = render(size, date, env);
        env.widgetCompact = true;
        const QImage compact = render(size, date, env);
        // Rows 30 to 129 are searched for the code, and rows 131 to 159 further down for the
        // caption.
        const QRect middle(0, 30, 340, 100);
        const QRect normalCode = brightInk(normal, middle, fill);
        const QRect compactCode = brightInk(compact, middle, fill);
        // If the normal code is not found, its height is 0 and the floating-point ratio is
        // infinite or NaN, which fails the range check below.
        const double ratio = double(compactCode.height()) / normalCode.height();
        QVERIFY2(ratio > 1.25 && ratio < 1.6, qPrintable(QString::number(ratio)));
        QVERIFY(!brightInk(normal, QRect(0, 131, 340, 29), fill).isEmpty());
        QVERIFY(brightInk(compact, QRect(0, 131, 340, 29), fill).isEmpty());
    }

    // The caption's arrow and dots come from the packaged font, not as boxes:
    // a missing glyph would draw a tall hollow rectangle.
    void captionHasNoMissingGlyphs()
    {
        const Text caption = Text(QStringLiteral("hours · minutes · seconds → red · green · blue"))
                                 .font(Font::system(20, FontWeight::medium));
        // The font is asked directly about the caption's two non-ASCII characters, the middle dot
        // and the arrow, so no rendering is needed.
        const QFontMetricsF metrics(caption.runs().first().font.toQFont());
        for (const QChar c : {QChar(0x00B7), QChar(0x2192)})
            QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("0x0") << QSize(0, 0);
        QTest::newRow("1x1") << QSize(1, 1);
        QTest::newRow("3000x200") << QSize(3000, 200);
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        const QImage image = render(size, utc("2024-05-01T12:34:56Z"), environment());
        // An empty image has no pixel to read; for 0x0 the test is only that rendering returns.
        if (size.isEmpty())
            return;
        QVERIFY(test::colorNear(image.pixelColor(0, 0), QColor(18, 52, 86), 2));
    }

    void deterministic()
    {
        // This first result is thrown away, so both compared pictures are drawn after any set-up
        // done on first use.
        render(QSize(800, 500), utc("2024-05-01T21:08:03Z"), environment());
        QCOMPARE(render(QSize(800, 500), utc("2024-05-01T21:08:03Z"), environment()),
                 render(QSize(800, 500), utc("2024-05-01T21:08:03Z"), environment()));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// rather than a header.
QTEST_MAIN(TestHexColorFace)
#include "tst_HexColorFace.moc"
