/*
 * Checks how a dashboard board turns an imported workspace into pixels and into a layout report.
 * Most tests build a small workspace, pass it through the importer as JSON bytes, draw the board
 * into an image at a fixed moment, then compare the report (frames, texts, symbols, spoken labels)
 * and sampled pixels with expected values. Later tests count how often the board redraws its kept
 * picture or plans its tiles, and compare frames with ones drawn on a new thread. Those counters
 * and the kept picture outlive a single board, so counts are taken as differences around one
 * drawing.
 */
#include "QuellorHomeFixtures.h"

#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include "Display/QuellorHome/QuellorHomeBoardView.h"
#include "Model/FaceRegistry.h"
#include "Platform/Surface/Symbols.h"

#include <QApplication>
#include <QTest>

#include <cmath>
#include <thread>

using namespace horvex;
using namespace horvex::test;

using S = QuellorHomeSurface;
using A = QuellorHomeAspect;
using V = QuellorHomeJSONValue;

// Lets a JSON value travel as a column of test data. The macro has to stand outside any namespace,
// with the type fully qualified, and ahead of the first column that uses it.
Q_DECLARE_METATYPE(horvex::QuellorHomeJSONValue)

namespace {

// In December New York is five hours behind UTC, so 19:05 becomes 14:05. Tokyo is nine ahead and
// already at 04:05 on the 15th, which lets one moment test both a zone change and a date change.
const Date kDate = utc("2026-12-14T19:05:09Z");  // 14:05:09 in New York, the tests' zone

// Builds a board whose one scene has a single wide variant, on the given surface. A board of any
// other surface finds no variant in it.
QuellorHomeBoardView boardWith(QList<QuellorHomeWidgetInstance> tiles, S surface = S::home)
{
    // The changes are made to the workspace before it is encoded, so the tiles reach the board as
    // the importer decodes them and not as the test wrote them.
    QuellorHomeWorkspace w = smallWorkspace();
    w.name = QStringLiteral("Kitchen");
    w.scenes[0].variants = {variant("v-" + rawValue(surface), surface, A::wide, tiles)};
    QuellorHomeBoardView board;
    board.imported = QuellorHomeImporter::decode(bytes(w), bytes(smallManifest()));
    board.surface = surface;
    // Turned on for each test, but it moves the picture on the screensaver surface alone; home and
    // display boards keep a drift of zero, as the drift rows check.
    board.settings.burnInShift = true;
    // Starts with no place and no weather, so a weather tile shows its unavailable text until a
    // test fills in data.
    board.screenData = ScreenData::locationOnly(std::nullopt);
    return board;
}

// Draws with motion allowed; a test of reduced motion has to call renderDrawing itself. Size is in
// points and the image in pixels, so 640×360 at scale 2 gives 1280×720. A null layout means the
// caller wants the picture alone.
QImage render(const QuellorHomeBoardView& board, QSize size, QuellorHomeBoardLayout* layout = nullptr,
              Date date = kDate, double scale = 1)
{
    return renderDrawing(size, [&](GraphicsContext& c) { board.render(c, QSizeF(size), date, false, layout); },
                         Color::black(), scale);
}

// Bounds of the pixels close to a colour inside a rectangle.
QRect inkOf(const QImage& image, QColor color, const QRect& within, int tolerance = 40)
{
    // A default rectangle is empty, and uniting it with the first matching pixel gives just that
    // pixel. An empty result therefore means that no pixel matched. The loops are clamped to the
    // image, so the search area may reach past its edges.
    QRect bounds;
    for (int y = std::max(0, within.top()); y <= std::min(image.height() - 1, within.bottom()); ++y)
        for (int x = std::max(0, within.left()); x <= std::min(image.width() - 1, within.right()); ++x)
            if (colorNear(image.pixelColor(x, y), color, tolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The second and third colours of the small workspace's theme, #5CD9FF and #F5B441, in decimal.
// Tests find the digital time and the temperature by the cyan and the time zone tile's time by the
// amber, so these must change together with the fixture.
const QColor kCyan(92, 217, 255);
const QColor kAmber(245, 180, 65);

} // namespace

// Each slot with a partner ending in _data runs once per row of that partner. Boards are built
// anew in each test, so tests share nothing but what the board class itself keeps between
// drawings.
class TestQuellorHomeBoardView : public QObject {
    Q_OBJECT
private slots:
    // Pins both limits of the wide shape: ratios from 1.2 to 2.05 are wide, with both ends
    // included. 1199.9 by 1000 gives 1.1999 and is narrow, and 2050.1 by 1000 gives 2.0501 and is
    // ultrawide.
    void aspects_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("aspect");
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << int(A::wide);
        QTest::newRow("1000x1000") << QSizeF(1000, 1000) << int(A::narrow);
        QTest::newRow("3440x1440") << QSizeF(3440, 1440) << int(A::ultrawide);
        QTest::newRow("exactly 1.2") << QSizeF(1200, 1000) << int(A::wide);
        QTest::newRow("just under 1.2") << QSizeF(1199.9, 1000) << int(A::narrow);
        QTest::newRow("exactly 2.05") << QSizeF(2050, 1000) << int(A::wide);
        QTest::newRow("just over 2.05") << QSizeF(2050.1, 1000) << int(A::ultrawide);
        // The three rows with tiny heights fit a height raised to at least 1 before dividing.
        // Width 1 gives 1 and is narrow, width 3 gives 3 and is ultrawide, and 1.5 by 0.5 gives
        // 1.5 and is wide, where a plain division would give 3.
        QTest::newRow("height 0, width 1") << QSizeF(1, 0) << int(A::narrow);
        QTest::newRow("height 0, width 3") << QSizeF(3, 0) << int(A::ultrawide);
        QTest::newRow("height 0.5, width 1.5") << QSizeF(1.5, 0.5) << int(A::wide);
    }

    void aspects()
    {
        QFETCH(QSizeF, size);
        QFETCH(int, aspect);
        // The enum is compared as an int because the column holds an int; that spares the type a
        // meta-type registration.
        QCOMPARE(int(QuellorHomeBoardView::aspect(size)), aspect);
    }

    // The tile sits where its fractions say, with its fill and outline.
    void tileGeometry()
    {
        const QuellorHomeBoardView board = boardWith({tile("t", "timezone", {0.5, 0, 0.5, 0.5})});
        // The fractions multiply the board's size with no gap added: 0.5 × 1000 gives x and width
        // 500, and 0.5 × 800 gives height 400. The drawn layout below must report the same frame.
        QCOMPARE(QuellorHomeBoardView::tileFrame({0.5, 0, 0.5, 0.5}, QSizeF(1000, 800)), RectF(500, 0, 500, 400));
        QuellorHomeBoardLayout layout;
        const QImage image = render(board, QSize(1000, 800), &layout);
        QCOMPARE(layout.tiles.size(), 1);
        QCOMPARE(layout.tiles[0].frame, RectF(500, 0, 500, 400));
        QCOMPARE(layout.tiles[0].frame.center(), PointF(750, 200));
        // Inside the tile the white veil lifts the board; outside it does not.
        const QColor inside = image.pixelColor(700, 300), outside = image.pixelColor(300, 300);
        QVERIFY2(inside.red() > outside.red() && inside.green() > outside.green(), "no tile fill");
        // The outline runs along the tile's left edge, not beyond it.
        QVERIFY(image.pixelColor(500, 200).red() > image.pixelColor(503, 200).red());
        // Three points left of the edge must look like twenty points left of it; the small
        // tolerance leaves room for the background's gradient between the two.
        QVERIFY(colorNear(image.pixelColor(497, 200), image.pixelColor(480, 200), 3));
        // Rounded corners: the very corner of the frame is board, not tile.
        QVERIFY(colorNear(image.pixelColor(501, 398), image.pixelColor(490, 398), 4));
    }

    // The feed type has no swift renderer and its fallback is omit, so the tile must vanish
    // without a placeholder. Comparing whole images with a board that lacks the tile also catches
    // a stray fill or outline.
    void omittedTilesAreNotDrawn()
    {
        QuellorHomeBoardLayout layout;
        const QImage with = render(boardWith({tile("c", "timezone", {0, 0, 0.4, 0.4}), tile("f", "feed", {0.5, 0.5, 0.4, 0.4})}),
                                   QSize(800, 600), &layout);
        const QImage without = render(boardWith({tile("c", "timezone", {0, 0, 0.4, 0.4})}), QSize(800, 600));
        // The report must leave the tile out as well, or assistive technology and tests would find
        // a tile that nobody can see.
        QVERIFY(!layout.tile("f"));
        QVERIFY(layout.tile("c"));
        QCOMPARE(with, without);
    }

    // Three different ways into the same poster fallback: a type without a swift renderer, a type
    // with one that the board does not draw natively, and a native clock whose config names no
    // face.
    void placeholders_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("poster") << "ticker" << "photo" << "Preview unavailable" << "ticker uses its declared poster fallback";
        QTest::newRow("swift but not native") << "glow" << "photo" << "Preview unavailable"
                                              << "glow uses its declared poster fallback";
        QTest::newRow("clock with no face") << "clock" << "photo" << "Preview unavailable"
                                            << "clock uses its declared poster fallback";
    }

    void placeholders()
    {
        QFETCH(QString, type);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QuellorHomeBoardLayout layout;
        // On 800×600 the tile covers 200,150 to 600,450, so its middle is 400,300. The ink checks
        // below use these numbers.
        const QImage image = render(boardWith({tile("p", type, {0.25, 0.25, 0.5, 0.5})}), QSize(800, 600), &layout);
        const auto t = layout.tile("p");
        QVERIFY(t);
        QCOMPARE(t->content, QStringLiteral("placeholder"));
        QCOMPARE(t->symbol, symbol);
        QCOMPARE(t->texts, QStringList{text});
        QCOMPARE(t->accessibilityLabel, spoken);
        // Drawn in the middle of the tile, in the secondary grey.
        const QRect ink = inkOf(image, QColor(160, 160, 170), QRect(200, 150, 400, 300), 60);
        QVERIFY(!ink.isEmpty());
        QVERIFY(std::abs(ink.center().x() - 400) < 6);
        QVERIFY(std::abs(ink.center().y() - 300) < 20);
    }

    // Each row gives the tile's config, the clock setting and the lines of text expected from top
    // to bottom. The 12-hour choice comes from the board's settings, while seconds, label, date
    // and zone come from the tile.
    void digitalClock_data()
    {
        QTest::addColumn<V>("config");
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<QStringList>("texts");
        // Builds a JSON object value from key and value pairs, so that a row can state its config
        // in place.
        const auto o = [](std::initializer_list<std::pair<QString, V>> entries) {
            QMap<QString, V> m;
            for (const auto& [k, v] : entries)
                m.insert(k, v);
            return V::fromObject(m);
        };
        QTest::newRow("defaults") << o({}) << false << QStringList{"14:05", "Mon, Dec 14"};
        QTest::newRow("12-hour with seconds") << o({{"seconds", V::fromBool(true)}}) << true
                                              << QStringList{"2:05:09 PM", "Mon, Dec 14"};
        QTest::newRow("label, no date") << o({{"label", V::fromString("Kitchen")}, {"showDate", V::fromBool(false)}})
                                        << false << QStringList{"Kitchen", "14:05"};
        // An empty label takes no place in the digital clock's list of texts. The time zone tile
        // differs: there an empty label stays in the list as an empty string.
        QTest::newRow("empty label shows no line") << o({{"label", V::fromString("")}}) << false
                                                   << QStringList{"14:05", "Mon, Dec 14"};
        // Values are not converted between kinds. The number 0 does not switch the date off, the
        // string \"yes\" does not switch seconds on, and the number 3 is not shown as a label.
        QTest::newRow("wrong kinds take the defaults")
            << o({{"seconds", V::fromString("yes")}, {"showDate", V::fromNumber(0)}, {"label", V::fromNumber(3)}})
            << false << QStringList{"14:05", "Mon, Dec 14"};
        // Both the time and the date follow the tile's zone: 19:05 UTC on Monday is 04:05 on
        // Tuesday in Tokyo.
        QTest::newRow("Tokyo") << o({{"tz", V::fromString("Asia/Tokyo")}}) << false << QStringList{"04:05", "Tue, Dec 15"};
    }

    void digitalClock()
    {
        QFETCH(V, config);
        QFETCH(bool, twelveHour);
        QFETCH(QStringList, texts);
        QuellorHomeBoardView board = boardWith({tile("d", "master-digital", {0, 0, 0.5, 0.5}, config.object)});
        board.settings.twelveHour = twelveHour;
        QuellorHomeBoardLayout layout;
        render(board, QSize(1000, 600), &layout);
        QCOMPARE(layout.tile("d")->texts, texts);
        // The spoken label reads the time and leaves out the date. The time is the first text
        // except in the row that has a label, where Kitchen comes first and the time is at index
        // 1.
        QCOMPARE(layout.tile("d")->accessibilityLabel, "Time " + texts[texts.size() == 2 && texts[0] == "Kitchen" ? 1 : 0]);
    }

    // Every tile keeps its content inside its outline, however small the board is shown (the
    // narrow preview included): text shrinks to the tile's height as well as its width.
    void contentStaysInsideItsTile_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<V>("config");
        QTest::addColumn<QSize>("boardSize");
        QTest::addColumn<QRectF>("rect");
        const V labelled = V::fromObject({{"label", V::fromString("Kitchen")}, {"seconds", V::fromBool(true)}});
        const V none = V::fromObject({});
        // The rects are chosen to leave little room: 0.22 of 350 is 77 points of height for up to
        // three lines, and the short strip below has 0.1 of 600, which is 60.
        QTest::newRow("digital clock, preview") << "master-digital" << labelled << QSize(620, 350)
                                                << QRectF(0, 0, 0.5, 0.22);
        QTest::newRow("digital clock, short strip") << "master-digital" << labelled << QSize(1000, 600)
                                                    << QRectF(0, 0, 0.6, 0.1);
        QTest::newRow("time zone, preview") << "timezone" << V::fromObject({{"tz", V::fromString("Asia/Tokyo")}})
                                            << QSize(620, 350) << QRectF(0.5, 0, 0.5, 0.16);
        QTest::newRow("weather, preview") << "weather" << none << QSize(620, 350) << QRectF(0, 0.5, 0.5, 0.3);
        // Here the width is the tight side: 0.07 of 620 is 43.4 points, while the height is 210.
        QTest::newRow("weather, thin column") << "weather" << none << QSize(620, 350)
                                              << QRectF(0.8, 0.3, 0.07, 0.6);
        QTest::newRow("placeholder, preview") << "ticker" << none << QSize(620, 350)
                                              << QRectF(0, 0.6, 0.3, 0.14);
    }
    void contentStaysInsideItsTile()
    {
        QFETCH(QString, type);
        QFETCH(V, config);
        QFETCH(QSize, boardSize);
        QFETCH(QRectF, rect);
        QuellorHomeBoardView board = boardWith({tile("t", type, {rect.x(), rect.y(), rect.width(), rect.height()}, config.object)});
        // A negative two-digit temperature, a humidity and a long place name make the weather
        // lines long, so a tile that fits these has passed a hard case.
        WeatherData weather;
        weather.temperatureC = -12.4;
        weather.weatherCode = 61;
        weather.humidityPct = 87;
        board.screenData.weather = weather;
        board.screenData.location = GeoLocation{40.7, -74, QStringLiteral("Brooklyn Heights"), std::nullopt};
        // The content is compared with the reported frame, which does not include the drift, so
        // the picture has to stand still.
        board.settings.burnInShift = false;
        QuellorHomeBoardLayout layout;
        const QImage image = render(board, boardSize, &layout);
        QVERIFY(layout.tile("t"));
        QVERIFY(!layout.tile("t")->texts.isEmpty());
        // The board and the tile's own fill and outline are dark; all content is light.
        const QRect frame = layout.tile("t")->frame.toAlignedRect();
        QRect inside, outside;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as content when its brightest channel reaches 90. Taking the
                // brightest one catches coloured text too, such as cyan with its low red. Fainter
                // edges of smoothed glyphs are passed over.
                if (std::max({c.red(), c.green(), c.blue()}) < 90)
                    continue;
                (frame.contains(x, y) ? inside : outside) |= QRect(x, y, 1, 1);
            }
        // Without this check a tile that drew nothing at all would pass the test for content
        // outside.
        QVERIFY2(!inside.isEmpty(), "the tile shows its content");
        QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("content at %1,%2 %3×%4 outside the tile at %5,%6 %7×%8")
                                                   .arg(outside.x()).arg(outside.y()).arg(outside.width())
                                                   .arg(outside.height()).arg(frame.x()).arg(frame.y())
                                                   .arg(frame.width()).arg(frame.height())));
    }

    // The time's cyan ink sits at the side the alignment names.
    void digitalClockAlignment_data()
    {
        // The two unnamed cases, no alignment and an unknown word, must both fall back to the
        // leading side.
        QTest::addColumn<QString>("align");
        QTest::addColumn<int>("side");  // -1 leading, 0 centred, 1 trailing
        QTest::newRow("none") << "" << -1;
        QTest::newRow("center") << "center" << 0;
        QTest::newRow("right") << "right" << 1;
        QTest::newRow("anything else") << "middle" << -1;
    }

    void digitalClockAlignment()
    {
        QFETCH(QString, align);
        QFETCH(int, side);
        QuellorHomeJSONObject config;
        // The empty string in the row stands for a config without the key; it is not stored as an
        // empty alignment.
        if (!align.isEmpty())
            config.insert("align", V::fromString(align));
        // The tile fills the whole 1000×500 board, so positions in the image are positions in the
        // tile and the middle is at 500,250.
        const QImage image =
            render(boardWith({tile("d", "master-digital", {0, 0, 1, 1}, config)}), QSize(1000, 500));
        const QRect ink = inkOf(image, kCyan, image.rect());
        QVERIFY(!ink.isEmpty());
        // The text starts at a margin of about 16 points. The few points of slack allow for the
        // blank space a font leaves beside its first glyph; the trailing case mirrors this against
        // 984.
        if (side < 0)
            QVERIFY2(ink.left() >= 16 && ink.left() < 26, qPrintable(QString::number(ink.left())));
        else if (side > 0)
            QVERIFY2(ink.right() <= 984 && ink.right() > 970, qPrintable(QString::number(ink.right())));
        else
            QVERIFY(std::abs(ink.center().x() - 500) < 5);
        // Vertically centred in every case.
        QVERIFY(ink.top() > 150 && ink.bottom() < 350);
    }

    // Only the system's own zone names count; anything else, paths above
    // all, is the current zone.
    void timeZones_data()
    {
        // Rows that look like paths matter because zone names resemble file paths. The one with
        // dot segments would lead to Tokyo if it were resolved as a path, yet it is not a zone's
        // name, so it must give the current zone.
        QTest::addColumn<V>("tz");
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("local") << V::fromString("local") << QByteArray("America/New_York");
        QTest::newRow("missing") << V() << QByteArray("America/New_York");
        QTest::newRow("unknown") << V::fromString("Mars/Olympus_Mons") << QByteArray("America/New_York");
        // Nine is also Tokyo's offset in hours, but a number is not read as an offset.
        QTest::newRow("a number") << V::fromNumber(9) << QByteArray("America/New_York");
        QTest::newRow("relative path") << V::fromString("../../../../etc/passwd") << QByteArray("America/New_York");
        QTest::newRow("absolute path") << V::fromString("/usr/share/zoneinfo/Asia/Tokyo") << QByteArray("America/New_York");
        QTest::newRow("dot segments") << V::fromString("Asia/../Asia/Tokyo") << QByteArray("America/New_York");
        QTest::newRow("Asia/Tokyo") << V::fromString("Asia/Tokyo") << QByteArray("Asia/Tokyo");
        QTest::newRow("UTC") << V::fromString("UTC") << QByteArray("UTC");
    }

    void timeZones()
    {
        QFETCH(V, tz);
        QFETCH(QByteArray, zone);
        QuellorHomeJSONObject config;
        // A null value marks the row that has no zone at all, so the key is left out and not
        // stored as null.
        if (tz.kind != V::Kind::null)
            config.insert("tz", tz);
        // The zone is checked twice: first as the board resolves it from the config, then through
        // the time that a drawn tile shows.
        QCOMPARE(QuellorHomeBoardView::tileTimeZone(config).id(), QTimeZone(zone).id());
        QuellorHomeBoardLayout layout;
        render(boardWith({tile("z", "timezone", {0, 0, 0.5, 0.5}, config)}), QSize(800, 600), &layout);
        // The tile's texts are the label and then the time, so index 1 is the time. Reading it
        // with value gives an empty string if the entry is absent, which fails the comparison and
        // does not stop the program.
        QCOMPARE(layout.tile("z")->texts.value(1), QuellorHomeBoardView::timeText(kDate, QTimeZone(zone), false, false));
    }

    // Three tiles in one board show the three label cases: no label gives the zone's name, an
    // empty label keeps an empty first text, and a label of its own replaces the name.
    void timeZoneLabels()
    {
        QuellorHomeBoardLayout layout;
        render(boardWith({tile("a", "timezone", {0, 0, 0.3, 0.3}, {{"tz", V::fromString("Asia/Tokyo")}}),
                          tile("b", "timezone", {0.4, 0, 0.3, 0.3},
                               {{"tz", V::fromString("Asia/Tokyo")}, {"label", V::fromString("")}}),
                          tile("c", "timezone", {0, 0.4, 0.3, 0.3},
                               {{"tz", V::fromString("Asia/Tokyo")}, {"label", V::fromString("Office")},
                                {"seconds", V::fromBool(true)}})}),
               QSize(1000, 800), &layout);
        QCOMPARE(layout.tile("a")->texts, QStringList({"Asia/Tokyo", "04:05"}));
        QCOMPARE(layout.tile("b")->texts, QStringList({"", "04:05"}));
        QCOMPARE(layout.tile("c")->texts, QStringList({"Office", "04:05:09"}));
        // The spoken label joins both texts, and so includes the seconds when the tile shows them.
        QCOMPARE(layout.tile("c")->accessibilityLabel, QStringLiteral("Office, 04:05:09"));
    }

    void timeTexts()
    {
        // The two flags are the 12-hour clock and then the seconds. The 12-hour form has no
        // leading zero on the hour and ends in AM or PM; passing the flags in the wrong order
        // would turn 2:05 PM into 14:05:09.
        const QTimeZone ny("America/New_York");
        QCOMPARE(QuellorHomeBoardView::timeText(kDate, ny, true, true), QStringLiteral("2:05:09 PM"));
        QCOMPARE(QuellorHomeBoardView::timeText(kDate, ny, true, false), QStringLiteral("2:05 PM"));
        QCOMPARE(QuellorHomeBoardView::timeText(kDate, ny, false, true), QStringLiteral("14:05:09"));
        QCOMPARE(QuellorHomeBoardView::timeText(kDate, ny, false, false), QStringLiteral("14:05"));
    }

    // Rows sample the ranges and the gaps between them. 50 and 68 lie beside rain codes but in no
    // range, and -1 is below all of them; each gives the plain cloud.
    void weatherSymbols_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("0") << qint64(0) << "sun.max.fill";
        QTest::newRow("2") << qint64(2) << "cloud.sun.fill";
        QTest::newRow("3") << qint64(3) << "cloud.sun.fill";
        QTest::newRow("45") << qint64(45) << "cloud.fog.fill";
        QTest::newRow("50") << qint64(50) << "cloud.fill";
        QTest::newRow("53") << qint64(53) << "cloud.rain.fill";
        QTest::newRow("68") << qint64(68) << "cloud.fill";
        QTest::newRow("81") << qint64(81) << "cloud.rain.fill";
        QTest::newRow("86") << qint64(86) << "cloud.snow.fill";
        QTest::newRow("96") << qint64(96) << "cloud.bolt.rain.fill";
        QTest::newRow("-1") << qint64(-1) << "cloud.fill";
    }

    void weatherSymbols()
    {
        QFETCH(qint64, code);
        QFETCH(QString, symbol);
        QCOMPARE(QuellorHomeBoardView::weatherSymbolName(code), symbol);
        // No code at all is a different case from an unknown code: it gives the struck-out cloud,
        // which also marks missing weather.
        QCOMPARE(QuellorHomeBoardView::weatherSymbolName(std::nullopt), QStringLiteral("cloud.slash"));
    }

    void weatherTile()
    {
        QuellorHomeBoardView board = boardWith({tile("w", "weather", {0, 0, 0.5, 0.5})});
        QuellorHomeBoardLayout layout;
        // The first drawing has no weather, so the tile has to say so and show no numbers.
        render(board, QSize(1000, 600), &layout);
        QCOMPARE(layout.tile("w")->texts, QStringList({"Weather", "Conditions unavailable"}));
        QCOMPARE(layout.tile("w")->symbol, QStringLiteral("cloud.slash"));

        WeatherData weather;
        // Both values end in a half, so they show that halves go up: 21.5 becomes 22 and 64.5
        // becomes 65. Rounding halves to the even number would give 64 for the humidity.
        weather.temperatureC = 21.5;
        weather.weatherCode = 2;
        weather.humidityPct = 64.5;
        board.screenData.weather = weather;
        board.settings.temperatureUnit = TemperatureUnit::celsius;
        const QImage image = render(board, QSize(1000, 600), &layout);
        // With no place known the caption says Current location, and the humidity follows after a
        // dot.
        QCOMPARE(layout.tile("w")->texts, QStringList({"Weather", "22°C", "Current location · Humidity 65%"}));
        QCOMPARE(layout.tile("w")->symbol, QStringLiteral("cloud.sun.fill"));
        QVERIFY(!inkOf(image, kCyan, QRect(0, 0, 500, 300)).isEmpty());

        board.screenData.location = GeoLocation{40.7, -74, QStringLiteral("Brooklyn"), std::nullopt};
        // Without a humidity the caption is the place alone, with no separator left behind.
        board.screenData.weather->humidityPct.reset();
        board.settings.temperatureUnit = TemperatureUnit::fahrenheit;
        render(board, QSize(1000, 600), &layout);
        // The conversion comes before the rounding: 21.5 × 9 / 5 + 32 is 70.7, shown as 71.
        // Converting the rounded 22 would give 71.6 and show 72.
        QCOMPARE(layout.tile("w")->texts, QStringList({"Weather", "71°F", "Brooklyn"}));
    }

    // The weather tile at each age a cached reading reaches offline: a stale one says its
    // age, one a day old or more is no reading; and the age moves on while the data stays.
    void weatherTileSaysItsAge_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<QStringList>("texts");
        // The ages and their marks come from a shared list. A reading with no mark keeps the plain
        // heading; one that is no longer shown gives the same two texts as a board without
        // weather.
        for (const ReadingAgeCase& age : readingAgeCases()) {
            const QString heading = age.mark.isEmpty() ? QStringLiteral("Weather") : QStringLiteral("Weather \u00B7 ") + age.mark;
            QTest::newRow(age.name) << age.seconds
                                    << (age.shown ? QStringList{heading, "19°C", "Sample · Humidity 64%"}
                                                  : QStringList{"Weather", "Conditions unavailable"});
        }
    }
    void weatherTileSaysItsAge()
    {
        QFETCH(double, age);
        QFETCH(QStringList, texts);
        QuellorHomeBoardView board = boardWith({tile("w", "weather", {0, 0, 0.5, 0.5})});
        board.settings.temperatureUnit = TemperatureUnit::celsius;
        // The sample's age is set relative to kDate, so the moment passed to the drawing decides
        // how old the reading looks.
        board.screenData = agedSampleData(kDate, age);
        QuellorHomeBoardLayout layout;
        render(board, QSize(1000, 600), &layout);
        QCOMPARE(layout.tile("w")->texts, texts);
        // The heading and the spoken label must agree: the spoken age is present exactly when the
        // heading shows one.
        QCOMPARE(layout.tile("w")->accessibilityLabel.endsWith(QStringLiteral(", from 3 hours ago")), texts.first().contains(u" AGO"));
        // Three texts mean that the reading is still shown, and a positive age leaves out the
        // fresh one. The same data drawn two hours later turns 3 hours into 5, so the age has to
        // be worked out from the drawing's date and not stored with the picture.
        if (age > 0 && texts.size() == 3) {
            // Two hours on, the kept picture says the new age.
            render(board, QSize(1000, 600), &layout, kDate.addingTimeInterval(2 * 3600));
            QCOMPARE(layout.tile("w")->texts.first(), QStringLiteral("Weather \u00B7 5 H AGO"));
        }
    }

    void faceClockTile()
    {
        // On 1000×600 this rect becomes 100,60 with a size of 500×480, which the pixel checks
        // below rely on.
        QuellorHomeBoardView board =
            boardWith({tile("c", "clock", {0.1, 0.1, 0.5, 0.8}, {{"clock", V::fromString("runefell")}})});
        QuellorHomeBoardLayout layout;
        const QImage image = render(board, QSize(1000, 600), &layout);
        const auto t = layout.tile("c");
        QCOMPARE(t->content, QStringLiteral("clock"));
        // The config's name and the registry's id differ here: runefell leads to the face
        // wordclock, so the board has to translate the name before looking the face up.
        QCOMPARE(t->faceID, std::optional<QString>("wordclock"));
        QCOMPARE(t->accessibilityLabel,
                 FaceRegistry::descriptor("wordclock")->name + QStringLiteral(" clock, 14:05"));
        // The face's own background fills the tile: the middle of the left
        // edge is the palette's, not the board's.
        // (The word clock has palettes of its own: with none chosen, its first.)
        const QList<FacePalette> custom = FaceRegistry::descriptor("wordclock")->customPalettes;
        const FacePalette& palette =
            custom.isEmpty() ? FacePalette::by(board.settings.paletteID) : FacePalette::by(std::nullopt, custom);
        // The point lies ten points inside the left edge, halfway down the tile (60 to 540), away
        // from the rounded corners.
        QVERIFY(colorNear(image.pixelColor(110, 300), palette.background.toQColor(), 6));
        // And the face drew something inside the tile, nothing outside it.
        const QRect lit = inkOf(image, palette.accent.toQColor(), image.rect(), 60);
        QVERIFY(!lit.isEmpty());
        QVERIFY(QRect(100, 60, 500, 480).contains(lit));

        // A face the registry does not know is no clock tile at all.
        board = boardWith({tile("c", "clock", {0.1, 0.1, 0.5, 0.8}, {{"clock", V::fromString("nope")}})});
        render(board, QSize(1000, 600), &layout);
        QCOMPARE(layout.tile("c")->content, QStringLiteral("placeholder"));
    }

    // Characters that are neither letters nor digits are trimmed from both ends, and then exactly
    // six hexadecimal digits must remain. Everything else gives the dark fallback colour.
    void themeColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        const QColor fallback(4, 9, 18);
        QTest::newRow("with number sign") << "#5CD9FF" << QColor(92, 217, 255);
        QTest::newRow("without, lower case") << "5cd9ff" << QColor(92, 217, 255);
        QTest::newRow("punctuation at both ends") << " #abcdef;" << QColor(0xab, 0xcd, 0xef);
        QTest::newRow("four digits") << "#12ab" << fallback;
        QTest::newRow("not hexadecimal") << "zzzzzz" << fallback;
        // This row, like the one with a sign inside, is six characters long, so a length check
        // alone would let it through. Number parsers often accept a prefix or a sign, which is why
        // each character has to be a hexadecimal digit.
        QTest::newRow("0x prefix") << "0x1234" << fallback;
        QTest::newRow("eight digits") << "#5CD9FF80" << fallback;
        QTest::newRow("sign inside") << "12-456" << fallback;
        // These are digits by Unicode's rules and there are six of them, so the check must be
        // limited to the ASCII digits.
        QTest::newRow("fullwidth digits") << "\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16" << fallback;
        QTest::newRow("empty") << "" << fallback;
    }

    void themeColours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        const Color c = QuellorHomeBoardView::themeColor(text);
        // Only the red, green and blue values are meant to be compared here; the opacity has its
        // own check on the next line.
        QCOMPARE(c.toQColor().rgb(), colour.rgb());
        QCOMPARE(c.opacity, 1.0);
    }

    // The board's background is the theme colour, and the gradient toward
    // the accent leaves the top-left corner at it.
    void boardBackground()
    {
        QuellorHomeBoardView board = boardWith({tile("t", "timezone", {0.5, 0.5, 0.4, 0.4})});
        // The theme is changed after the import, and the drawing still follows it, so colours have
        // to be read from the workspace at drawing time.
        board.imported.workspace.theme.bg = QStringLiteral("#402010");
        board.imported.workspace.theme.accent = QStringLiteral("#00FF00");
        const QImage image = render(board, QSize(400, 300));
        QVERIFY(colorNear(image.pixelColor(0, 0), QColor(0x40, 0x20, 0x10), 3));
        // Toward the bottom-right the accent shows through at a tenth.
        const QColor far = image.pixelColor(398, 5);
        // The sampled point is in the top right, where the gradient has gone only part of the way.
        // A full tenth of the accent would raise green from 32 by about 22, so the test asks for
        // just more than 5.
        QVERIFY(far.green() > 0x20 + 5);
    }

    // Drift needs both the screensaver surface and the setting; the other rows each lack one of
    // them and must stay at zero.
    void drift_data()
    {
        QTest::addColumn<int>("surface");
        QTest::addColumn<bool>("burnInShift");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("screensaver, shift on") << int(S::screensaver) << true << QPointF(0, 4);
        QTest::newRow("screensaver, shift off") << int(S::screensaver) << false << QPointF(0, 0);
        QTest::newRow("display") << int(S::display) << true << QPointF(0, 0);
        QTest::newRow("home") << int(S::home) << true << QPointF(0, 0);
    }

    // At minute 15 past the hour the drift is a quarter turn: straight down.
    void drift()
    {
        QFETCH(int, surface);
        QFETCH(bool, burnInShift);
        QFETCH(QPointF, offset);
        const Date quarterPast = utc("2026-12-14T19:15:30Z");
        // The offset lies on a circle of radius 4 that takes an hour to go round. Minute 15 is a
        // quarter of it, so the cosine is 0 and the sine 1, giving 0,4 with y pointing down. The
        // tolerance absorbs the rounding in the cosine.
        const PointF d = QuellorHomeBoardView::drift(S(surface), burnInShift, quarterPast);
        QVERIFY(std::abs(d.x() - offset.x()) < 1e-9 && std::abs(d.y() - offset.y()) < 1e-9);

        QuellorHomeBoardView board = boardWith({tile("t", "timezone", {0.25, 0.25, 0.5, 0.5})}, S(surface));
        board.settings.burnInShift = burnInShift;
        QuellorHomeBoardLayout layout;
        const QImage image = render(board, QSize(800, 600), &layout, quarterPast);
        QCOMPARE(QPointF(layout.drift), offset);
        // The amber time moves with the drift.
        QuellorHomeBoardView still = board;
        // The second board differs in the setting alone, so any shift between the two pictures'
        // ink is the drift itself.
        still.settings.burnInShift = false;
        const QImage reference = render(still, QSize(800, 600), nullptr, quarterPast);
        const QRect moved = inkOf(image, kAmber, image.rect()), base = inkOf(reference, kAmber, reference.rect());
        QVERIFY(!base.isEmpty());
        // The offsets in these rows are whole points and the scale is 1, so the glyphs land on
        // whole pixels and the bounds move by exactly the drift.
        QCOMPARE(moved.topLeft() - base.topLeft(), offset.toPoint());
    }

    // The circle starts at the right, 4,0, and is at the left, -4,0, at half past. The first
    // moment is 59 seconds into its minute and still counts as minute 0, so the drift moves in
    // steps of a minute and not smoothly.
    void driftTurnsWithTheMinute()
    {
        const PointF atZero = QuellorHomeBoardView::drift(S::screensaver, true, utc("2026-12-14T19:00:59Z"));
        QVERIFY(std::abs(atZero.x() - 4) < 1e-9 && std::abs(atZero.y()) < 1e-9);
        const PointF atHalf = QuellorHomeBoardView::drift(S::screensaver, true, utc("2026-12-14T19:30:00Z"));
        QVERIFY(std::abs(atHalf.x() + 4) < 1e-9 && std::abs(atHalf.y()) < 1e-9);
    }

    void layoutUnavailable()
    {
        QuellorHomeBoardView board = boardWith({tile("t", "timezone")});
        board.surface = S::display;  // the scene has only a home variant
        QuellorHomeBoardLayout layout;
        const QImage image = render(board, QSize(800, 600), &layout);
        // With no variant to show, the layout reports neither a variant nor tiles, while the
        // picture still has the background and a message.
        QVERIFY(!layout.variantID);
        QVERIFY(layout.tiles.isEmpty());
        // Text in the middle, plain background at the edges.
        QVERIFY(!inkOf(image, Qt::white, QRect(200, 200, 400, 200)).isEmpty());
        QVERIFY(colorNear(image.pixelColor(10, 590), QColor(0x10, 0x20, 0x30), 3));
        // A scene id no scene has: the same.
        board.surface = S::home;
        // An id that matches no scene must not quietly fall back to the first scene, although a
        // board with no id set does draw the one it has.
        board.sceneID = QStringLiteral("elsewhere");
        render(board, QSize(800, 600), &layout);
        QVERIFY(!layout.variantID);
    }

    void variantFollowsTheBoardsShape()
    {
        QuellorHomeWorkspace w = smallWorkspace();
        w.scenes[0].variants = {variant("wide", S::home, A::wide, {tile("a", "timezone")}),
                                variant("narrow", S::home, A::narrow, {tile("b", "timezone")})};
        // Built by hand because boardWith makes a single variant, and the choice between two is
        // the point here. The surface keeps its default, which has to match the home variants.
        QuellorHomeBoardView board;
        board.imported = QuellorHomeImporter::decode(bytes(w), bytes(smallManifest()));
        QuellorHomeBoardLayout layout;
        render(board, QSize(600, 600), &layout);
        // 600 by 600 is a ratio of 1, below the limit of 1.2.
        QCOMPARE(layout.variantID, std::optional<QString>("narrow"));
        render(board, QSize(1200, 400), &layout);  // ratio 3: ultrawide, served by wide
        QCOMPARE(layout.variantID, std::optional<QString>("wide"));
        // The reported aspect is the board's own shape, not that of the variant standing in for
        // it.
        QCOMPARE(layout.aspect, A::ultrawide);
    }

    // Drawn twice the same way: what the board keeps between frames changes nothing.
    void deterministic()
    {
        // One tile whose text changes by the minute and one moving face, so the second drawing
        // mixes what was kept from the first with what is drawn afresh.
        const QuellorHomeBoardView board = boardWith(
            {tile("d", "master-digital", {0, 0, 0.5, 0.5}), tile("c", "clock", {0.5, 0, 0.5, 1}, {{"clock", V::fromString("braun")}})});
        QCOMPARE(render(board, QSize(640, 360)), render(board, QSize(640, 360)));
        // And sharper, not different, at two pixels to the point.
        const QImage hi = render(board, QSize(640, 360), nullptr, kDate, 2);
        QCOMPARE(hi.size(), QSize(1280, 720));
    }

    // The background and the tiles that hold still are kept as one picture:
    // not drawn again when only the seconds move, drawn again when anything it
    // shows changes. Either way the frame is the one drawn from nothing (on a
    // thread of its own, where nothing is kept yet).
    void keptPicture_data()
    {
        // The second column says whether the kept picture must be drawn again, not whether the
        // frame changes: a second later the frame does change, but only in the tiles that move.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("redrawn");
        QTest::newRow("a second later") << "second" << false;
        QTest::newRow("the next minute") << "minute" << true;
        QTest::newRow("new weather") << "weather" << true;
        QTest::newRow("another place") << "location" << true;
        QTest::newRow("12-hour clock") << "twelveHour" << true;
        QTest::newRow("another palette") << "palette" << true;
        QTest::newRow("another accent") << "accent" << true;
        QTest::newRow("another tile config") << "config" << true;
        QTest::newRow("a wider board") << "size" << true;
        QTest::newRow("two pixels to the point") << "scale" << true;
    }

    void keptPicture()
    {
        QFETCH(QString, change);
        QFETCH(bool, redrawn);
        // The weather has a code and a temperature from the start, so the row with new weather
        // alters a value that is already on display.
        WeatherData weather;
        weather.temperatureC = 21.5;
        weather.weatherCode = 2;
        // The digital clock shows seconds and the braun face moves, so both are drawn in each
        // frame. The time zone, the weather and the word clock change by the minute at most and
        // belong to the kept picture.
        QuellorHomeBoardView board = boardWith({
            tile("d", "master-digital", {0.02, 0.02, 0.46, 0.3}, {{"seconds", V::fromBool(true)}}),
            tile("z", "timezone", {0.52, 0.02, 0.46, 0.3}, {{"tz", V::fromString("Asia/Tokyo")}}),
            tile("w", "weather", {0.02, 0.36, 0.46, 0.3}),
            tile("c", "clock", {0.52, 0.36, 0.46, 0.6}, {{"clock", V::fromString("braun")}}),
            // A face that shows nothing finer than the minute is kept too.
            tile("m", "clock", {0.02, 0.7, 0.46, 0.28}, {{"clock", V::fromString("runefell")}}),
        });
        board.screenData.weather = weather;
        QSize size(640, 360);
        double scale = 1;
        Date date = kDate;
        QuellorHomeBoardLayout before;
        // Fills the kept picture, so the next drawing has something to reuse or to replace.
        const QImage first = render(board, size, &before, date, scale);

        if (change == "second") {
            date = kDate.addingTimeInterval(1);
        } else if (change == "minute") {
            date = kDate.addingTimeInterval(60);
        } else if (change == "weather") {
            board.screenData.weather->temperatureC = 3;
        } else if (change == "location") {
            board.screenData.location = GeoLocation{40.7, -74, QStringLiteral("Brooklyn"), std::nullopt};
        } else if (change == "twelveHour") {
            board.settings.twelveHour = true;
        } else if (change == "palette") {
            board.settings.paletteID = QStringLiteral("paper");
        } else if (change == "accent") {
            board.imported.workspace.theme.accent = QStringLiteral("#ff3000");
        } else if (change == "config") {
            // Index 1 is the time zone tile, which is part of the kept picture. Its label changes
            // from the zone's name to Osaka, so the picture has to be made again.
            board.imported.workspace.scenes[0].variants[0].tiles[1].config[QStringLiteral("label")] =
                V::fromString(QStringLiteral("Osaka"));
        } else if (change == "size") {
            // 700 by 360 is a ratio of 1.94, still wide, so the same tiles are shown and the size
            // alone is what changed.
            size = QSize(700, 360);
        } else if (change == "scale") {
            scale = 2;
        }
        // The count keeps growing as the tests run, so it is read just before the drawing under
        // test and the difference is compared.
        const quint64 drawings = QuellorHomeBoardView::keptPictureDrawings();
        QuellorHomeBoardLayout after;
        const QImage next = render(board, size, &after, date, scale);
        // Exactly one drawing is expected for a change; two would mean that the picture is
        // replaced within a single frame. The check stands before the drawing on the other thread,
        // so that drawing cannot add to the count.
        QCOMPARE(QuellorHomeBoardView::keptPictureDrawings() - drawings, quint64(redrawn ? 1 : 0));

        QImage fresh;
        QuellorHomeBoardLayout freshLayout;
        // The thread is joined at once, so the variables it fills by reference are complete before
        // they are read and no two drawings run together.
        std::thread([&] { fresh = render(board, size, &freshLayout, date, scale); }).join();
        QCOMPARE(next, fresh);
        // The sizes are compared first. A failed comparison leaves the test, so the loop below
        // cannot index past the end of the second list.
        QCOMPARE(after.tiles.size(), freshLayout.tiles.size());
        for (qsizetype i = 0; i < after.tiles.size(); ++i) {
            QCOMPARE(after.tiles[i].id, freshLayout.tiles[i].id);
            QCOMPARE(after.tiles[i].texts, freshLayout.tiles[i].texts);
            QCOMPARE(after.tiles[i].accessibilityLabel, freshLayout.tiles[i].accessibilityLabel);
        }
        // The seconds moved while the kept tiles held.
        if (change == "second") {
            // The digital clock goes from 14:05:09 to 14:05:10, while the time zone tile shows no
            // seconds and keeps its text.
            QVERIFY(after.tile("d")->texts != before.tile("d")->texts);
            QCOMPARE(after.tile("z")->texts, before.tile("z")->texts);
            QVERIFY(next != first);
        }
    }

    // A moving face is drawn square and its rounded corners laid over it from
    // the kept picture: past its rounded corners the board shows exactly as
    // if the tile were not there, in every frame, as the drift moves it.
    void movingFaceKeepsItsRoundedCorners_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<double>("scale");
        QTest::newRow("a large tile") << QRectF(0.52, 0.36, 0.46, 0.6) << 1.0;
        QTest::newRow("at two pixels to the point") << QRectF(0.52, 0.36, 0.46, 0.6) << 2.0;
        // On 640×360 this tile is 44.8 by 43.2 points, so the corners take up a large share of it
        // and any mistake in how they are laid over the face shows.
        QTest::newRow("a tile hardly larger than its corners") << QRectF(0.31, 0.41, 0.07, 0.12) << 1.0;
    }

    void movingFaceKeepsItsRoundedCorners()
    {
        QFETCH(QRectF, rect);
        QFETCH(double, scale);
        const QuellorHomeWidgetInstance digital = tile("d", "master-digital", {0.02, 0.02, 0.25, 0.3});
        // The screensaver surface is used because it drifts. At minute 5 the angle is 30 degrees
        // and the offset about 3.46,2; at minute 6 it is 36 degrees and about 3.24,2.35, so tile
        // edges fall between pixels.
        const QuellorHomeBoardView board = boardWith(
            {digital, tile("c", "clock", {rect.x(), rect.y(), rect.width(), rect.height()}, {{"clock", V::fromString("braun")}})},
            S::screensaver);
        // The same board without the face shows what should be seen past the rounded corners. It
        // keeps the digital tile, so the rest of the two pictures is alike.
        const QuellorHomeBoardView without = boardWith({digital}, S::screensaver);
        const QSize size(640, 360);
        // Frames a second apart, then the next minute, whose drift moves the
        // kept picture (and so the corners cut from it).
        for (const Date date : {kDate, kDate.addingTimeInterval(1), kDate.addingTimeInterval(60)}) {
            QuellorHomeBoardLayout layout;
            const QImage image = render(board, size, &layout, date, scale);
            const QImage reference = render(without, size, nullptr, date, scale);
            // The layout gives frames without the drift and reports the drift separately, so it is
            // added here to find where the tile was really drawn.
            const RectF frame = layout.tile("c")->frame.translated(layout.drift.x(), layout.drift.y());
            // Just inside each corner of the square frame, well outside the
            // rounded one and its outline: the board.
            const double in = 2;
            for (const QPointF corner : {frame.topLeft() + QPointF(in, in), frame.topRight() + QPointF(-in, in),
                                         frame.bottomLeft() + QPointF(in, -in), frame.bottomRight() + QPointF(-in, -in)}) {
                // The corners are in points and the image in pixels; at scale 2 a point 2 points
                // inside the frame is 4 pixels inside.
                const QPoint pixel(int(corner.x() * scale), int(corner.y() * scale));
                QVERIFY2(colorNear(image.pixelColor(pixel), reference.pixelColor(pixel), 2),
                         qPrintable(QStringLiteral("corner pixel %1,%2").arg(pixel.x()).arg(pixel.y())));
            }
            // Halfway along each edge, just inside: the face.
            for (const QPointF edge : {QPointF(frame.left() + in, frame.center().y()),
                                       QPointF(frame.right() - in, frame.center().y()),
                                       QPointF(frame.center().x(), frame.top() + in),
                                       QPointF(frame.center().x(), frame.bottom() - in)}) {
                const QPoint pixel(int(edge.x() * scale), int(edge.y() * scale));
                // The face must differ clearly from the board at the middle of each edge. Together
                // with the corner check this shows that the cover takes away the corners and
                // nothing more.
                QVERIFY2(!colorNear(image.pixelColor(pixel), reference.pixelColor(pixel), 6),
                         qPrintable(QStringLiteral("edge pixel %1,%2").arg(pixel.x()).arg(pixel.y())));
            }
            // And the face's tile is the one drawn from nothing. (Only the
            // tile: text elsewhere may fall on other glyph caches in another
            // thread.)
            QImage fresh;
            std::thread([&] { fresh = render(board, size, nullptr, date, scale); }).join();
            // The tile's frame in pixels, rounded outwards and widened by three on each side, so
            // that the outline and the seam around it are compared too.
            const QRect tilePixels = QRectF(frame.left() * scale, frame.top() * scale, frame.width() * scale,
                                            frame.height() * scale).toAlignedRect().adjusted(-3, -3, 3, 3);
            QCOMPARE(image.copy(tilePixels), fresh.copy(tilePixels));
        }
    }

    // A board's tiles are planned once: frames that follow draw from the plan
    // (no face made to ask whether it moves); what the plan depends on makes
    // a new one.
    void tilesArePlannedOnce_data()
    {
        // A change of minute redraws the kept picture but makes no new plan: the plan settles how
        // each tile is shown, and the texts are worked out for each frame.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("planned");
        QTest::newRow("a second later") << "second" << false;
        QTest::newRow("the next minute") << "minute" << false;
        QTest::newRow("another palette") << "palette" << true;
        QTest::newRow("new weather") << "weather" << true;
        QTest::newRow("another tile config") << "config" << true;
        QTest::newRow("reduced motion") << "reduceMotion" << true;
    }

    void tilesArePlannedOnce()
    {
        QFETCH(QString, change);
        QFETCH(bool, planned);
        QuellorHomeBoardView board = boardWith({
            tile("d", "master-digital", {0.02, 0.02, 0.46, 0.3}),
            tile("c", "clock", {0.52, 0.36, 0.46, 0.6}, {{"clock", V::fromString("braun")}}),
        });
        const QSize size(320, 180);
        // Makes the plan that the second drawing may reuse.
        render(board, size);
        Date date = kDate;
        bool reduceMotion = false;
        if (change == "second")
            date = kDate.addingTimeInterval(1);
        else if (change == "minute")
            date = kDate.addingTimeInterval(60);
        else if (change == "palette")
            board.settings.paletteID = QStringLiteral("paper");
        else if (change == "weather")
            board.screenData.weather = WeatherData{};
        else if (change == "config")
            board.imported.workspace.scenes[0].variants[0].tiles[0].config[QStringLiteral("seconds")] = V::fromBool(true);
        else if (change == "reduceMotion")
            reduceMotion = true;
        // Taken after the first drawing, so that its plan is not counted.
        const quint64 before = QuellorHomeBoardView::tilePlansMade();
        QuellorHomeBoardLayout layout;
        // Calls the drawing directly because the helper always allows motion, and one row has to
        // turn motion off.
        const QImage image = renderDrawing(
            size, [&](GraphicsContext& c) { board.render(c, QSizeF(size), date, reduceMotion, &layout); }, Color::black());
        // One change makes one plan for the whole board, not one for each of its two tiles.
        QCOMPARE(QuellorHomeBoardView::tilePlansMade() - before, quint64(planned ? 1 : 0));
        QCOMPARE(layout.tiles.size(), 2);
        // The face is reported even when the plan is reused, so the plan has to carry it.
        QCOMPARE(layout.tile("c")->faceID, std::optional<QString>("braun"));
        // A tile made to show seconds shows them at once.
        if (change == "config")
            QCOMPARE(layout.tile("d")->texts.value(0), QStringLiteral("14:05:09"));
    }

    // A size that is zero or not a number must stop the drawing before any division or painting.
    // Comparisons with a NaN are false, so a test for width at or below zero would not catch the
    // second case by itself.
    void emptyCanvasDrawsNothing()
    {
        const QuellorHomeBoardView board = boardWith({tile("d", "master-digital")});
        QuellorHomeBoardLayout layout;
        QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The context lives in its own block, so it is finished with the image before the
            // pixels are read.
            GraphicsContext c(image);
            board.render(c, QSizeF(0, 100), kDate, false, &layout);
            board.render(c, QSizeF(std::nan(""), 100), kDate, false, &layout);
        }
        // The image began fully transparent, so an alpha above zero would mean that a background
        // was painted.
        QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
        QVERIFY(layout.tiles.isEmpty());
    }

    // The symbols the board names are drawn, each with some ink.
    void boardSymbolsDraw_data()
    {
        // Names are plain strings, so a misspelt one would compile; each is looked up and drawn
        // here.
        QTest::addColumn<QString>("name");
        for (const char* name : {"eye.slash", "photo", "cloud.slash", "rectangle.slash", "cloud.sun.fill"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void boardSymbolsDraw()
    {
        QFETCH(QString, name);
        QVERIFY(Symbols::isKnown(name));
        const QImage image = renderDrawing(QSize(40, 40), [&](GraphicsContext& c) {
            Symbols::draw(c, name, PointF(20, 20), 32, Color::white());
        });
        // The symbol is drawn at 32 points, and more than 12 pixels of ink each way rules out a
        // dot or a thin stroke standing in for it.
        const QRect ink = inkBounds(image, QColor(0, 0, 0, 0), 20);
        QVERIFY(ink.width() > 12 && ink.height() > 12);
    }

    // Follows the path a user meets: the widget draws the board by itself, takes its spoken name
    // from the workspace and describes its tiles.
    void widgetShowsTheBoard()
    {
        QuellorHomeBoardWidget widget(boardWith({tile("z", "timezone", {0, 0, 0.5, 0.5})}));
        widget.resize(400, 300);
        // The name is ready before anything is drawn, since it depends on the workspace's name
        // alone.
        QCOMPARE(widget.accessibleName(), QStringLiteral("Kitchen dashboard"));
        // Grabbing makes the widget paint, and the painting fills the layout read below, so it has
        // to come first.
        const QImage grabbed = widget.grab().toImage();
        QCOMPARE(widget.lastLayout().tiles.size(), 1);
        QCOMPARE(widget.lastLayout().accessibilityLabel, QStringLiteral("Kitchen dashboard"));
        QVERIFY(!inkOf(grabbed, kAmber, QRect(0, 0, 200, 150)).isEmpty());
        // No moment is passed to the widget here, so the time in the description is not known to
        // the test, and just the zone's name in front of it is compared.
        QVERIFY(widget.accessibleDescription().startsWith(QStringLiteral("America/New_York, ")));
    }
};

// Supplies the main function with an application object, which widgets need before they can be
// made. The include after it brings in the generated meta-object code, needed because the test
// class is declared in a source file.
QTEST_MAIN(TestQuellorHomeBoardView)
#include "tst_QuellorHomeBoardView.moc"
