// The pictures of the TV & Displays journey's cards, checked on their pixels.

#include "ControlCenter/DisplayPreviews.h"
#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Display/DashboardBoard.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"
#include "support/FaceRender.h"

#include <QSet>
#include <QTest>

using namespace horvex;

namespace {

// Looks at every third pixel both ways, so the result is a lower bound. QRect's bottom and right
// are inclusive: an area of 240 by 220 from (20, 20) runs to x 259 and y 239 and gives 80 by 74
// samples. The area must lie within the image.
int distinctColours(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// One fixed instant for the tests, so that pictures drawn in separate calls can be compared pixel
// by pixel.
const Date noon(800000000);

} // namespace

class tst_DisplayPreviews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void afterDarkScenesMoveOnBlack_data()
    {
        QTest::addColumn<QString>("faceID");
        // One row per scene, named by its id, so a failure names the scene and a scene added to
        // the catalogue is tested without a change here.
        for (const QString& id : GeneratedSurfaceCatalog::afterDarkFaceIDs())
            QTest::newRow(qPrintable(id)) << id;
    }

    void afterDarkScenesMoveOnBlack()
    {
        QFETCH(QString, faceID);
        const QSize size(320, 180);
        const QImage a = renderAfterDarkPreview(faceID, HorvexSettings(), ScreenData(), false, noon, size, 1);
        const QImage b =
            renderAfterDarkPreview(faceID, HorvexSettings(), ScreenData(), false, Date(noon.secondsSinceReferenceDate + 0.5), size, 1);
        QCOMPARE(a.size(), size);
        // Comes before the comparison of the two pictures, so that a blank or nearly flat picture
        // is reported as such.
        QVERIFY(distinctColours(a, a.rect()) > 8);
        QVERIFY2(a != b, "a scene half a second later looks the same");
        // The same instant draws the same picture.
        QCOMPARE(renderAfterDarkPreview(faceID, HorvexSettings(), ScreenData(), false, noon, size, 1), a);
    }

    void unknownSceneDrawsTheWordClock()
    {
        const QSize size(320, 180);
        // The two calls differ only in the face id, so equal pictures mean that the unknown id
        // fell back to the word clock. The colour count then rules out that both are merely blank.
        const QImage unknown = renderAfterDarkPreview(QStringLiteral("no-such-face"), HorvexSettings(), ScreenData(),
                                                      true, noon, size, 1);
        const QImage word = renderAfterDarkPreview(QStringLiteral("wordclock"), HorvexSettings(), ScreenData(), true,
                                                   noon, size, 1);
        QCOMPARE(unknown, word);
        QVERIFY(distinctColours(word, word.rect()) > 2);
    }

    void boardsShowTheirClockBesideTheirInstruments_data()
    {
        QTest::addColumn<QString>("presetID");
        for (const auto& p : DashboardPresetCatalog::presets())
            QTest::newRow(qPrintable(p.id)) << p.id;
    }

    void boardsShowTheirClockBesideTheirInstruments()
    {
        QFETCH(QString, presetID);
        // The lookup can be dereferenced because each row's id comes from the same catalogue.
        const DashboardPreset preset = *DashboardPresetCatalog::preset(presetID);
        const QSize size(480, 270);
        const QImage board = renderDashboardPreview(preset, HorvexSettings(), ScreenData(), noon, size, 1);
        QCOMPARE(board.size(), size);
        // The clock tile fills the left part with its face.
        QString clock;
        // Takes the first clock tile. Each preset must have one, or the check after the loop fails
        // before any pixels are judged.
        for (const auto& t : preset.tileContents)
            if (t.isClock()) {
                clock = t.referencedID();
                break;
            }
        QVERIFY(!clock.isEmpty());
        QVERIFY(distinctColours(board, QRect(20, 20, 240, 220)) > 4);
        // The instruments fill the right part: it is not the empty background.
        QVERIFY(distinctColours(board, QRect(300, 10, 170, 250)) > 2);
    }

    // A board's thumbnail shows what Preview shows, smaller: the World board's Word Phrase
    // tile says the time in words, and a face's date line (Weather Now's) lies whole inside
    // its tile.
    void thumbnailsShowWhatPreviewShows_data()
    {
        QTest::addColumn<QString>("presetID");
        for (const auto& p : DashboardPresetCatalog::presets())
            QTest::newRow(qPrintable(p.id)) << p.id;
    }

    void thumbnailsShowWhatPreviewShows()
    {
        QFETCH(QString, presetID);
        const DashboardPreset preset = *DashboardPresetCatalog::preset(presetID);
        // The size of a card's picture on the page, on a day with a long date line.
        const QSize size(300, 169);
        const Date noon = *Date::fromISO8601(QStringLiteral("2026-12-17T17:00:00Z"));
        QImage thumbnail;
        // Runs the drawing and collects each piece of text painted, with the area its ink covers.
        // The test can then check wording and position without reading them from pixels.
        const QList<test::TextInk> texts = test::textsDrawnBy(
            [&] { return renderDashboardPreview(preset, HorvexSettings(), ScreenData(), noon, size, 1); }, &thumbnail);
        const QString all = test::describeTexts(texts);
        QStringList lines;
        for (const test::TextInk& text : texts)
            lines << text.text;
        // Joined with spaces, so that a value painted word by word can still be found as one
        // phrase: "HALF" and "PAST" become "HALF PAST".
        const QString read = lines.join(QLatin1Char(' '));
        const DashboardBoard board{preset, HorvexSettings(), ScreenData(), noon};
        // The board is laid out at its natural width and then scaled down. If that width were
        // 1200, shrink would be 0.25 and the layout would be made for 1200 by 676, so its
        // rectangles do not yet fit the thumbnail.
        const double shrink = size.width() / naturalBoardWidth;
        const DashboardBoardLayout layout = board.layout(SizeF(size.width() / shrink, size.height() / shrink));
        QList<QRectF> tiles;
        if (layout.clock)
            tiles << layout.clock->rect;
        for (const auto& tile : layout.information) {
            tiles << tile.rect;
            // Only tiles that are not cards must have their value among the painted texts.
            if (!tile.isCard)
                QVERIFY2(read.contains(tile.value), qPrintable(tile.value + QStringLiteral(" in ") + all));
        }
        // Brings each rectangle to thumbnail pixels and widens it by one on every side for
        // rounding and soft edges. At 0.25, a tile at (400, 200) of 300 by 100 becomes (100, 50)
        // of 75 by 25, then runs from (99, 49) to (176, 76).
        for (QRectF& tile : tiles)
            tile = QRectF(tile.topLeft() * shrink, tile.size() * shrink).adjusted(-1, -1, 1, 1);
        // The faces' caption and date lines ("THURSDAY · DECEMBER 17") lie whole in a tile.
        for (const test::TextInk& text : texts) {
            if (text.ink.isEmpty() || !text.text.contains(QStringLiteral(" · ")))
                continue;
            bool inside = false;
            // A single tile must hold the whole line. Ink that spreads over two neighbouring tiles
            // fails, even though each part lies in one of them.
            for (const QRectF& tile : std::as_const(tiles))
                inside = inside || tile.contains(text.ink);
            QVERIFY2(inside, qPrintable(text.text + QStringLiteral(" leaves its tile: ") + all));
        }
    }

    void quellorHomeShowsTheFirstSceneOfTheBuiltInWorkspace()
    {
        const auto home = QuellorHomePreview::load();
        QVERIFY(home);
        // Loads the built-in workspace separately as the reference, so the preview's ids and names
        // are checked against the catalogue and not against fixed strings.
        const QuellorHomeImport imported = QuellorHomeDefaultCatalog::load();
        QCOMPARE(home->workspaceID, imported.workspace.id);
        QCOMPARE(home->workspaceName, imported.workspace.name);
        QCOMPARE(home->sceneID, imported.workspace.scenes.first().id);
        QCOMPARE(home->sceneName, imported.workspace.scenes.first().name);
        const QImage picture = home->render(HorvexSettings(), ScreenData(), noon, QSize(480, 270), 1);
        QCOMPARE(picture.size(), QSize(480, 270));
        QVERIFY(distinctColours(picture, picture.rect()) > 8);
    }
};

QTEST_MAIN(tst_DisplayPreviews)
#include "tst_DisplayPreviews.moc"
