#include "Faces/SpokenFace.h"
#include "support/FaceRender.h"
#include "support/TestSupport.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QTest>

#include <vector>

using namespace horvex;

namespace {

using test::utc;

const Color kBackground = FacePalette::bio().background;

FaceEnvironment environment(const FacePalette& palette = FacePalette::bio())
{
    FaceEnvironment env;
    env.useUTC = true;
    env.palette = palette;
    return env;
}

QImage render(QSize size, Date date, const FaceEnvironment& env, std::optional<Color> background = kBackground)
{
    return test::renderFace(SpokenFace(), size, date, env, background);
}

// Horizontal bands of rows that hold ink, top to bottom (first and last row of each).
std::vector<std::pair<int, int>> inkBands(const QImage& image, QColor background, int tolerance = 24)
{
    std::vector<std::pair<int, int>> bands;
    int start = -1;
    for (int y = 0; y <= image.height(); ++y) {
        bool ink = false;
        for (int x = 0; y < image.height() && x < image.width() && !ink; ++x)
            ink = !test::colorNear(image.pixelColor(x, y), background, tolerance);
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            bands.emplace_back(start, y - 1);
            start = -1;
        }
    }
    return bands;
}

// The ink of a band of rows.
QRect bandInk(const QImage& image, std::pair<int, int> band, QColor background, int tolerance = 24)
{
    const QImage strip = image.copy(0, band.first, image.width(), band.second - band.first + 1);
    return test::inkBounds(strip, background, tolerance).translated(0, band.first);
}

// How many pixels of a rectangle are close to a colour.
int pixelsNear(const QImage& image, const QRect& rect, QColor color, int tolerance)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += test::colorNear(image.pixelColor(x, y), color, tolerance);
    return count;
}

} // namespace

class TestSpokenFace : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::setTimeZone("America/New_York"); }

    void descriptor()
    {
        const FaceDescriptor& d = SpokenFace::descriptor();
        QCOMPARE(d.id, QStringLiteral("spoken"));
        QCOMPARE(d.name, QStringLiteral("Spoken"));
        QCOMPARE(d.blurb, QStringLiteral("The time written as a spoken phrase."));
        QVERIFY(d.variants.isEmpty());
        QVERIFY(d.languages.isEmpty());
        QCOMPARE(d.themeBehavior, FaceThemeBehavior::custom);
        QCOMPARE(d.cadence, FaceCadence::perSecond);
        QCOMPARE(d.minWidgetTier, WidgetTier::small);
        QStringList palettes;
        for (const FacePalette& p : d.customPalettes)
            palettes << p.id;
        QCOMPARE(palettes, (QStringList{"paper", "bio", "mono"}));
    }

    void numberWords_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("word");
        QTest::newRow("0") << 0 << "zero";
        QTest::newRow("13") << 13 << "thirteen";
        QTest::newRow("19") << 19 << "nineteen";
        QTest::newRow("20") << 20 << "twenty";
        QTest::newRow("21") << 21 << "twenty-one";
        QTest::newRow("40") << 40 << "forty";
        QTest::newRow("49") << 49 << "forty-nine";
        QTest::newRow("59") << 59 << "fifty-nine";
        QTest::newRow("60 is not a word") << 60 << "";
        QTest::newRow("-1 is not a word") << -1 << "";
    }
    void numberWords()
    {
        QFETCH(int, value);
        QFETCH(QString, word);
        QCOMPARE(SpokenFace::numberWord(value), word);
    }

    // Each row gives the words, with the words that carry the time in capitals.
    void phrases_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("marked");
        QTest::newRow("0:00") << 0 << 0 << QString::fromUtf8("TWELVE o’clock");
        QTest::newRow("12:00") << 12 << 0 << QString::fromUtf8("TWELVE o’clock");
        QTest::newRow("23:45") << 23 << 45 << "quarter to TWELVE";
        QTest::newRow("12:45") << 12 << 45 << "quarter to ONE";
        QTest::newRow("15:15") << 15 << 15 << "quarter past THREE";
        QTest::newRow("15:30") << 15 << 30 << "half past THREE";
        QTest::newRow("15:25") << 15 << 25 << "TWENTY-FIVE minutes past THREE";
        QTest::newRow("15:35") << 15 << 35 << "TWENTY-FIVE minutes to FOUR";
        QTest::newRow("7:01") << 7 << 1 << "ONE minute past SEVEN";
        QTest::newRow("7:02") << 7 << 2 << "TWO minutes past SEVEN";
        QTest::newRow("7:29") << 7 << 29 << "TWENTY-NINE minutes past SEVEN";
        QTest::newRow("7:31") << 7 << 31 << "TWENTY-NINE minutes to EIGHT";
        QTest::newRow("7:58") << 7 << 58 << "TWO minutes to EIGHT";
        QTest::newRow("7:59") << 7 << 59 << "ONE minute to EIGHT";
        QTest::newRow("11:40") << 11 << 40 << "TWENTY minutes to TWELVE";
        QTest::newRow("0:10") << 0 << 10 << "TEN minutes past TWELVE";
        QTest::newRow("13:05") << 13 << 5 << "FIVE minutes past ONE";
    }
    void phrases()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, marked);
        const QList<SpokenFace::Token> tokens = SpokenFace::timeInWords(hour, minute);
        QStringList words;
        for (const SpokenFace::Token& token : tokens)
            words << (token.key ? token.text.toUpper() : token.text);
        QCOMPARE(words.join(' '), marked);
        QCOMPARE(SpokenFace::phrase(hour, minute), marked.toLower());
    }

    // The apostrophe of o'clock is the typographic one.
    void oclockApostrophe()
    {
        const QList<SpokenFace::Token> tokens = SpokenFace::timeInWords(9, 0);
        QCOMPARE(tokens.size(), 2);
        QVERIFY(tokens[1].text.contains(QChar(0x2019)));
        QVERIFY(!tokens[1].text.contains(QLatin1Char('\'')));
    }

    // The picture shows the time of the instant: local time by default, UTC when
    // asked. 19:25 UTC is 15:25 in New York in May.
    void timeShownIsTimeGiven_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("sameAsUTC");
        QTest::newRow("local EDT") << "2024-05-01T19:25:10Z" << false << "2024-05-01T15:25:00Z";
        QTest::newRow("local EST") << "2024-01-15T05:59:00Z" << false << "2024-01-15T00:59:00Z";
        QTest::newRow("UTC") << "2024-05-01T19:25:10Z" << true << "2024-05-01T19:25:00Z";
    }
    void timeShownIsTimeGiven()
    {
        QFETCH(QString, instant);
        QFETCH(bool, useUTC);
        QFETCH(QString, sameAsUTC);
        FaceEnvironment env = environment();
        env.useUTC = useUTC;
        const QImage shown = render(QSize(900, 600), utc(qPrintable(instant)), env);
        const QImage expected = render(QSize(900, 600), utc(qPrintable(sameAsUTC)), environment());
        QCOMPARE(shown, expected);
        // And a different minute is a different picture.
        const QImage other =
            render(QSize(900, 600), utc(qPrintable(sameAsUTC)).addingTimeInterval(60), environment());
        QVERIFY(shown != other);
    }

    // Seconds and the twelve-hour setting do not change the picture.
    void onlyTheMinuteMatters()
    {
        FaceEnvironment env = environment();
        const QImage a = render(QSize(800, 500), utc("2024-05-01T15:25:00Z"), env);
        env.twelveHour = true;
        env.reducedMotion = true;
        env.widgetCompact = true;
        const QImage b = render(QSize(800, 500), utc("2024-05-01T15:25:59.9Z"), env);
        QCOMPARE(a, b);
    }

    // The key words are drawn in the accent, the connecting words in the dimmed
    // text colour. On this narrow canvas the phrase breaks into three lines:
    // "twenty-five" / "minutes" / "past three".
    void colours_data()
    {
        QTest::addColumn<QString>("paletteID");
        QTest::newRow("bio") << "bio";
        QTest::newRow("paper") << "paper";
        QTest::newRow("mono") << "mono";
    }
    void colours()
    {
        QFETCH(QString, paletteID);
        const FacePalette& palette = FacePalette::by(paletteID, SpokenFace::descriptor().customPalettes);
        QCOMPARE(palette.id, paletteID);
        const FaceEnvironment env = environment(palette);
        const QSize size(260, 1200);
        const QImage image = render(size, utc("2024-05-01T15:25:00Z"), env, palette.background);
        const QColor bg = palette.background.toQColor();
        const auto bands = inkBands(image, bg);
        QCOMPARE(int(bands.size()), 3);
        const QColor accent = palette.accent.toQColor();
        const QColor dimmed = [&] {
            const Color t = palette.text, b = palette.background;
            const double a = t.opacity * 0.74;
            return Color(t.red * a + b.red * (1 - a), t.green * a + b.green * (1 - a), t.blue * a + b.blue * (1 - a))
                .toQColor();
        }();
        // "twenty-five" / "minutes past" / "three".
        const QRect key = bandInk(image, bands[0], bg);
        const QRect link = bandInk(image, bands[1], bg);
        const QRect hour = bandInk(image, bands[2], bg);
        // Full accent in the key words; none at all in the connecting words.
        QVERIFY2(pixelsNear(image, key, accent, 6) > 20, "key word not in the accent");
        QVERIFY2(pixelsNear(image, hour, accent, 6) > 20, "hour word not in the accent");
        QCOMPARE(pixelsNear(image, link, accent, 6), 0);
        if (palette.id != QLatin1String("mono")) {
            QVERIFY2(pixelsNear(image, link, dimmed, 10) > 5, "connecting word not in the dimmed text colour");
        }
        // Key words are semibold, connecting words ultra-light: far more ink.
        const auto fill = [&](const QRect& r) {
            return 1 - double(pixelsNear(image, r, bg, 24)) / (r.width() * r.height());
        };
        QVERIFY2(fill(key) > 1.5 * fill(link), qPrintable(QString("%1 vs %2").arg(fill(key)).arg(fill(link))));
    }

    // Lines are centred on the canvas one by one, and the block is centred
    // vertically; everything stays inside the inset when it fits.
    void centredBlock_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<int>("lines");
        QTest::newRow("wide, one line") << QSize(3000, 600) << "2024-05-01T15:00:00Z" << 1;
        QTest::newRow("landscape wraps") << QSize(1200, 800) << "2024-05-01T15:25:00Z" << 3;
        QTest::newRow("portrait") << QSize(400, 900) << "2024-05-01T15:25:00Z" << 3;
        QTest::newRow("widget") << QSize(170, 170) << "2024-05-01T07:31:00Z" << 3;
    }
    void centredBlock()
    {
        QFETCH(QSize, size);
        QFETCH(QString, instant);
        QFETCH(int, lines);
        const QImage image = render(size, utc(qPrintable(instant)), environment());
        const QColor bg = kBackground.toQColor();
        const auto bands = inkBands(image, bg);
        QCOMPARE(int(bands.size()), lines);
        const double inset = 0.06 * std::min(size.width(), size.height());
        for (const auto& band : bands) {
            const QRect ink = bandInk(image, band, bg);
            const double left = ink.left();
            const double right = size.width() - 1 - ink.right();
            QVERIFY2(std::abs(left - right) <= 0.03 * size.width() + 3,
                     qPrintable(QString("line at %1: %2 vs %3").arg(band.first).arg(left).arg(right)));
            // Only a single word wider than the available width may cross the inset.
            if (ink.width() <= size.width() - 2 * inset)
                QVERIFY(left >= inset - 2);
        }
        const QRect all = test::inkBounds(image, bg, 24);
        QVERIFY(all.top() >= inset - 2);
        QVERIFY(all.bottom() <= size.height() - inset + 2);
        // The line box is 1.08 F high and glyphs sit a little off its middle,
        // so the block's ink is centred within a fraction of a line.
        const double top = all.top(), bottom = size.height() - 1 - all.bottom();
        QVERIFY2(std::abs(top - bottom) <= 0.12 * size.height() / lines + 4,
                 qPrintable(QString("%1 vs %2").arg(top).arg(bottom)));
    }

    // A word wider than the available width keeps a line of its own and is not
    // broken: "twenty-seven" on a thin strip.
    void widerWordIsNotBroken()
    {
        const QSize size(60, 900);
        const QImage image = render(size, utc("2024-05-01T15:27:00Z"), environment());
        const QColor bg = kBackground.toQColor();
        const auto bands = inkBands(image, bg);
        QCOMPARE(int(bands.size()), 4);
        const QRect first = bandInk(image, bands[0], bg);
        // The word runs over both edges evenly.
        QCOMPARE(first.left(), 0);
        QCOMPARE(first.right(), size.width() - 1);
    }

    // When the starting size is already the smallest, the block is not shrunk:
    // it stays centred and overflows evenly at top and bottom.
    void smallestSizeOverflowsEvenly()
    {
        // The 40 × 30 canvas is drawn 100 points down a taller image, so what
        // overflows it shows.
        const QImage image = test::renderDrawing(QSize(40, 230), [](GraphicsContext& c) {
            c.translateBy(0, 100);
            SpokenFace().render(c, SizeF(40, 30), test::utc("2024-05-01T15:27:00Z"), environment());
        });
        const QRect all = test::inkBounds(image, Qt::transparent, 24);
        QVERIFY(!all.isEmpty());
        const int above = 100 - all.top(), below = all.bottom() + 1 - 130;
        // Four lines of 1.08 × 12 points (51.8) on a 30-point canvas: about 11
        // points over each edge, less the glyphs' own margins.
        QVERIFY2(above > 4 && below > 4 && std::abs(above - below) <= 6,
                 qPrintable(QString("%1 above, %2 below").arg(above).arg(below)));
        // Four lines of 1.08 × 12 points are 51.8 points: a canvas that is a
        // little taller shows all of them with even margins.
        const QImage taller = render(QSize(40, 75), utc("2024-05-01T15:27:00Z"), environment());
        const QRect inkTaller = test::inkBounds(taller, kBackground.toQColor(), 24);
        const int top = inkTaller.top(), bottom = 75 - 1 - inkTaller.bottom();
        QVERIFY2(top > 0 && bottom > 0 && std::abs(top - bottom) <= 5, qPrintable(QString("%1 %2").arg(top).arg(bottom)));
    }

    // Shrinking makes a long phrase fit a short, wide canvas: the ink stays
    // inside the inset.
    void shrinksToFit()
    {
        const QSize size(700, 90);
        const QImage image = render(size, utc("2024-05-01T15:27:00Z"), environment());
        const QRect all = test::inkBounds(image, kBackground.toQColor(), 24);
        QVERIFY(!all.isEmpty());
        QVERIFY2(all.top() >= 0.06 * 90 - 2 && all.bottom() <= 90 - 0.06 * 90 + 2,
                 qPrintable(QString("%1..%2").arg(all.top()).arg(all.bottom())));
    }

    // A long number word shrinks the type until it fits the width too: on square
    // and tall canvases and the small widget, no word runs off either side.
    void longWordsFitTheWidth_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("widget");
        QTest::newRow("square") << QSize(800, 800) << false;
        QTest::newRow("portrait") << QSize(1080, 1920) << false;
        QTest::newRow("small widget") << QSize(170, 170) << true;
    }
    void longWordsFitTheWidth()
    {
        QFETCH(QSize, size);
        QFETCH(bool, widget);
        FaceEnvironment env = environment();
        env.widgetCompact = widget;
        env.widgetRendering = widget;
        const double inset = 0.06 * std::min(size.width(), size.height());
        // 15:23 to 15:37: "twenty-three minutes past three" ... "twenty-three minutes to four".
        for (int minute = 23; minute <= 37; ++minute) {
            const Date date = utc("2024-05-01T15:00:00Z").addingTimeInterval(minute * 60.0);
            const QRect ink = test::inkBounds(render(size, date, env), kBackground.toQColor(), 24);
            QVERIFY(!ink.isEmpty());
            QVERIFY2(ink.left() >= inset - 2 && ink.right() <= size.width() - inset + 2,
                     qPrintable(QStringLiteral("15:%1: ink from %2 to %3").arg(minute).arg(ink.left()).arg(ink.right())));
        }
    }

    // On a high-density canvas the words stand where they do at one pixel per
    // point, twice as large.
    void highDensity()
    {
        const QSize size(640, 400);
        const Date date = utc("2024-05-01T15:25:00Z");
        const QImage one = test::renderFace(SpokenFace(), size, date, environment(), kBackground, 1);
        const QImage two = test::renderFace(SpokenFace(), size, date, environment(), kBackground, 2);
        const QRect a = test::inkBounds(one, kBackground.toQColor(), 24);
        const QRect b = test::inkBounds(two, kBackground.toQColor(), 24);
        QVERIFY(!a.isEmpty());
        QVERIFY2(std::abs(b.left() - 2 * a.left()) <= 3 && std::abs(b.right() - 2 * a.right() - 1) <= 3
                     && std::abs(b.top() - 2 * a.top()) <= 3 && std::abs(b.bottom() - 2 * a.bottom() - 1) <= 3,
                 qPrintable(QString("%1,%2 %3x%4 vs %5,%6 %7x%8")
                                .arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height())
                                .arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height())));
    }

    // No background: the words are drawn over whatever the canvas holds.
    void drawsNoBackground()
    {
        const QImage image = render(QSize(600, 400), utc("2024-05-01T15:25:00Z"), environment(), std::nullopt);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(599, 399).alpha(), 0);
        QCOMPARE(image.pixelColor(300, 5).alpha(), 0);
    }

    void degenerateSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("expectInk");
        QTest::newRow("0x0") << QSize(0, 0) << false;
        QTest::newRow("0 wide") << QSize(0, 300) << false;
        QTest::newRow("1x1") << QSize(1, 1) << true;
        QTest::newRow("3000x200") << QSize(3000, 200) << true;
        QTest::newRow("200x3000") << QSize(200, 3000) << true;
    }
    void degenerateSizes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, expectInk);
        const QImage image = render(size, utc("2024-05-01T15:25:00Z"), environment(), std::nullopt);
        if (!expectInk) {
            QCOMPARE(image.width() * image.height() == 0 || test::inkBounds(image, Qt::transparent, 0).isEmpty(),
                     true);
            return;
        }
        if (size.width() > 10)
            QVERIFY(!test::inkBounds(image, Qt::transparent, 0).isEmpty());
    }

    // A zero-width canvas whose height is real draws nothing at all (checked on
    // a wider image than the canvas, so stray ink would show).
    void zeroWidthDrawsNothing()
    {
        const QImage image = test::renderDrawing(QSize(50, 300), [](GraphicsContext& c) {
            SpokenFace().render(c, SizeF(0, 300), test::utc("2024-05-01T15:25:00Z"), FaceEnvironment{});
        });
        QVERIFY(test::inkBounds(image, Qt::transparent, 0).isEmpty());
    }

    // A running face makes the coming minute's words ahead: the minute's first frame
    // is the picture a face drawing only that instant shows.
    void comingWordsAreTheMinutesOwn_data()
    {
        QTest::addColumn<QString>("turn");
        QTest::addColumn<QSize>("size");
        QTest::newRow("to a quarter") << QStringLiteral("2024-05-01T08:45:00Z") << QSize(900, 600);
        QTest::newRow("to the hour, portrait") << QStringLiteral("2024-05-01T11:00:00Z") << QSize(500, 900);
    }

    void comingWordsAreTheMinutesOwn()
    {
        QFETCH(QString, turn);
        QFETCH(QSize, size);
        const FaceEnvironment env = environment(FacePalette::paper());
        const Date first = utc(qPrintable(turn));
        // Each on a thread of its own, so neither meets words other tests left.
        const QImage running = test::renderOnFreshThread([&] {
            for (int i = 30; i >= 1; --i)
                render(size, first.addingTimeInterval(-i / 30.0), env);
            return render(size, first, env);
        });
        QCOMPARE(running, test::renderOnFreshThread([&] { return render(size, first, env); }));
        QVERIFY(running != render(size, first.addingTimeInterval(-1), env));
    }

    void deterministic()
    {
        const FaceEnvironment env = environment(FacePalette::paper());
        render(QSize(640, 480), utc("2024-05-01T08:44:00Z"), env);
        const QImage a = render(QSize(640, 480), utc("2024-05-01T08:44:00Z"), env);
        const QImage b = render(QSize(640, 480), utc("2024-05-01T08:44:00Z"), env);
        QCOMPARE(a, b);
    }
};

QTEST_MAIN(TestSpokenFace)
#include "tst_SpokenFace.moc"
