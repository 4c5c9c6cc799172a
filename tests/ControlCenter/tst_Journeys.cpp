// The control center's journeys offscreen: the clock catalogue, the instruments, the widget
// journey and their shared pieces, driven with QTest input and checked on their widgets,
// their pictures and the settings they hand up.

#include "ControlCenter/AppLookAndFeel.h"
#include "ControlCenter/ClockCatalogView.h"
#include "ControlCenter/ControlCenterHub.h"
#include "ControlCenter/ControlCenterView.h"
#include "ControlCenter/JourneyKit.h"
#include "ControlCenter/WidgetJourneyView.h"
#include "Model/FaceRegistry.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/Desktop/WidgetGallery.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

namespace {

// Walks the groups in the order ClockGrouping lists them and joins their faces into one list.
// Nothing is filtered out, so a face listed by two groups would stand in it twice, which does the
// search test no harm: it only looks for words and ids.
QList<FaceDescriptor> allGroupedFaces()
{
    QList<FaceDescriptor> out;
    for (const auto& g : ClockGrouping::groups())
        out += ClockGrouping::descriptors(g);
    return out;
}

// Samples every third pixel each way, so a 300 by 150 picture is judged on 100 × 50 = 5000 points.
// The count is a lower bound, since a colour between the samples is missed, and a null image gives
// 0. Callers compare it with a small number to tell a drawn face from a flat fill.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// The call must stay qualified: a plain settle(ms) here would name this very function and recurse
// without end.
void settle(int ms = 200) { test::settle(ms); }

} // namespace

// QTest runs the private slots in the order they stand, initTestCase first, and runs a test once
// for each row its _data slot adds. m_home is a member so that the config folder lasts as long as
// the tests do; QTemporaryDir deletes it on destruction.
class tst_Journeys : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        // Checked before the path is used: a QTemporaryDir that failed has no path to give, and
        // the settings would then not be kept in a folder of the test's own. A failure here makes
        // QTest skip the remaining tests.
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.path().toUtf8());
        test::pointServicesAtNowhere();
        // Fixes the locale that a default-made QLocale takes, so that numbers and dates in the
        // views do not follow the machine the tests run on.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // As the program has it: Enter presses whichever button has the keyboard.
        EnterPressesButtons::install();
    }

    // ---- Search -----------------------------------------------------------------------------

    void searchMatching_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        // An empty query matches any text, which is how the catalogue shows everything before a
        // person has typed. The next row holds a query of only white space to the same rule, as
        // nothing is left of it once trimmed.
        QTest::newRow("empty query") << "Moon Track" << "" << true;
        QTest::newRow("spaces and newlines") << "Moon Track" << " \n\t " << true;
        QTest::newRow("upper case") << "Moon Track" << "MOON" << true;
        // White space is dropped at the ends of the query only: "  track\n" is looked up as
        // "track" and found in "Moon Track".
        QTest::newRow("trimmed") << "Moon Track" << "  track\n" << true;
        QTest::newRow("inside a word") << "Concentric" << "cent" << true;
        // Case is folded but accents are not: "é" does not find "e", nor "e" find "é", while "É"
        // and "é" are one letter in two cases and do match.
        QTest::newRow("accent counts") << "Cafe Clock" << QString::fromUtf8("café") << false;
        QTest::newRow("accent both ways") << QString::fromUtf8("Café Clock") << "cafe" << false;
        QTest::newRow("accent in case") << QString::fromUtf8("CAFÉ") << QString::fromUtf8("café") << true;
        QTest::newRow("absent") << "Moon Track" << "sun" << false;
        // The search goes one way, the query within the text. "Moon" is part of "Moon Track", yet
        // a text of "Moon" does not match that longer query.
        QTest::newRow("longer than text") << "Moon" << "Moon Track" << false;
    }

    // Calls the matching rule with no view around it, so a failure here lies in the rule itself
    // and not in how the catalogue applies it.
    void searchMatching()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, matches);
        QCOMPARE(JourneySearch::contains(text, query), matches);
    }

    // ---- Shared pieces ------------------------------------------------------------------------

    void setupGuideNumbersItsStepsAndOffersALinkOnlyWithBoth()
    {
        SetupGuide guide(QStringLiteral("Add a widget on Mac"), {QStringLiteral("One"), QStringLiteral("Two"),
                                                                 QStringLiteral("Three")},
                         QStringLiteral("Help"), QUrl(QStringLiteral("https://example.org/help")), false);
        // The object name is made from the title, lower-cased and with hyphens for spaces, and the
        // steps below add "-step-" and a number to it. Changing the title of a guide therefore
        // changes the names by which tests find its parts.
        QCOMPARE(guide.objectName(), QStringLiteral("setup-guide-add-a-widget-on-mac"));
        guide.resize(400, 300);
        guide.show();
        QVERIFY(!guide.isExpanded());
        // isVisible() is true only in a shown window, so guide.show() has to come first; without
        // it this check would pass whether or not the guide was collapsed.
        QVERIFY(!guide.findChild<QLabel*>(QStringLiteral("setup-guide-add-a-widget-on-mac-step-1"))->isVisible());
        QTest::mouseClick(guide.header(), Qt::LeftButton);
        QVERIFY(guide.isExpanded());
        // Steps count from 1, as a person reads them, so three texts give step-1 to step-3 and
        // there is no step-0.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(guide.findChild<QLabel*>(QStringLiteral("setup-guide-add-a-widget-on-mac-step-") +
                                             QString::number(i))->isVisible());
        QVERIFY(guide.findChild<QPushButton*>(QStringLiteral("setup-guide-link")));

        // A link needs both a title and an address, and each of the two guides here lacks one of
        // them. findChild also finds hidden children, so a null result means the button was not
        // made at all, not just that it is out of sight.
        SetupGuide titleOnly(QStringLiteral("T"), {QStringLiteral("a")}, QStringLiteral("Help"), std::nullopt, true);
        QVERIFY(!titleOnly.findChild<QPushButton*>(QStringLiteral("setup-guide-link")));
        SetupGuide urlOnly(QStringLiteral("T"), {QStringLiteral("a")}, std::nullopt,
                           QUrl(QStringLiteral("https://example.org")), true);
        QVERIFY(!urlOnly.findChild<QPushButton*>(QStringLiteral("setup-guide-link")));
    }

    void lazyGridPlacesAdaptiveColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The expected widths follow from the grid's limits. At 300 not even one column of 320
        // fits, yet the grid keeps one and narrows it to the 300 there is.
        QTest::addColumn<int>("columnWidth");
        // 320...480 wide, 16 apart.
        QTest::newRow("one narrow column") << 300 << 1 << 300;
        // Two columns would need 320 + 16 + 320 = 656, more than 600, so there is one, and it
        // stops at the upper limit of 480 instead of filling the width.
        QTest::newRow("one column at its widest") << 600 << 1 << 480;
        // Two columns share what the gap leaves: (700 - 16) / 2 = 342.
        QTest::newRow("two columns") << 700 << 2 << 342;
        // Three columns need 3 × 320 + 2 × 16 = 992 and just fit. Each gets (1000 - 32) / 3 =
        // 322.67, rounded down to 322, and the two pixels left over go to the margins.
        QTest::newRow("three columns") << 1000 << 3 << 322;
    }

    void lazyGridPlacesAdaptiveColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, columnWidth);
        LazyGrid grid(320, 480, 16);
        // Seven plain widgets, each 50 high whatever its column's width, so that the heights
        // expected below depend on the number of rows alone.
        grid.setItems(7, [](int, QWidget* parent) { return new QWidget(parent); }, [](int, int) { return 50; });
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        settle(50);
        QCOMPARE(grid.columns(), columns);
        QCOMPARE(grid.columnWidth(), columnWidth);
        // Division rounded up, as a last row that is not full still takes a row: with two columns
        // (7 + 1) / 2 = 4 rows, with three (7 + 2) / 3 = 3.
        const int rows = (7 + columns - 1) / columns;
        // Gaps lie between rows only, not above the first or below the last: four rows give 4 × 50
        // + 3 × 16 = 248.
        QCOMPARE(grid.heightForWidth(width), rows * 50 + (rows - 1) * 16);
        // Centred: equal margins on both sides of the first row.
        const QRect first = grid.item(0)->geometry();
        // The last card of the first row; with one column it is the same card as the first.
        const QRect last = grid.item(columns - 1)->geometry();
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1. At 600 wide
        // the card covers 60 to 539, leaving 60 on the left and 600 - 1 - 539 = 60 on the right.
        // One pixel of difference is allowed for an odd remainder.
        QVERIFY(std::abs(first.left() - (width - 1 - last.right())) <= 1);
        // The item numbered `columns` is the first of the second row, so it starts one card and
        // one gap down, at 66.
        QCOMPARE(grid.item(columns)->geometry().top(), 50 + 16);
    }

    // ---- Clock catalogue -------------------------------------------------------------------------

    void catalogShowsEveryGroupedFaceForAnEmptyQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral(" \n ");
    }

    void catalogShowsEveryGroupedFaceForAnEmptyQuery()
    {
        QFETCH(QString, query);
        ClockCatalogSceneStorage storage;
        // Set before the view is built, so this tests the search a page starts with, not one typed
        // into it.
        storage.searchText = query;
        ClockCatalogView view(HorvexSettings(), {}, &storage);
        QStringList expectedGroups;
        // A group without faces gets no section, so it must be left out of the expected list as
        // well.
        for (const auto& g : ClockGrouping::groups())
            if (!ClockGrouping::descriptors(g).isEmpty())
                expectedGroups << g.id;
        QCOMPARE(view.shownGroupIDs(), expectedGroups);
        // Goes through all the groups, the empty ones too: for a group that has no section,
        // shownFaceIDs must answer with an empty list. The order of the faces counts, as the lists
        // are compared item by item.
        for (const auto& g : ClockGrouping::groups()) {
            QStringList ids;
            for (const auto& d : ClockGrouping::descriptors(g))
                ids << d.id;
            QCOMPARE(view.shownFaceIDs(g.id), ids);
        }
    }

    void catalogSearchesNamesAndBlurbsButNotIds()
    {
        // The search words are picked from the catalogue as it stands rather than written down
        // here, so the test still holds when faces are added or reworded.
        const QList<FaceDescriptor> faces = allGroupedFaces();
        QVERIFY(!faces.isEmpty());
        // A word of some blurb that no name holds.
        QString word;
        QString owner;
        for (const auto& d : faces) {
            for (const QString& w : d.blurb.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString clean = w.toLower().remove(QRegularExpression(QStringLiteral("[^a-z]")));
                // Short words are passed over because they turn up too easily inside some longer
                // name.
                if (clean.size() < 6)
                    continue;
                // The word must be missing from the names of all faces, not just its owner's. Only
                // then does finding the owner show that the blurb was searched.
                bool inName = false;
                for (const auto& e : faces)
                    inName = inName || e.name.contains(clean, Qt::CaseInsensitive);
                if (!inName) {
                    word = clean;
                    owner = d.id;
                    break;
                }
            }
            // The break above leaves only the loop over one blurb's words; this one ends the walk
            // over the faces once a word is found.
            if (!word.isEmpty())
                break;
        }
        // Stops here when the catalogue offers no such word, which is plainer than a failure
        // further down with an empty query.
        QVERIFY(!word.isEmpty());
        // An id that no name or blurb holds.
        QString hiddenID;
        // An id that also occurs in a name or blurb would be a rightful match and prove nothing,
        // so the one picked must occur in no text the search reads.
        for (const auto& d : faces) {
            bool anywhere = false;
            for (const auto& e : faces)
                anywhere = anywhere || e.name.contains(d.id, Qt::CaseInsensitive) ||
                           e.blurb.contains(d.id, Qt::CaseInsensitive);
            if (!anywhere) {
                hiddenID = d.id;
                break;
            }
        }
        QVERIFY(!hiddenID.isEmpty());

        ClockCatalogSceneStorage storage;
        ClockCatalogView view(HorvexSettings(), {}, &storage);
        view.resize(900, 700);
        view.show();
        // The word was picked in lower case and is typed in capitals, so case folding is tested
        // through the field too.
        QTest::keyClicks(view.searchField(), word.toUpper());
        // The storage takes the text just as typed, capitals and all; any folding happens when
        // matching. It is what the field shows when the page is entered again.
        QCOMPARE(storage.searchText, word.toUpper());
        bool found = false;
        // The owner's group was not noted when the word was picked, so all shown groups are looked
        // through. Other faces may match as well; only the owner has to be among them.
        for (const QString& group : view.shownGroupIDs()) {
            QVERIFY(!view.shownFaceIDs(group).isEmpty()); // an empty group has no section at all
            found = found || view.shownFaceIDs(group).contains(owner);
        }
        QVERIFY(found);

        view.searchField()->clear();
        // keyClicks adds to what the field holds, so the field was cleared first; otherwise the
        // query would be the word and the id run together, which would match nothing for the wrong
        // reason.
        QTest::keyClicks(view.searchField(), hiddenID);
        // Also passes when no group is left, which is to be expected of a query that no name or
        // blurb holds.
        for (const QString& group : view.shownGroupIDs())
            QVERIFY(!view.shownFaceIDs(group).contains(hiddenID));

        // Clearing the search brings every group back.
        view.searchField()->clear();
        QCOMPARE(view.shownGroupIDs().size(), ClockCatalogView::visibleGroups(QStringLiteral("all")).size());
    }

    void catalogFilterAndUnknownGroup()
    {
        // The second group, so that a view which ignored the stored choice and fell back on the
        // first would be caught.
        const ClockGroup group = ClockGrouping::groups().at(1);
        ClockCatalogSceneStorage storage;
        storage.selectedGroupID = group.id;
        {
            // Built in a block of its own so that it is gone before the page is entered again
            // below. The storage is declared outside and outlives it, as the view holds only a
            // pointer to it.
            ClockCatalogView view(HorvexSettings(), {}, &storage);
            QCOMPARE(view.shownGroupIDs(), QStringList{group.id});
            QCOMPARE(view.groupFilter()->currentData().toString(), group.id);
            auto* noMatch = view.findChild<QLabel*>(QStringLiteral("clocks-no-match"));
            QVERIFY(noMatch);
            // This view is never shown, so isVisible() would be false for all its parts.
            // isVisibleTo() tells whether the label would show if the view did.
            QVERIFY(!noMatch->isVisibleTo(&view));
            QTest::keyClicks(view.searchField(), QStringLiteral("zzqqxx"));
            QVERIFY(view.shownGroupIDs().isEmpty());
            // With no result left, the heading and the group filter must stay, or a person could
            // not widen the choice again.
            QVERIFY(view.findChild<JourneyIntro*>());
            QVERIFY(view.groupFilter()->isVisibleTo(&view));
            // The empty page says why.
            QVERIFY(noMatch->isVisibleTo(&view));
            // The message gives the group's name, as the filter shows it, not its id.
            QCOMPARE(noMatch->text(), QStringLiteral("No clocks in %1 match “zzqqxx”.").arg(group.name));
            view.searchField()->clear();
            QVERIFY(!noMatch->isVisibleTo(&view));
            // Typed once more after the clearing, so that the storage holds a text when the view
            // goes and the next view has something to restore.
            QTest::keyClicks(view.searchField(), QStringLiteral("zzqqxx"));
        }
        // What the page held is there when it is entered again.
        ClockCatalogView again(HorvexSettings(), {}, &storage);
        QCOMPARE(again.searchField()->text(), QStringLiteral("zzqqxx"));
        QCOMPARE(again.groupFilter()->currentData().toString(), group.id);

        // A stored id that matches no group, as may be left from an earlier list, shows nothing;
        // it is not taken to mean "all".
        ClockCatalogSceneStorage unknown;
        unknown.selectedGroupID = QStringLiteral("no-such-group");
        ClockCatalogView none(HorvexSettings(), {}, &unknown);
        QVERIFY(none.shownGroupIDs().isEmpty());
    }

    void catalogTapOpensTheWholeGroup()
    {
        const ClockGroup group = ClockGrouping::groups().at(0);
        const QList<FaceDescriptor> faces = ClockGrouping::descriptors(group);
        // Two faces at least, and the second is the target. With a single face, the whole group
        // and the search result would be the same list, and the last check below could not tell
        // them apart.
        QVERIFY(faces.size() >= 2);
        const FaceDescriptor target = faces.at(1);
        ClockCatalogSceneStorage storage;
        // Narrows the page to the target's name, so that the cards shown are fewer than the
        // group's faces whenever the other names do not contain it.
        storage.searchText = target.name;
        std::optional<ClockDetailContext> opened;
        ClockCatalogView view(HorvexSettings(), [&](const ClockDetailContext& c) { opened = c; }, &storage);
        view.resize(900, 700);
        view.show();
        settle(100);
        LazyGrid* grid = view.grid(group.id);
        QVERIFY(grid);
        // The index is the card's place among the faces shown, not in the group: if the search
        // leaves the target alone it is 0, though the group has it at 1. ensureItem makes the card
        // even if it is not in view yet.
        auto* card = qobject_cast<ClockCatalogCard*>(grid->ensureItem(int(view.shownFaceIDs(group.id).indexOf(target.id))));
        QVERIFY(card);
        QCOMPARE(card->objectName(), QStringLiteral("clock-catalog-") + target.id);
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(opened->faceID, target.id);
        QCOMPARE(opened->source, ClockDetailSource::clockCatalog);
        QCOMPARE(opened->categoryID, std::optional<QString>(group.id));
        QStringList all;
        for (const auto& d : faces)
            all << d.id;
        // The context carries the whole group in its own order, not just the search result, so
        // that moving on from the opened clock is not limited to what was searched for.
        QCOMPARE(opened->orderedFaceIDs, all);
    }

    void catalogMakesCardsAndPreviewsOnlyInView()
    {
        ClockCatalogSceneStorage storage;
        ClockCatalogView view(HorvexSettings(), {}, &storage);
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        settle(600);
        // Adds up the cards that really exist over all the shown grids. It is a lambda because the
        // wait below must count afresh on each try.
        const auto madeCards = [&view] {
            int made = 0;
            for (const QString& g : view.shownGroupIDs())
                made += view.grid(g)->madeCount();
            return made;
        };
        int total = 0;
        for (const QString& g : view.shownGroupIDs())
            total += view.grid(g)->count();
        // The cards in view are made as the layout settles, which a busy machine may take longer for.
        QTRY_VERIFY_WITH_TIMEOUT(madeCards() > 0, 15000);
        const int made = madeCards();
        // Half is a loose bound that leaves room for cards made a little ahead of the view. The
        // division is whole: of 61 cards at most 29 may exist.
        QVERIFY2(made < total / 2, qPrintable(QStringLiteral("%1 of %2").arg(made).arg(total)));

        // A card in view has its face drawn, on the card's own proportions.
        const QString firstGroup = view.shownGroupIDs().first();
        // Uses item(), not ensureItem(), as the card has to have been made by the page itself;
        // ensureItem would make it and hide the failure.
        auto* card = qobject_cast<ClockCatalogCard*>(view.grid(firstGroup)->item(0));
        QVERIFY(card);
        // The picture comes some time after the card, so the image is null at first and has to be
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(!card->preview()->image().isNull(), 15000);
        const QImage picture = card->preview()->image();
        QVERIFY(distinctColours(picture) > 8);
        const double aspect = ClockCatalogCard::previewAspect(card->descriptor().id);
        // Both sides are width divided by height. The margin allows for a picture's whole pixels:
        // 301 by 200 is 1.505 and still passes for 1.5.
        QVERIFY(std::abs(double(picture.width()) / picture.height() - aspect) < 0.05);

        // Scrolled to the end, the last group's cards exist and are drawn.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        settle(600);
        const QString lastGroup = view.shownGroupIDs().last();
        LazyGrid* last = view.grid(lastGroup);
        // The scroll has to lead the grid to make its last card; until it does, item() gives null
        // and the check is tried again.
        QTRY_VERIFY_WITH_TIMEOUT(last->item(last->count() - 1), 15000);
        QWidget* lastCard = last->item(last->count() - 1);
        QTRY_VERIFY_WITH_TIMEOUT(!static_cast<ClockCatalogCard*>(lastCard)->preview()->image().isNull(), 15000);
    }

    // ---- Instruments ------------------------------------------------------------------------------

    void enterActivatesAFocusedCard_data()
    {
        QTest::addColumn<int>("key");
        // Return and the keypad's Enter are two different keys in Qt, so handling one does not
        // cover the other and each has its row.
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void enterActivatesAFocusedCard()
    {
        QFETCH(int, key);
        // Starts empty, so a key press that does nothing cannot be mistaken for one that picked a
        // route.
        std::optional<ControlCenterRoute> picked;
        ControlCenterHubPage hub(false, {}, [&](ControlCenterRoute r) { picked = r; });
        hub.resize(900, 700);
        hub.show();
        QVERIFY(QTest::qWaitForWindowExposed(&hub));
        auto* card = hub.findChild<ControlCenterRouteCard*>(QStringLiteral("control-center-hub-clocks"));
        QVERIFY(card);
        card->setFocus();
        // A real keypad sends its Enter with KeypadModifier set. Code that compares modifiers
        // strictly would pass without it here and fail at the keyboard.
        QTest::keyClick(card, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // Tried repeatedly, since the card need not act within the key event itself.
        QTRY_COMPARE(picked, std::optional(ControlCenterRoute::clocks));

        // The catalogue's cards answer Enter too.
        ClockCatalogSceneStorage storage;
        std::optional<QString> opened;
        ClockCatalogView view(HorvexSettings(), [&](const ClockDetailContext& c) { opened = c.faceID; }, &storage);
        view.resize(900, 700);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString group = view.shownGroupIDs().first();
        auto* face = qobject_cast<ClockCatalogCard*>(view.grid(group)->ensureItem(0));
        QVERIFY(face);
        face->setFocus();
        QTest::keyClick(face, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QTRY_COMPARE(opened, std::optional(face->descriptor().id));
    }

    void instrumentsOfferTheirPlacements_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("placements");
        // Displays: the instruments some dashboard preset shows on a tile.
        QTest::newRow("temperature") << "temperature" << QStringList{"widgets", "displays"};
        QTest::newRow("tide") << "tide" << QStringList{"widgets", "displays"};
        QTest::newRow("world moments") << "world-moments" << QStringList{"widgets", "displays"};
        // The last rows cover the uneven cases: an instrument for displays only, and two with no
        // placement at all, which are still listed but have no buttons.
        QTest::newRow("word phrase: boards only") << "WordPhraseComplication" << QStringList{"displays"};
        QTest::newRow("compliment: nowhere here") << "ComplimentWidget" << QStringList{};
        QTest::newRow("poetic: nowhere here") << "PoeticWidget" << QStringList{};
    }

    void instrumentsOfferTheirPlacements()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, placements);
        // No handler is given, as this test reads the page and presses nothing.
        InformationCenterView view({});
        auto* item = view.findChild<QWidget*>(QStringLiteral("information-item-") + id);
        QVERIFY(item);
        // The buttons in their row, in the order they were laid out.
        QStringList shown;
        for (auto* b : item->findChildren<QPushButton*>()) {
            QVERIFY(b->objectName().startsWith(QStringLiteral("information-placement-") + id + QLatin1Char('-')));
            // The last part after a hyphen is the placement, even when the id has hyphens of its
            // own: "information-placement-world-moments-widgets" gives "widgets".
            shown << b->objectName().section(QLatin1Char('-'), -1);
        }
        QCOMPARE(shown, placements);
        // What the caption says is what the row holds.
        auto* availability = item->findChild<QLabel*>(QStringLiteral("information-availability-") + id);
        QVERIFY(availability);
        QCOMPARE(availability->text(), placements.isEmpty() ? QStringLiteral("Not available on this computer")
                                                            : QStringLiteral("Available on"));
        // Asked only where a displays button is expected, since findChild gives null for the
        // others and the call on it would crash.
        if (placements.contains(QStringLiteral("displays")))
            QCOMPARE(item->findChild<QPushButton*>(QStringLiteral("information-placement-") + id +
                                                   QStringLiteral("-displays"))
                         ->accessibleName(),
                     QStringLiteral("Displays"));
    }

    // The footnote says who places desktop widgets here: the widget host, on a free spot.
    void instrumentsSayHowWidgetsArePlaced()
    {
        InformationCenterView view({});
        auto* how = view.findChild<QLabel*>(QStringLiteral("information-how-it-works"));
        QVERIFY(how);
        QVERIFY2(!how->text().contains(QStringLiteral("desktop manages")), qPrintable(how->text()));
        QVERIFY2(how->text().contains(QStringLiteral("covers no other widget")), qPrintable(how->text()));
    }

    void placementButtonsOpenTheirJourney()
    {
        std::optional<std::pair<ControlCenterRoute, QString>> opened;
        InformationCenterView view([&](ControlCenterRoute r, const InformationDescriptor& d) { opened = {r, d.id}; });
        // Takes the first instrument that has a utility id, the kind this test expects to find a
        // widgets button for. The two iterators come from separate calls, so descriptors() has to
        // return the same list each time.
        const auto withUtility = std::find_if(InformationCatalog::descriptors().begin(),
                                              InformationCatalog::descriptors().end(),
                                              [](const auto& d) { return d.utilityID.has_value(); });
        QVERIFY(withUtility != InformationCatalog::descriptors().end());
        QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("information-placement-") + withUtility->id +
                                                       QStringLiteral("-widgets")),
                          Qt::LeftButton);
        QVERIFY(opened);
        // The second value is the instrument's own id, not its utility id; the handler above keeps
        // d.id.
        QCOMPARE(opened->first, ControlCenterRoute::widgets);
        QCOMPARE(opened->second, withUtility->id);
        QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("information-placement-tide-displays")),
                          Qt::LeftButton);
        // The second press overwrites the pair from the first, so both values must have changed
        // for these checks to pass.
        QCOMPARE(opened->first, ControlCenterRoute::displays);
        QCOMPARE(opened->second, QStringLiteral("tide"));
    }

    void desktopPlacementOpensTheWidgetJourneyFocused()
    {
        // "world-moments" is a medium instrument, not a small one.
        const auto d = InformationCatalog::descriptorForUtilityID(QStringLiteral("world-moments"));
        QVERIFY(d);
        ControlCenterView cc(HorvexSettings(), false, ControlCenterRoute::information, std::nullopt, false, {});
        cc.resize(1000, 700);
        cc.show();
        // The button is named after the instrument's own id, while the focus checked below is its
        // utility id. The two need not be the same, so the descriptor is looked up first.
        auto* b = cc.findChild<QPushButton*>(QStringLiteral("information-placement-") + d->id +
                                             QStringLiteral("-widgets"));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(cc.selectedRoute(), std::optional(ControlCenterRoute::widgets));
        QCOMPARE(cc.focusedUtilityID(), std::optional<QString>(QStringLiteral("world-moments")));
        auto* journey = qobject_cast<WidgetJourneyView*>(cc.page());
        QVERIFY(journey);
        // Index 1 is the medium size. Opening on the small one would show a page that does not
        // hold the chosen instrument.
        QCOMPARE(journey->tierIndex(), 1);
    }

    // At the window's smallest size (less its menu bar), every button of the widget and display
    // pages can be brought into view and is the widget the pointer lands on at its centre: the
    // segmented choices wrap, and what cannot wrap scrolls.
    void everyButtonAnswersThePointerAtTheSmallestWindow_data()
    {
        QTest::addColumn<ControlCenterRoute>("route");
        QTest::addColumn<QStringList>("mustReach");
        QTest::newRow("widgets") << ControlCenterRoute::widgets
                                 << QStringList{QStringLiteral("Lock Screen"), QStringLiteral("Extra Large")};
        QTest::newRow("displays") << ControlCenterRoute::displays
                                  << QStringList{QStringLiteral("After Dark"), QStringLiteral("Quellor Home")};
    }

    void everyButtonAnswersThePointerAtTheSmallestWindow()
    {
        QFETCH(ControlCenterRoute, route);
        QFETCH(QStringList, mustReach);
        ControlCenterView cc(HorvexSettings(), false, route, std::nullopt, false, {});
        cc.resize(480, 395);
        cc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cc));
        QStringList reached;
        QStringList unreachable;
        for (auto* button : cc.page()->findChildren<QAbstractButton*>()) {
            // Buttons a person cannot see in this state are left out; a button with no width has
            // no centre to aim at.
            if (!button->isVisibleTo(&cc) || button->width() == 0)
                continue;
            // Climbs to the nearest scroll area around the button and scrolls that one only. A
            // button outside any scroll area is judged where it stands.
            for (QWidget* w = button->parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(button, 0, 0);
                    break;
                }
            // Lets the scroll and any layout it causes take effect before the position is read;
            // otherwise the centre could be that of the old place.
            QCoreApplication::processEvents();
            const QPoint centre = button->mapTo(&cc, button->rect().center());
            // childAt gives the innermost widget at the point, which may be a label inside the
            // button, so a hit on a descendant counts too. Anything else means another widget
            // covers the button.
            QWidget* hit = cc.childAt(centre);
            if (cc.rect().contains(centre) && hit && (hit == button || button->isAncestorOf(hit)))
                reached << button->text();
            else
                unreachable << (button->text().isEmpty() ? button->objectName() : button->text());
        }
        QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QStringLiteral(", "))));
        // The loop alone would also pass if a button were missing or hidden, as it is then
        // skipped. These titles must have been reached.
        for (const QString& title : mustReach)
            QVERIFY2(reached.contains(title), qPrintable(title));
    }

    // At the window's smallest size, every wrapped text of a page is given the height its lines
    // need at the width it was given (none is cut at its top or bottom) and no text runs past
    // the page's right edge.
    void everyTextShowsWholeAtTheSmallestWindow_data()
    {
        // An empty route stands for the hub, the page shown before one is chosen, so the column
        // has to be an optional.
        QTest::addColumn<std::optional<ControlCenterRoute>>("route");
        QTest::newRow("hub") << std::optional<ControlCenterRoute>();
        for (ControlCenterRoute route : {ControlCenterRoute::widgets, ControlCenterRoute::displays,
                                         ControlCenterRoute::clocks, ControlCenterRoute::information})
            QTest::newRow(qPrintable(rawValue(route))) << std::optional<ControlCenterRoute>(route);
    }

    void everyTextShowsWholeAtTheSmallestWindow()
    {
        QFETCH(std::optional<ControlCenterRoute>, route);
        ControlCenterView cc(HorvexSettings(), false, route, std::nullopt, false, {});
        cc.resize(480, 395);
        cc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cc));
        QCoreApplication::processEvents();
        QStringList cut;
        int wrapped = 0;
        for (auto* label : cc.page()->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&cc) || label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                ++wrapped;
                // heightForWidth is what the wrapped lines need at the width the label really got.
                // A label given 34 pixels for three lines of 17 is cut, and is listed as "34 of 51
                // px high".
                if (label->height() < label->heightForWidth(label->width()))
                    cut << QStringLiteral("%1 (%2 of %3 px high)")
                               .arg(label->text().left(40))
                               .arg(label->height())
                               .arg(label->heightForWidth(label->width()));
            }
            // Measured against the page's own width, as a page that scrolls sideways on purpose
            // shows its far side by scrolling.
            auto* area = qobject_cast<QScrollArea*>(cc.page());
            // Maps the label's right edge into the scrolled content: one that starts at 24 and is
            // 460 wide ends at 484, too far for a 480 viewport. A page that is not a scroll area
            // itself is judged on heights only.
            if (area && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                && label->mapTo(area->widget(), QPoint(label->width(), 0)).x() > area->viewport()->width())
                cut << QStringLiteral("%1 (past the right edge)").arg(label->text().left(40));
        }
        QVERIFY(wrapped > 0);  // the page has wrapped text to judge
        // The faults are gathered and reported together, so that one run names all the cut texts
        // of a page.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // ---- Preview timelines --------------------------------------------------------------------------

    // A page's previews turn with the wall clock, not a whole step after the page was built:
    // the widget page's next tick is at the next minute, the catalogue's at the next second.
    void previewsTurnWithTheWallClock_data()
    {
        QTest::addColumn<QString>("page");
        QTest::newRow("widgets, by the minute") << "widgets";
        QTest::newRow("clocks, by the second") << "clocks";
    }

    void previewsTurnWithTheWallClock()
    {
        QFETCH(QString, page);
        std::unique_ptr<QWidget> view;
        // Belongs to the view made below and is valid only as long as that view lives.
        PreviewClock* clock = nullptr;
        if (page == QLatin1String("widgets")) {
            // previewClock() is not a QWidget method, so the clock is taken through the page's own
            // type before the view is handed to its owner.
            auto* w = new WidgetJourneyView(HorvexSettings(), ScreenData(), std::nullopt, {});
            clock = w->previewClock();
            view.reset(w);
        } else {
            auto* c = new ClockCatalogView(HorvexSettings(), {});
            clock = c->previewClock();
            view.reset(c);
        }
        const FrameSchedule::Step step =
            page == QLatin1String("widgets") ? FrameSchedule::Step::minute : FrameSchedule::Step::second;
        QCOMPARE(clock->step(), step);
        // Read right before the wait, as the two are compared and time spent between them counts
        // against the tolerance.
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        int wait = clock->msecsToNextTick();
        if (wait == 0) {
            // Building the page took it past the turn it was set for (a loaded machine): the tick
            // is due, and the one after it is judged.
            QSignalSpy ticks(clock, &PreviewClock::ticked);
            QVERIFY(ticks.wait(5000));
            now = QDateTime::currentMSecsSinceEpoch();
            wait = clock->msecsToNextTick();
        }
        // The time left to the next full minute or second: at 10:00:42.300 the minute is 17,700 ms
        // away.
        const qint64 toTurn = FrameSchedule::nextTurn(now, step) - now;
        // With the turn 17,700 ms away, a wait from 17,450 to 17,750 passes. A clock that counted
        // a whole minute from when the page was built would say about 60,000 and fail.
        QVERIFY2(wait >= toTurn - 250 && wait <= toTurn + 50,
                 qPrintable(QStringLiteral("ticks in %1 ms, the turn is in %2 ms").arg(wait).arg(toTurn)));
        // Only the second is followed through to a tick; the minute would hold up the test for as
        // long as a minute.
        if (step == FrameSchedule::Step::second) {
            // A tick's date is just past the turn, and the next one is a second on.
            QSignalSpy ticks(clock, &PreviewClock::ticked);
            QVERIFY(ticks.wait(2000));
            const qint64 at = qint64(std::llround(clock->date().toQDateTime().toMSecsSinceEpoch()));
            // The remainder is the time since the full second: a tick dated 12:00:05.120 leaves
            // 120. A date just before the turn would leave something like 990 and fail.
            QVERIFY2(at % 1000 < 250, qPrintable(QString::number(at % 1000)));
            // More than half a second must remain, so a tick is not followed at once by a second
            // one for the same turn.
            QVERIFY(clock->msecsToNextTick() > 500);
        }
    }

    // ---- Widget journey ----------------------------------------------------------------------------

    void focusedInstrumentChoosesTheSizeAndComesFirst_data()
    {
        QTest::addColumn<QString>("focus");
        // The number is the place in allWidgetTiers and of the segment in the size picker: 0
        // small, 1 medium, 2 large, 3 extra large.
        QTest::addColumn<int>("tier");
        QTest::newRow("medium only") << "world-moments" << 1;
        QTest::newRow("small") << "rain" << 0;
        // An id that no size offers is no error: the page opens on the small size with its
        // instruments in their usual order.
        QTest::newRow("listed nowhere") << "no-such-instrument" << 0;
        QTest::newRow("large first") << "seven-day-forecast" << 2;
    }

    void focusedInstrumentChoosesTheSizeAndComesFirst()
    {
        QFETCH(QString, focus);
        QFETCH(int, tier);
        WidgetJourneyView view(HorvexSettings(), ScreenData(), focus, {});
        QCOMPARE(view.tierIndex(), tier);
        const auto ordered = WidgetJourney::orderedUtilities(allWidgetTiers.at(std::size_t(tier)), focus);
        const auto catalogue = UtilityWidgetCatalog::descriptors(*UtilityWidgetCatalog::collection(allWidgetTiers.at(std::size_t(tier))));
        // Putting the focus first must neither lose nor double an instrument.
        QCOMPARE(ordered.size(), catalogue.size());
        QStringList rest;
        for (const auto& d : catalogue)
            if (d.id != focus)
                rest << d.id;
        QStringList got;
        for (const auto& d : ordered)
            got << d.id;
        // The sizes differ just when the catalogue holds the focus, as only then was it left out
        // of `rest`. From a, b, focus the order must be focus, a, b; with the first taken off, a,
        // b remains to compare. For an unknown focus the whole order must be unchanged.
        if (got.size() != rest.size()) {
            QCOMPARE(got.first(), focus);
            got.removeFirst();
        }
        QCOMPARE(got, rest);
    }

    void choosingDefaultsHandsUpMutations()
    {
        HorvexSettings settings;
        QList<HorvexSettings> handedUp;
        // The handler needs the journey, which does not exist yet when the handler is passed to
        // its constructor. The pointer is set right after, before any input can call the handler.
        WidgetJourneyView* view = nullptr;
        WidgetJourneyView journey(settings, ScreenData(), std::nullopt, [&](const SettingsMutation& m) {
            // The page hands up a change, not finished settings. The handler applies it to a copy,
            // keeps the copy for the checks and gives it back, and only then does the page show
            // the new default.
            HorvexSettings copy = view->settings();
            m(copy);
            handedUp << copy;
            view->setSettings(copy); // as the control center hands stored settings back
        });
        view = &journey;
        journey.resize(1100, 900);
        journey.show();
        QVERIFY(QTest::qWaitForWindowExposed(&journey));
        QTest::mouseClick(journey.findChild<SegmentedControl*>(QStringLiteral("widget-size-picker"))->segment(1),
                          Qt::LeftButton);
        QCOMPARE(journey.tierIndex(), 1);
        settle(100);
        const auto collection = *WidgetJourney::clockCollection(WidgetTier::medium);
        const QString current = settings.widgetDefaultFaceID(ClockWidgetKind::standard);
        QString other;
        int otherIndex = -1;
        const auto faces = WidgetCatalog::descriptors(collection);
        // Looks for the first face that is not the default already, since pressing the default
        // changes nothing.
        for (int i = 0; i < faces.size(); ++i)
            if (faces.at(i).id != current) {
                other = faces.at(i).id;
                otherIndex = i;
                break;
            }
        QVERIFY(otherIndex >= 0);
        // The card may lie outside the view, where the grid has not made it, so it is asked for by
        // its index.
        auto* card = qobject_cast<WidgetDefaultCard*>(journey.clockGrid()->ensureItem(otherIndex));
        QVERIFY(card);
        QCOMPARE(card->objectName(), QStringLiteral("widget-clock-") + collection.id + QLatin1Char('-') + other);
        QCOMPARE(card->status()->text(), QStringLiteral("Use for new widgets"));
        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(handedUp.size(), 1);
        // A clock default is stored under the name of the widget kind, here the medium one, not
        // under the collection's id as the instruments are.
        QCOMPARE(handedUp.last().widgetDefaultFaceIDs.value(QStringLiteral("StandardWidget")), other);
        QCOMPARE(handedUp.last().widgetDefaultFaceIDs.size(), 1); // other sizes untouched
        // Read from the same card as before, so a change of settings has to update the cards in
        // place; making them anew would leave this pointer dangling.
        QCOMPARE(card->status()->text(), QStringLiteral("New-widget default"));
        // Still a stop for the keyboard, and named as the default.
        QVERIFY(card->isEnabled());
        QCOMPARE(card->accessibleDescription(), QStringLiteral("New-widget default"));
        QTest::mouseClick(card, Qt::LeftButton); // the default does nothing
        QCOMPARE(handedUp.size(), 1);

        // An instrument chosen at Large is stored under the large collection's id.
        QTest::mouseClick(journey.findChild<SegmentedControl*>(QStringLiteral("widget-size-picker"))->segment(2),
                          Qt::LeftButton);
        const auto large = *UtilityWidgetCatalog::collection(WidgetTier::large);
        const QString defaultUtility = journey.settings().utilityDefaultID(WidgetTier::large);
        // Picks an instrument other than the default: if the default is first in the list take the
        // second, in any other case the first.
        const int pick = large.utilityIDs.indexOf(defaultUtility) == 0 ? 1 : 0;
        auto* utility = qobject_cast<WidgetDefaultCard*>(journey.utilityGrid()->ensureItem(pick));
        QVERIFY(utility);
        QTest::mouseClick(utility, Qt::LeftButton);
        QCOMPARE(handedUp.size(), 2);
        // The grid has no focused instrument here, so its order is that of utilityIDs and one
        // index serves for both.
        QCOMPARE(handedUp.last().utilityDefaultIDs.value(large.id), large.utilityIDs.at(pick));
    }

    void mutationsRefuseWhatTheSizeDoesNotOffer()
    {
        HorvexSettings s;
        const HorvexSettings before = s;
        WidgetJourney::setDefaultFace(WidgetTier::small, QStringLiteral("no-such-face"))(s);
        // This instrument does exist, but at medium, so the refusal must come from what the size
        // offers and not just from an unknown id.
        WidgetJourney::setDefaultUtility(WidgetTier::small, QStringLiteral("world-moments"))(s);
        QCOMPARE(s, before);
    }

    void widgetPreviewsAreDrawnAtTheSizeProportions()
    {
        WidgetJourneyView journey(HorvexSettings(), ScreenData(), std::nullopt, {});
        // Tall enough to bring the first row of clocks into view, which is what gets its cards
        // made and drawn.
        journey.resize(1000, 1400);
        journey.show();
        QVERIFY(QTest::qWaitForWindowExposed(&journey));
        QTest::mouseClick(journey.findChild<SegmentedControl*>(QStringLiteral("widget-size-picker"))->segment(1),
                          Qt::LeftButton);
        settle(300);
        QTRY_VERIFY_WITH_TIMEOUT(journey.clockGrid()->item(0), 15000);
        auto* card = qobject_cast<WidgetDefaultCard*>(journey.clockGrid()->item(0));
        QVERIFY(card);
        QTRY_VERIFY_WITH_TIMEOUT(!card->preview()->image().isNull(), 15000);
        const QImage image = card->preview()->image();
        // The wanted proportion is about 2.12. Only the ratio is checked, as the size in pixels
        // follows from the column's width.
        QVERIFY(std::abs(double(image.width()) / image.height() - 329.0 / 155.0) < 0.05);
        QVERIFY(distinctColours(image) > 4);
        QVERIFY(journey.clockGrid()->columnWidth() >= 250 && journey.clockGrid()->columnWidth() <= 375);
    }

    void placementSwitchCollapsesTheGuide()
    {
        WidgetJourneyView journey(HorvexSettings(), ScreenData(), std::nullopt, {});
        journey.resize(900, 900);
        journey.show();
        QVERIFY(!journey.setupGuide()->isExpanded());
        QCOMPARE(journey.setupGuide()->objectName(), QStringLiteral("setup-guide-add-a-widget-on-this-computer"));
        QTest::mouseClick(journey.setupGuide()->header(), Qt::LeftButton);
        QVERIFY(journey.setupGuide()->isExpanded());
        QTest::mouseClick(journey.findChild<SegmentedControl*>(QStringLiteral("widget-size-picker"))->segment(3),
                          Qt::LeftButton);
        QVERIFY(journey.setupGuide()->isExpanded()); // a size keeps the guide
        // Looked up anew for each press: a change of placement replaces parts of the page, as the
        // missing guide and grid below show, and a kept pointer could outlive its picker.
        const auto placementPicker = [&] {
            return journey.findChild<SegmentedControl*>(QStringLiteral("widget-placement-picker"));
        };
        QTest::mouseClick(placementPicker()->segment(1), Qt::LeftButton);
        QCOMPARE(journey.placement(), WidgetPlacement::lock);
        // No lock-screen widgets here: the tab says so and offers nothing to place.
        auto* notice = journey.findChild<QLabel*>(QStringLiteral("widget-lock-unavailable"));
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisibleTo(&journey));
        QVERIFY(notice->text().startsWith(QStringLiteral("This desktop has no lock-screen widgets.")));
        // Null, not just hidden: the guide and the grid do not exist under this placement, so
        // callers must check for null.
        QVERIFY(!journey.setupGuide());
        QVERIFY(!journey.clockGrid());
        QVERIFY(!journey.findChild<QPushButton*>(QStringLiteral("widget-add-clock")));
        // Back on the desktop the guide starts collapsed again, at the size chosen before.
        QTest::mouseClick(placementPicker()->segment(0), Qt::LeftButton);
        QVERIFY(journey.setupGuide());
        QVERIFY(!journey.setupGuide()->isExpanded());
        // The size outlives the visit to the other placement, whereas the guide's open state does
        // not.
        QCOMPARE(journey.tierIndex(), 3);
        QVERIFY(journey.clockGrid());
    }

    void addToDesktopHandsTheChosenKindOver_data()
    {
        QTest::addColumn<int>("tier");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("kind");
        // The result travels as a plain int, so the enum needs no registration with Qt's type
        // system; it is cast back when the answer is given.
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("status");
        using R = WidgetGallery::Result;
        QTest::newRow("small clock, host running") << 0 << "clock" << "CompactWidget" << int(R::added)
                                                   << "Added a Small Clock widget to the desktop, in the first free spot.";
        QTest::newRow("medium instrument, host started")
            << 1 << "utility" << "StandardUtilityWidget" << int(R::hostStarted)
            << "Started the widget host with a new Medium Instrument widget, in the first free spot.";
        // A failure is told in the same place as a success, and says what a person can do next.
        QTest::newRow("extra large clock, no host") << 3 << "clock" << "ExtraLargeWidget" << int(R::failed)
                                                    << "Couldn’t add the widget: the widget host (horvex-widgets) could "
                                                       "not be reached or started. Build it with scripts/run, then try again.";
        QTest::newRow("large instrument") << 2 << "utility" << "ShowcaseUtilityWidget" << int(R::added)
                                          << "Added a Large Instrument widget to the desktop, in the first free spot.";
        // The article has to follow the size: "an Extra Large" here, where the rows above have "a
        // Small" and "a Large".
        QTest::newRow("extra large clock, host running")
            << 3 << "clock" << "ExtraLargeWidget" << int(R::added)
            << "Added an Extra Large Clock widget to the desktop, in the first free spot.";
    }

    void addToDesktopHandsTheChosenKindOver()
    {
        QFETCH(int, tier);
        QFETCH(QString, button);
        QFETCH(QString, kind);
        QFETCH(int, result);
        QFETCH(QString, status);
        WidgetJourneyView journey(HorvexSettings(), ScreenData(), std::nullopt, {});
        QStringList asked;
        std::function<void(WidgetGallery::Result)> pending;
        journey.setDesktopAdder([&](const QString& k, std::function<void(WidgetGallery::Result)> done) {
            asked << k;
            pending = std::move(done);
        });
        journey.resize(900, 900);
        journey.show();
        QTest::mouseClick(journey.findChild<SegmentedControl*>(QStringLiteral("widget-size-picker"))->segment(tier),
                          Qt::LeftButton);
        auto* add = journey.findChild<QPushButton*>(QStringLiteral("widget-add-") + button);
        QVERIFY(add);
        QCOMPARE(add->text(), QStringLiteral("Add to Desktop"));
        // The status line exists from the start but is hidden until there is something to say.
        auto* label = journey.findChild<QLabel*>(QStringLiteral("widget-add-status-") + button);
        QVERIFY(label && !label->isVisibleTo(&journey));
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(asked, QStringList{kind});
        // While the host answers, the button waits (a second press asks nothing) and the line
        // beside it says so; it stays enabled, so that the keyboard stays on it.
        QVERIFY(add->isEnabled());
        QVERIFY(add->property("working").toBool());
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(asked, QStringList{kind});
        QCOMPARE(label->text(), QStringLiteral("Adding…"));
        // Calling an empty std::function throws, so the test stops here if the adder was never
        // asked.
        QVERIFY(pending);
        pending(WidgetGallery::Result(result));
        QVERIFY(!add->property("working").toBool());
        QCOMPARE(label->text(), status);
        QTRY_VERIFY(label->isVisibleTo(&journey));
        // The status stands beside its button, on the same row.
        QCOMPARE(label->parentWidget(), add->parentWidget());
        // Answered, the button asks again.
        QTest::mouseClick(add, Qt::LeftButton);
        // Two requests for three presses: the one made while the first was open did not count, and
        // the answer has released the button.
        QCOMPARE(asked.size(), 2);
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the slots. The moc file is
// included after it because a class with Q_OBJECT declared in a .cpp file has its generated code
// compiled along with it.
QTEST_MAIN(tst_Journeys)
#include "tst_Journeys.moc"
