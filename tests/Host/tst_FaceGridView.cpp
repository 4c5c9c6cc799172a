/*
 * Drives a real FaceGridView through its public calls and simulated clicks, then checks what its
 * sections, tiles and header buttons report. Tests that need a gallery build their own from
 * settings, a selected face ID, a callback for a chosen face and a settings action, so nothing
 * carries over between them. Opening a section creates its tiles and closing it removes them, so
 * tile lookups depend on which sections are open. Where pictures or animation matter, the window
 * is shown and exposed before anything is compared.
 */
#include "Host/FaceGridView.h"
#include "Host/FacePreview.h"
#include "Model/FaceRegistry.h"

#include <QGraphicsOpacityEffect>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace horvex;

// tiles() searches the widget tree afresh on each call, so its result follows sections as they
// open and shut. The order check below also relies on it returning tiles in the order they lie in
// the tree.
class tst_FaceGridView : public QObject {
    Q_OBJECT

    static QList<FaceTile*> tiles(FaceGridView& g) { return g.widget()->findChildren<FaceTile*>(); }

private slots:
    void visibleGroupsHoldRegisteredFaces()
    {
        const auto groups = FaceGridView::visibleGroups();
        QVERIFY(!groups.isEmpty());
        for (const auto& group : groups)
            QVERIFY(!ClockGrouping::descriptors(group).isEmpty());
        // An unknown ID must give no group rather than a default one; a gallery built with such an
        // ID then has no section to open.
        QCOMPARE(FaceGridView::groupContaining(QStringLiteral("no-such-face")), std::nullopt);
    }

    void onlyTheSelectedSectionStartsOpen()
    {
        const QString selected = QStringLiteral("wordclock");
        const auto group = FaceGridView::groupContaining(selected);
        QVERIFY(group);
        FaceGridView gallery(HorvexSettings(), selected, {}, {});
        // The section ID is the group ID with "clock-" in front. Comparing the whole set also
        // proves that no other section, the widgets one included, starts open.
        QCOMPARE(gallery.expandedSectionIDs(), QSet<QString>{QStringLiteral("clock-") + group->id});
        // Tiles exist for the open section only, one per registered face, in order.
        QStringList ids;
        for (FaceTile* tile : tiles(gallery))
            ids << tile->descriptor().id;
        QStringList expected;
        for (const auto& d : ClockGrouping::descriptors(*group))
            expected << d.id;
        QCOMPARE(ids, expected);
        for (FaceTile* tile : tiles(gallery))
            QCOMPARE(tile->isSelected(), tile->descriptor().id == selected);

        FaceGridView none(HorvexSettings(), QStringLiteral("no-such-face"), {}, {});
        QVERIFY(none.expandedSectionIDs().isEmpty());
        QVERIFY(tiles(none).isEmpty());
    }

    // Each section counts its clocks in words that read right: "1 clock", "12 clocks".
    void sectionsCountTheirClocks()
    {
        FaceGridView gallery(HorvexSettings(), QString(), {}, {});
        int single = 0;
        for (const auto& group : FaceGridView::visibleGroups()) {
            const qsizetype n = ClockGrouping::descriptors(group).size();
            // Headers are found by object name, which has its own pattern: "clock-genre-", the
            // group ID, "-accordion". This differs from the section ID that toggleSection() takes.
            auto* header = gallery.widget()->findChild<QAbstractButton*>(QStringLiteral("clock-genre-") + group.id
                                                                         + QStringLiteral("-accordion"));
            QVERIFY(header);
            const QString count = n == 1 ? QStringLiteral("1 clock") : QString::number(n) + QStringLiteral(" clocks");
            QCOMPARE(header->accessibleName(), group.name + QStringLiteral(", ") + count);
            single += n == 1;
        }
        // At least one group must hold exactly one clock, or the singular wording would go
        // unchecked.
        QVERIFY(single >= 1);
    }

    void togglingOpensAndCloses()
    {
        FaceGridView gallery(HorvexSettings(), QString(), {}, {});
        auto* surfaces = gallery.widget()->findChild<QAbstractButton*>(QStringLiteral("widgets-surfaces-accordion"));
        QVERIFY(surfaces);
        QCOMPARE(surfaces->accessibleName(), QStringLiteral("Widgets & Surfaces, 3 sizes"));
        QCOMPARE(surfaces->accessibleDescription(), QStringLiteral("Collapsed"));
        QTest::mouseClick(surfaces, Qt::LeftButton);
        // The section's ID is "widgets", although its header button is named
        // "widgets-surfaces-accordion".
        QVERIFY(gallery.expandedSectionIDs().contains(QStringLiteral("widgets")));
        QCOMPARE(gallery.widget()->findChildren<SurfaceShowcaseTile*>().size(), 3);
        QCOMPARE(surfaces->accessibleDescription(), QStringLiteral("Expanded"));
        QTest::mouseClick(surfaces, Qt::LeftButton);
        QVERIFY(gallery.expandedSectionIDs().isEmpty());
        // The section leaves the expanded set at once, but its tiles may go only later as events
        // run, so this check retries.
        QTRY_VERIFY(gallery.widget()->findChildren<SurfaceShowcaseTile*>().isEmpty());
    }

    void sectionsEaseOpenAndShutWithAFade_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion: at once") << true;
    }

    void sectionsEaseOpenAndShutWithAFade()
    {
        QFETCH(bool, reduceMotion);
        FaceGridView gallery(HorvexSettings(), QString(), {}, {});
        gallery.resize(900, 700);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        auto* section = gallery.widget()->findChild<QAbstractButton*>(QStringLiteral("widgets-surfaces-accordion"));
        QVERIFY(section);
        // The header must be a direct child of its accordion section: with another widget between
        // them the cast would give null.
        auto* accordion = qobject_cast<LandingAccordionSection*>(section->parentWidget());
        QVERIFY(accordion);
        // Set before the click, since it decides whether that click animates.
        accordion->setReduceMotion(reduceMotion);
        QTest::mouseClick(section, Qt::LeftButton);
        QVERIFY(accordion->isExpanded());
        if (reduceMotion) {
            QCOMPARE(accordion->revealFraction(), 1.0);
            QVERIFY(accordion->body()->height() > 0);
        } else {
            // The body starts shut and faded, and grows; nothing jumps open.
            auto* fade = qobject_cast<QGraphicsOpacityEffect*>(accordion->body()->graphicsEffect());
            QVERIFY(fade && fade->isEnabled());
            QVERIFY(accordion->revealFraction() < 1);
            // Under 100 just after the click and over 100 once open: together the two checks show
            // that the body really grew.
            QVERIFY(accordion->body()->height() < 100);
            QTRY_COMPARE(accordion->revealFraction(), 1.0);
            QVERIFY(!fade->isEnabled()); // drawn plainly once open
        }
        const int open = accordion->body()->height();
        QVERIFY(open > 100);
        QCOMPARE(gallery.widget()->findChildren<SurfaceShowcaseTile*>().size(), 3);

        QTest::mouseClick(section, Qt::LeftButton);
        if (!reduceMotion) {
            // Closing keeps the content while the body shuts.
            QVERIFY(accordion->revealFraction() > 0);
            QCOMPARE(gallery.widget()->findChildren<SurfaceShowcaseTile*>().size(), 3);
        }
        // With reduced motion this holds without a wait; otherwise the retry lets the closing
        // animation run to its end before the tiles are expected to be gone.
        QTRY_COMPARE(accordion->revealFraction(), 0.0);
        QTRY_VERIFY(gallery.widget()->findChildren<SurfaceShowcaseTile*>().isEmpty());
        QVERIFY(!accordion->body()->isVisible());
    }

    void aGalleryWithoutASettingsActionHasNoGear()
    {
        // A lambda that does nothing still counts as an action: the gear depends on whether one
        // was given, not on what it does.
        FaceGridView withAction(HorvexSettings(), QString(), {}, [] {});
        QVERIFY(withAction.widget()->findChild<QToolButton*>(QStringLiteral("settings-gear")));
        FaceGridView without(HorvexSettings(), QString(), {}, {});
        QVERIFY(!without.widget()->findChild<QToolButton*>(QStringLiteral("settings-gear")));
    }

    void wideFromSevenHundred()
    {
        FaceGridView gallery(HorvexSettings(), QString(), {}, {});
        // The limit is inclusive: 700 is wide, 699 is not.
        gallery.resize(700, 500);
        gallery.show();
        QVERIFY(gallery.isWide());
        gallery.resize(699, 500);
        QTRY_VERIFY(!gallery.isWide());
    }

    void previewsDrawOnlyOnScreen()
    {
        QString selected;
        FaceGridView gallery(HorvexSettings(), selected, {}, {});
        gallery.resize(720, 420);
        // Opening every clock group makes the content far taller than the 420-pixel window, so
        // some tiles must lie out of view.
        for (const auto& group : FaceGridView::visibleGroups())
            gallery.toggleSection(QStringLiteral("clock-") + group.id);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        gallery.verticalScrollBar()->setValue(0);
        // The lambda runs again at each retry and looks the tiles up anew. It also passes when no
        // tile is on screen, which is why onScreen is checked afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (FaceTile* t : tiles(gallery))
                    if (t->isOnScreen() && !t->previewIsCurrent())
                        return false;
                return true;
            }(),
            5000);
        int onScreen = 0, drawnOffScreen = 0;
        for (FaceTile* t : tiles(gallery)) {
            onScreen += t->isOnScreen();
            drawnOffScreen += !t->isOnScreen() && t->previewIsCurrent();
        }
        QVERIFY(onScreen >= 1);
        QVERIFY(tiles(gallery).size() > onScreen); // the rest lies below the fold
        QCOMPARE(drawnOffScreen, 0);
    }

    // Offline, a weather face's tile shows what the face shows without weather (or its own
    // sample mark), never sample weather passed off as measured.
    void offlineTilesInventNoWeather_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::newRow("In Plain Language") << QStringLiteral("plainlanguage");
        QTest::newRow("Word + Weather") << QStringLiteral("wordWeather");
        QTest::newRow("Elements") << QStringLiteral("elements");
    }

    void offlineTilesInventNoWeather()
    {
        QFETCH(QString, faceID);
        const HorvexSettings settings;
        const ScreenData offline = ScreenData::locationOnly(GeoLocation{38.72, -9.14, "Lisbon", std::nullopt});
        // Passing faceID as the selection opens its section; without that the tile would not
        // exist.
        FaceGridView gallery(settings, faceID, {}, {});
        gallery.setScreenData(offline);
        gallery.resize(900, 700);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        FaceTile* tile = nullptr;
        for (FaceTile* t : tiles(gallery))
            if (t->descriptor().id == faceID)
                tile = t;
        QVERIFY(tile);
        // Previews are drawn only for tiles on screen, so the tile must be scrolled into view
        // before its picture is awaited.
        gallery.ensureWidgetVisible(tile);
        QTRY_VERIFY_WITH_TIMEOUT(!tile->preview().isNull(), 10000);

        // Renders the face with the tile's own size, pixel ratio and date, so that equal data
        // gives an equal image. It needs a preview that is already there, hence the wait above.
        const auto drawn = [&](const ScreenData& data) {
            const QImage& shown = tile->preview();
            return renderFaceTilePreview(faceID, settings, data, gallery.tileDate(), shown.size(),
                                         shown.devicePixelRatio());
        };
        // The sample would draw another picture; the tile is the face without weather.
        QVERIFY(drawn(offline) != drawn(ScreenData::mock()));
        // This match means something only because the offline and sample pictures were just shown
        // to differ.
        QTRY_VERIFY_WITH_TIMEOUT(tile->preview() == drawn(offline), 5000);

        // Once weather is measured, the tiles show it.
        ScreenData measured = ScreenData::mock();
        // Changes the sample so that the measured data is not simply the mock again.
        measured.weather->temperatureC = -12;
        gallery.setScreenData(measured);
        QTRY_VERIFY_WITH_TIMEOUT(tile->preview() == drawn(measured), 5000);
    }

    void tappingATileReportsItsFace()
    {
        // Declared before the gallery, whose callback holds a reference to it, so it outlives the
        // gallery.
        QString chosen;
        const QString selected = QStringLiteral("wordclock");
        FaceGridView gallery(HorvexSettings(), selected, [&](const QString& id) { chosen = id; }, {});
        gallery.resize(900, 700);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        FaceTile* tile = tiles(gallery).last();
        gallery.ensureWidgetVisible(tile);
        // The point is in the tile's own coordinates, near its top left corner.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(chosen, tile->descriptor().id);
        QCOMPARE(gallery.selectedFaceID(), selected); // the mark moves only when the host says so
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_FaceGridView)
#include "tst_FaceGridView.moc"
