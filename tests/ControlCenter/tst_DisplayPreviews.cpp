// The pictures of the TV & Displays journey's cards, checked on their pixels.

#include "ControlCenter/DisplayPreviews.h"
#include "Catalogs/GeneratedSurfaceCatalog.h"
#include "Display/QuellorHome/QuellorHomeNativeBridge.h"

#include <QSet>
#include <QTest>

using namespace horvex;

namespace {

int distinctColours(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 3)
        for (int x = area.left(); x <= area.right(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

const Date noon(800000000);

} // namespace

class tst_DisplayPreviews : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void afterDarkScenesMoveOnBlack_data()
    {
        QTest::addColumn<QString>("faceID");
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
        QVERIFY(distinctColours(a, a.rect()) > 8);
        QVERIFY2(a != b, "a scene half a second later looks the same");
        // The same instant draws the same picture.
        QCOMPARE(renderAfterDarkPreview(faceID, HorvexSettings(), ScreenData(), false, noon, size, 1), a);
    }

    void unknownSceneDrawsTheWordClock()
    {
        const QSize size(320, 180);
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
        const DashboardPreset preset = *DashboardPresetCatalog::preset(presetID);
        const QSize size(480, 270);
        const QImage board = renderDashboardPreview(preset, HorvexSettings(), ScreenData(), noon, size, 1);
        QCOMPARE(board.size(), size);
        // The clock tile fills the left part with its face.
        QString clock;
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

    void quellorHomeShowsTheFirstSceneOfTheBuiltInWorkspace()
    {
        const auto home = QuellorHomePreview::load();
        QVERIFY(home);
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
