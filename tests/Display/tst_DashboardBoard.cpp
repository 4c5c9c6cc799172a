/*
 * Draws dashboard boards into images and checks both the pixels and the layout reported with them.
 * Small builders make a board from a tile list or a preset id plus sample data; render paints it
 * and hands back the Layout, whose rectangles tell the tests where in the image to look. Clock
 * tiles are compared with the same face drawn alone, and spoken labels with text worked out from a
 * fixed UTC instant. The last test runs the live widget on an injected clock and compares its
 * frame with a board drawn directly.
 */
#include "support/FaceRender.h"
#include "support/TestSupport.h"

#include "Catalogs/CardSamples.h"
#include "Display/DashboardBoard.h"
#include "Faces/PlainLanguageFace.h"
#include "Model/FacePalette.h"
#include "Model/FaceRegistry.h"
#include "Platform/Surface/GraphicsContext.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace horvex;
using namespace horvex::test;

namespace {

using Tile = DashboardTileContent;
using Layout = DashboardBoardLayout;

// The one date goes to both the board and its sample data, so the readings belong to the moment
// drawn. Celsius is set because the expected card labels quote it, as in 19 degrees.
DashboardBoard boardFor(const QList<Tile>& tiles, Date date = utc("2024-06-21T21:05:30Z"))
{
    DashboardBoard board;
    board.preset = DashboardPreset{"test", "Test", tiles};
    board.date = date;
    board.settings.temperatureUnit = TemperatureUnit::celsius;
    board.screenData = sampleScreenData(date);
    return board;
}

// The empty tile list only serves to get the date, settings and data. An unknown id resolves to
// the now preset instead of failing, so a misspelt id here would quietly test the wrong board.
DashboardBoard presetBoard(const QString& id)
{
    DashboardBoard board = boardFor({});
    board.preset = DashboardPresetCatalog::resolved(id);
    return board;
}

// Paints on magenta, so that a pixel the board leaves alone can be told from the board's own
// background.
QImage render(const DashboardBoard& board, QSize size, Layout* layout = nullptr)
{
    return renderDrawing(size, [&](GraphicsContext& c) { board.render(c, SizeF(size), layout); },
                         Color::rgb255(255, 0, 255));
}

QColor qcolor(const Color& c) { return c.toQColor(); }

// A region of the image as one image, to compare two tiles.
QImage crop(const QImage& image, const RectF& r) { return image.copy(r.toAlignedRect()); }

// The face drawn on its own, as the tile draws it: the palette's background, then the face.
QImage faceAlone(const ClockFace& face, QSizeF size, Date date, const FaceEnvironment& env)
{
    return renderDrawing(size.toSize(), [&](GraphicsContext& c) {
        c.fill(Path::rect(RectF(QPointF(0, 0), size)), Shading::color(env.palette.background));
        face.render(c, size, date, env);
    });
}

// Whether the tile shows that picture (away from the rounded corners and outline).
bool tileShows(const QImage& board, const RectF& tile, const QImage& alone)
{
    // Takes 24 pixels off each side, so a face of 1056 by 853 is compared over 1008 by 805. A tile
    // must be more than 48 pixels in both directions for there to be something to compare.
    const QRect inner = QRect(QPoint(0, 0), alone.size()).adjusted(24, 24, -24, -24);
    const QImage shown = board.copy(inner.translated(tile.topLeft().toPoint())).convertToFormat(QImage::Format_ARGB32);
    const QImage expected = alone.copy(inner).convertToFormat(QImage::Format_ARGB32);
    // The tolerance of 2 absorbs slight differences in colour, but not one pixel may fall outside
    // it.
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!colorNear(shown.pixelColor(x, y), expected.pixelColor(x, y), 2))
                ++differing;
    return differing == 0;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner ending in _data once per row
// of that partner's table. The class has no fields: each test builds its own board and can run
// alone.
class TestDashboardBoard : public QObject {
    Q_OBJECT
private slots:
    // At 16 by 9 the larger rows give a spacing of 0.018 and a padding of 0.026 of the height: 900
    // gives 16.2 and 23.4. A height of 180 would give 3.24 and 4.68, so the minimums of 8 and 10
    // apply.
    void spacingAndPadding_data()
    {
        QTest::addColumn<QSizeF>("board");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("padding");
        QTest::newRow("1600x900") << QSizeF(1600, 900) << 16.2 << 23.4;
        QTest::newRow("320x180: the minimums") << QSizeF(320, 180) << 8.0 << 10.0;
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << 19.44 << 28.08;
    }
    void spacingAndPadding()
    {
        QFETCH(QSizeF, board);
        QFETCH(double, spacing);
        QFETCH(double, padding);
        QVERIFY(qFuzzyCompare(DashboardBoard::spacing(board), spacing));
        QVERIFY(qFuzzyCompare(DashboardBoard::padding(board), padding));
    }

    // The board is centred in what is offered. In 2000 by 900 the height sets the size, and the
    // spare width of 400 is halved into a left offset of 200; in 1600 by 1200 the spare 300 gives
    // a top offset of 150. A width of zero gives an empty rectangle.
    void boardIsFittedAt16by9_data()
    {
        QTest::addColumn<QSizeF>("offered");
        QTest::addColumn<QRectF>("board");
        QTest::newRow("exact") << QSizeF(1600, 900) << QRectF(0, 0, 1600, 900);
        QTest::newRow("wider") << QSizeF(2000, 900) << QRectF(200, 0, 1600, 900);
        QTest::newRow("taller") << QSizeF(1600, 1200) << QRectF(0, 150, 1600, 900);
        QTest::newRow("nothing") << QSizeF(0, 900) << QRectF();
    }
    void boardIsFittedAt16by9()
    {
        QFETCH(QSizeF, offered);
        QFETCH(QRectF, board);
        QCOMPARE(DashboardBoard::fittedBoard(offered), board);
    }

    // The image is wider than 16 by 9, so the board starts at x 200, and a rectangle given
    // relative to the board instead of the image fails.
    void nowPresetGeometryAndPixels()
    {
        // Clock "spoken" at 0.66 of the width; temperature above golden hour beside it.
        const DashboardBoard board = presetBoard("now");
        Layout layout;
        const QImage image = render(board, QSize(2000, 900), &layout);
        QCOMPARE(layout.board, QRectF(200, 0, 1600, 900));
        QVERIFY(layout.clock);
        const RectF clock = layout.clock->rect;
        QCOMPARE(layout.clock->drawnFaceID, QStringLiteral("spoken"));
        // The share is taken of the full width: 0.66 of 1600 is 1056. Taking it of the width
        // inside the padding would give about 1025 and fail.
        QVERIFY(qAbs(clock.width() - 1056) <= 1);
        QVERIFY(qAbs(clock.left() - (200 + 23.4)) <= 0.5);
        QVERIFY(qAbs(clock.top() - 23.4) <= 0.5);
        QVERIFY(qAbs(clock.height() - (900 - 2 * 23.4)) <= 1);
        QCOMPARE(layout.information.size(), 2);
        const RectF top = layout.information[0].rect, bottom = layout.information[1].rect;
        QCOMPARE(layout.information[0].content, Tile::information("temperature"));
        QCOMPARE(layout.information[1].content, Tile::information("golden-hour"));
        QVERIFY(layout.information[0].isCard && layout.information[1].isCard);
        // The column starts at 223.4 + 1056 + 16.2 = 1295.6 and ends at 1776.6. Its two cards
        // split the height of 853.2, less one spacing, into 418.5 each.
        QVERIFY(qAbs(top.left() - (clock.right() + 16.2)) <= 1);
        QVERIFY(qAbs(top.right() - (1800 - 23.4)) <= 1);
        QVERIFY(qAbs(bottom.top() - (top.bottom() + 16.2)) <= 1);
        QVERIFY(qAbs(top.height() - bottom.height()) <= 1);
        QCOMPARE(layout.accessibilityLabel, QStringLiteral("Now dashboard"));

        // Outside the board nothing is drawn; the gaps show the board's background.
        QCOMPARE(qColorAt(image, QPointF(100, 450)), QColor(255, 0, 255));
        QVERIFY(colorNear(qColorAt(image, QPointF(200 + 10, 450)), qcolor(HorvexTheme::background()), 2));
        QVERIFY(colorNear(qColorAt(image, QPointF((clock.right() + top.left()) / 2, 450)),
                          qcolor(HorvexTheme::background()), 2));
        // The clock tile shows the face's first own palette (paper), clipped round at its corners.
        const Color paper = FacePalette::paper().background;
        QVERIFY(colorNear(qColorAt(image, clock.topLeft() + QPointF(30, 30)), qcolor(paper), 3));
        // A point 1.5 in from the corner lies outside the rounding, so the board shows through;
        // the wide tolerance leaves room for the smoothed edge.
        QVERIFY(colorNear(qColorAt(image, clock.topLeft() + QPointF(1.5, 1.5)), qcolor(HorvexTheme::background()), 30));
        // The cards draw on the application background; their labels are in ink.
        QVERIFY(!inkBounds(crop(image, top), qcolor(HorvexTheme::background()), 40).isEmpty());
        QVERIFY(!inkBounds(crop(image, bottom), qcolor(HorvexTheme::background()), 40).isEmpty());
        // The outline: a faint white line along a tile's straight edge.
        const QColor edge = qColorAt(image, QPointF(top.center().x(), top.top()));
        const QColor inside = qColorAt(image, QPointF(top.center().x(), top.top() + 3));
        QVERIFY2(edge.lightness() > inside.lightness(), qPrintable(QString::number(edge.lightness())));
    }

    // A board takes the first clock and the first two information tiles in list order and drops
    // the rest without an error. So moon-phase goes in the row with three information tiles, and
    // spoken goes in the row with two clocks, where an information tile comes before both.
    void tileLists_data()
    {
        QTest::addColumn<QList<Tile>>("tiles");
        QTest::addColumn<bool>("hasClock");
        QTest::addColumn<QStringList>("information");
        QTest::newRow("no clock") << QList<Tile>{Tile::information("rain"), Tile::information("tide")} << false
                                  << QStringList{"rain", "tide"};
        QTest::newRow("three information tiles")
            << QList<Tile>{Tile::clock("wordclock"), Tile::information("rain"), Tile::information("tide"),
                           Tile::information("moon-phase")}
            << true << QStringList{"rain", "tide"};
        QTest::newRow("second clock ignored")
            << QList<Tile>{Tile::information("rain"), Tile::clock("cosmic"), Tile::clock("spoken")} << true
            << QStringList{"rain"};
        QTest::newRow("clock alone") << QList<Tile>{Tile::clock("cosmic")} << true << QStringList{};
    }
    void tileLists()
    {
        QFETCH(QList<Tile>, tiles);
        QFETCH(bool, hasClock);
        QFETCH(QStringList, information);
        const Layout layout = boardFor(tiles).layout(SizeF(1600, 900));
        QCOMPARE(layout.clock.has_value(), hasClock);
        QStringList ids;
        for (const auto& t : layout.information)
            ids << t.content.referencedID();
        QCOMPARE(ids, information);
        const RectF inner = layout.board.adjusted(layout.padding, layout.padding, -layout.padding, -layout.padding);
        if (!hasClock) {
            // The column takes the whole row.
            QVERIFY(qAbs(layout.information[0].rect.left() - inner.left()) <= 0.5);
            QVERIFY(qAbs(layout.information[0].rect.right() - inner.right()) <= 0.5);
        }
        // Finds the first clock in the input and expects the layout to have chosen it. The search
        // cannot run off the end, since the flag is set only in rows that list a clock.
        if (hasClock)
            QCOMPARE(layout.clock->content.referencedID(), tiles[tiles.indexOf(*std::find_if(tiles.begin(), tiles.end(), [](const Tile& t) { return t.isClock(); }))].referencedID());
        if (information.size() == 1)
            QVERIFY(qAbs(layout.information[0].rect.height() - inner.height()) <= 1);
    }

    void unknownFaceDrawsTheWordClock()
    {
        const Date date = utc("2024-06-21T21:05:30Z");
        DashboardBoard unknown = boardFor({Tile::clock("sundial")}, date);
        Layout layout;
        const QImage image = render(unknown, QSize(800, 450), &layout);
        QCOMPARE(layout.clock->drawnFaceID, QStringLiteral("wordclock"));
        // The expected picture takes the word clock face but the environment made for sundial, the
        // id the tile really holds.
        const FaceEnvironment env = DashboardBoard::clockEnvironment("sundial", unknown.settings, unknown.screenData);
        QCOMPARE(env.palette, FacePalette::bio());  // no descriptor: the settings' palette
        QVERIFY(tileShows(image, layout.clock->rect, faceAlone(*FaceRegistry::makeFace("wordclock"), layout.clock->rect.size(), date, env)));
        // 21:05 UTC is 17:05 in New York.
        QCOMPARE(layout.clock->accessibilityLabel, QStringLiteral("Clock clock, 17:05"));
        // Reading the name from the registry keeps the test true if the face is renamed. A known
        // face is spoken by its name; sundial above has none and is spoken as Clock.
        const QString name = FaceRegistry::descriptor("wordclock")->name;
        QCOMPARE(boardFor({Tile::clock("wordclock")}, date).layout(SizeF(800, 450)).clock->accessibilityLabel,
                 name + " clock, 17:05");
    }

    // The local rows need New York as the local zone, in June four hours behind UTC. The twelve
    // hour form has no leading zero and no morning or evening mark, so 17:05 is just 5:05. Seconds
    // are dropped, not rounded: the instant is 30 seconds past the minute.
    void spokenTime_data()
    {
        QTest::addColumn<bool>("twelveHour");
        QTest::addColumn<bool>("useUTC");
        QTest::addColumn<QString>("time");
        QTest::newRow("24-hour local") << false << false << "17:05";
        QTest::newRow("12-hour local") << true << false << "5:05";
        QTest::newRow("24-hour UTC") << false << true << "21:05";
        QTest::newRow("12-hour UTC") << true << true << "9:05";
    }
    void spokenTime()
    {
        QFETCH(bool, twelveHour);
        QFETCH(bool, useUTC);
        QFETCH(QString, time);
        HorvexSettings s;
        s.twelveHour = twelveHour;
        s.useUTC = useUTC;
        const QString name = FaceRegistry::descriptor("cosmic")->name;
        QCOMPARE(DashboardBoard::clockAccessibilityLabel("cosmic", s, utc("2024-06-21T21:05:30Z")),
                 name + " clock, " + time);
    }

    // The two sources of a palette do not mix: a face with palettes of its own looks in
    // facePalettes and falls back to its first one, and a face without them takes paletteID.
    void palettes()
    {
        HorvexSettings s;
        s.paletteID = "sodium";
        // A face with its own palettes and no choice: its first own palette, whatever paletteID says.
        const FaceDescriptor spoken = *FaceRegistry::descriptor("spoken");
        QVERIFY(!spoken.customPalettes.isEmpty());
        QCOMPARE(DashboardBoard::clockEnvironment("spoken", s, ScreenData()).palette, spoken.customPalettes.first());
        s.facePalettes.insert("spoken", spoken.customPalettes.last().id);
        QCOMPARE(DashboardBoard::clockEnvironment("spoken", s, ScreenData()).palette, spoken.customPalettes.last());

        // A face without its own palettes: the settings' palette, whatever facePalettes holds.
        QString plain;
        // Takes the first gallery face without palettes of its own instead of naming one, so the
        // test survives changes to the registry as long as one such face remains.
        for (const FaceDescriptor& d : FaceRegistry::descriptors())
            if (d.customPalettes.isEmpty()) {
                plain = d.id;
                break;
            }
        QVERIFY(!plain.isEmpty());
        s.facePalettes.insert(plain, "paper");
        const FaceEnvironment env = DashboardBoard::clockEnvironment(plain, s, ScreenData());
        QCOMPARE(env.palette, FacePalette::sodium());
        QVERIFY(env.reducedMotion);
        QVERIFY(!env.widgetRendering && !env.widgetCompact && !env.vibrant);
        QVERIFY(env.data);

        // And the tile shows it: the tile's fill is the palette's background.
        DashboardBoard board = boardFor({Tile::clock(plain)});
        board.settings = s;
        Layout layout;
        const QImage image = render(board, QSize(1600, 900), &layout);
        QVERIFY(tileShows(image, layout.clock->rect,
                          faceAlone(*FaceRegistry::makeFace(plain), layout.clock->rect.size(), board.date, env)));
    }

    // Both maps are keyed by face id, and the values arrive as they were set. A face with no entry
    // gets an empty optional, not an empty string.
    void faceVariantAndLanguageReachTheFace()
    {
        HorvexSettings s;
        s.faceVariants.insert("wordclock", "v");
        s.faceLanguages.insert("wordclock", "fr");
        const FaceEnvironment env = DashboardBoard::clockEnvironment("wordclock", s, ScreenData());
        QCOMPARE(env.variantID, std::optional<QString>("v"));
        QCOMPARE(env.language, std::optional<QString>("fr"));
        QVERIFY(!DashboardBoard::clockEnvironment("spoken", s, ScreenData()).variantID);
    }

    // These ids give a caption and a value instead of a card, and an id the board does not know
    // still gets a tile. The phrase comes from PlainLanguageFace, so the row checks which hour and
    // minute are used, not the wording.
    void textTiles_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        // 21:05 UTC is 17:05 in New York; the phrase follows local time even with UTC on.
        QTest::newRow("word phrase") << "WordPhraseComplication" << "Word Phrase" << PlainLanguageFace::timePhrase(17, 5);
        QTest::newRow("compliment") << "ComplimentWidget" << "Compliment" << "Compliment";
        QTest::newRow("unknown") << "pollen" << "Information" << "Unavailable";
    }
    void textTiles()
    {
        QFETCH(QString, id);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        DashboardBoard board = boardFor({Tile::clock("wordclock"), Tile::information(id)});
        // With UTC on, a phrase that followed the clock's setting would be built from 21:05
        // instead of 17:05 and fail the first row.
        board.settings.useUTC = true;
        Layout layout;
        const QImage image = render(board, QSize(1600, 900), &layout);
        QCOMPARE(layout.information.size(), 1);
        const Layout::Tile& tile = layout.information.first();
        QVERIFY(!tile.isCard);
        QCOMPARE(tile.caption, caption);
        QCOMPARE(tile.value, value);
        QCOMPARE(tile.accessibilityLabel, caption + ", " + value);
        // The value is drawn in cyan, from the leading padding, around the middle.
        const QImage area = crop(image, tile.rect);
        int cyan = 0, minX = area.width(), minY = area.height(), maxY = 0;
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                if (colorNear(area.pixelColor(x, y), qcolor(HorvexTheme::cyan()), 40)) {
                    ++cyan;
                    minX = std::min(minX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        QVERIFY2(cyan > 50, qPrintable(QString::number(cyan)));
        // The text starts at least 16 in, with up to 8 more for the blank side of the first
        // letter, and stays in the tile's middle third.
        QVERIFY(minX >= 16 && minX < 24);
        QVERIFY(minY > area.height() / 3 && maxY < area.height() * 2 / 3);
    }

    // The Now and Forecast boards at each age a cached reading reaches offline: their cards say
    // a stale reading's age, and one a day old or more is no reading.
    void boardsSayTheReadingsAge_data()
    {
        // A reading is fresh, with no age spoken; stale, with its age added; or too old, and
        // spoken as unavailable. Each stale case expects the same three hours, so a case of
        // another age needs its own text here.
        QTest::addColumn<QString>("preset");
        QTest::addColumn<double>("age");
        QTest::addColumn<QStringList>("spoken");  // the first card's, then the second's (weather only)
        for (const ReadingAgeCase& age : readingAgeCases()) {
            const QString ago = age.mark.isEmpty() ? QString() : QStringLiteral(", from 3 hours ago");
            QTest::newRow(qPrintable(QStringLiteral("now/") + age.name))
                << "now" << age.seconds
                << QStringList{age.shown ? QStringLiteral("Temperature 19\u00B0") + ago + "."
                                         : QStringLiteral("Temperature unavailable.")};
            // For rain the age takes the place of the words "this hour": a fresh label says "20
            // percent this hour", a stale one "20 percent, from 3 hours ago".
            QTest::newRow(qPrintable(QStringLiteral("forecast/") + age.name))
                << "forecast" << age.seconds
                << QStringList{age.shown ? QStringLiteral("Seven day forecast") + ago + ". "
                                         : QStringLiteral("Seven day forecast unavailable."),
                               age.shown ? QStringLiteral("Rain chance 20 percent") + (ago.isEmpty() ? QStringLiteral(" this hour") : ago) + "."
                                         : QStringLiteral("Rain forecast unavailable.")};
        }
    }
    void boardsSayTheReadingsAge()
    {
        QFETCH(QString, preset);
        QFETCH(double, age);
        QFETCH(QStringList, spoken);
        DashboardBoard board = presetBoard(preset);
        board.screenData = agedSampleData(board.date, age);
        const Layout layout = board.layout(SizeF(1600, 900));
        QCOMPARE(layout.information.size(), 2);
        // Runs over the expected texts, not the tiles, so the second card of Now is left out. Only
        // the start of a label is compared, because values can follow the part that tells the age.
        for (qsizetype i = 0; i < spoken.size(); ++i) {
            QVERIFY(layout.information[i].isCard);
            const QString label = layout.information[i].accessibilityLabel;
            QVERIFY2(label.startsWith(spoken[i]), qPrintable(label));
        }
    }

    void longValueWrapsAndShrinks()
    {
        // A narrow board: the phrase no longer fits on one line at full size.
        DashboardBoard board = boardFor({Tile::clock("wordclock"), Tile::information("WordPhraseComplication")});
        Layout layout;
        const QImage image = render(board, QSize(480, 270), &layout);
        // At 480 by 270 the padding and spacing are at their minimums of 10 and 8 and the clock
        // takes 316.8, which leaves a column about 135 wide.
        const RectF r = layout.information.first().rect;
        const QImage area = crop(image, r);
        const QRect ink = inkBounds(area, qcolor(HorvexTheme::background()), 60);
        QVERIFY(!ink.isEmpty());
        // Everything stays inside the tile's padding.
        QVERIFY(ink.left() >= 14 && ink.right() <= area.width() - 14);
    }

    // The picture must depend on the board's values alone: unseeded randomness or a look at the
    // wall clock while drawing could make the two images differ.
    void deterministic()
    {
        const DashboardBoard board = presetBoard("night-sky");
        QCOMPARE(render(board, QSize(960, 540)), render(board, QSize(960, 540)));
    }

    void displayView()
    {
        int exits = 0;
        DashboardDisplayView view(DashboardPresetCatalog::resolved("world"), HorvexSettings(), sampleScreenData(utc("2024-06-21T21:05:30Z")),
                                  [&exits] { ++exits; });
        QCOMPARE(view.objectName(), QStringLiteral("dashboard-display-world"));
        QCOMPARE(view.accessibleName(), QStringLiteral("World dashboard"));
        Date now = utc("2024-06-21T21:05:30Z");
        // The lambda holds now by reference, so assigning to it later moves the view's time. The
        // frame date must follow as soon as the clock is set, without waiting for a tick.
        view.setClock([&now] { return now; });
        QCOMPARE(view.frameDate(), now);
        view.resize(960, 540);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QPushButton* back = view.findChild<QPushButton*>("dashboard-back");
        QVERIFY(back);
        QVERIFY(back->width() >= 44 && back->height() >= 44);
        QCOMPARE(back->pos(), QPoint(22, 22));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(exits, 1);
        // A second click must reach the callback again: leaving is up to the owner, and the view
        // neither hides nor disables its button after the first.
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(exits, 2);

        // The timeline: the next second's frame shows the next date.
        now = now.addingTimeInterval(60);
        // The view picks up the new time at its own next tick, so the test polls. The 15 seconds
        // are an upper limit, not a fixed wait.
        QTRY_COMPARE_WITH_TIMEOUT(view.frameDate(), now, 15000);
        // What is shown is the board of that date.
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
        {
            // The block ends the context's life, and with it the painting, before the image is
            // read. The scale of 1.0 fits a grab with one pixel per unit.
            GraphicsContext context(expected, 1.0);
            context.fill(Path::rect(RectF(0, 0, 960, 540)), Shading::color(HorvexTheme::background()));
            DashboardBoard{view.preset(), view.settings(), view.screenData(), now}.render(context, SizeF(960, 540));
        }
        // Compare a region away from the button.
        QCOMPARE(shown.copy(300, 100, 400, 300), expected.copy(300, 100, 400, 300));
    }
};

// A widget is shown, so the test needs a full application object. The moc include is needed
// because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestDashboardBoard)
#include "tst_DashboardBoard.moc"
