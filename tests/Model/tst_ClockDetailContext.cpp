/*
 * Checks the control center routes and the context that a clock detail page is opened with. The
 * two enums are tested as exact string mappings in both directions. For the context, the tests
 * separate two ways in: make() and legacy() repair unregistered faces and lists, while fromJson()
 * either decodes an object or returns nothing. Round trips through toJson() tie the two together,
 * and a last test fixes what counts as equal.
 */
#include "Model/ClockDetailContext.h"
#include "ControlCenter/ControlCenterRoute.h"
#include "Model/FaceRegistry.h"

#include <QJsonDocument>
#include <QTest>

using namespace horvex;

class TestClockDetailContext : public QObject {
    Q_OBJECT
private slots:
    void routes_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("widgets") << "widgets" << "Widgets" << "Screen-sized clocks and context-first accessories"
                                 << "rectangle.3.group";
        QTest::newRow("watch") << "watch" << "Apple Watch" << "Watch app faces, Smart Stack, and complications"
                               << "applewatch";
        QTest::newRow("displays") << "displays" << "TV & Displays" << "Quellor clocks and fixed dashboard previews"
                                  << "tv";
        QTest::newRow("clocks") << "clocks" << "Clocks" << "Browse every clock by idea and style" << "clock";
        QTest::newRow("information") << "information" << "Instruments"
                                     << "Browse time, weather, and environmental instruments" << "info.circle";
    }
    void routes()
    {
        QFETCH(QString, raw);
        // Parsing yields an optional, so it must be verified before the lines below dereference
        // it. The raw string doubles as the route's id, hence the two comparisons with raw.
        const auto route = fromRawValueControlCenterRoute(raw);
        QVERIFY(route);
        QCOMPARE(rawValue(*route), raw);
        QCOMPARE(ControlCenterRoutes::id(*route), raw);
        QTEST(ControlCenterRoutes::title(*route), "title");
        QTEST(ControlCenterRoutes::subtitle(*route), "subtitle");
        QTEST(ControlCenterRoutes::symbol(*route), "symbol");
    }

    void routeLists()
    {
        using R = ControlCenterRoute;
        QCOMPARE(ControlCenterRoutes::allCases(),
                 (QList<R>{R::widgets, R::watch, R::displays, R::clocks, R::information}));
        // The everywhere and explore lists joined in this order give allCases, so a new route
        // needs a place in one of them as well as in the full list. The mac list is everywhere
        // without the watch.
        QCOMPARE(ControlCenterRoutes::everywhere(), (QList<R>{R::widgets, R::watch, R::displays}));
        QCOMPARE(ControlCenterRoutes::macEverywhere(), (QList<R>{R::widgets, R::displays}));
        QCOMPARE(ControlCenterRoutes::explore(), (QList<R>{R::clocks, R::information}));
        // Matching is exact: other case, a shortened word, a leading blank and an empty string are
        // each refused. The string is also the failure message, which tells the cases apart.
        for (const char* raw : {"Widgets", "", "widget", " clocks", "INFORMATION"})
            QVERIFY2(!fromRawValueControlCenterRoute(raw), raw);
    }

    void sources()
    {
        // Must stay in the order of allClockDetailSources(), because the loop compares by index.
        // The size check comes first so that the index cannot run past the shorter list.
        const QStringList raws{"clockCatalog", "widgetJourney", "watchJourney", "displayJourney", "deepLink",
                               "legacyGallery"};
        QCOMPARE(allClockDetailSources().size(), raws.size());
        for (int i = 0; i < raws.size(); ++i) {
            QCOMPARE(rawValue(allClockDetailSources()[i]), raws[i]);
            QCOMPARE(fromRawValueClockDetailSource(raws[i]), std::optional(allClockDetailSources()[i]));
        }
        QVERIFY(!fromRawValueClockDetailSource("widgetjourney"));
        QVERIFY(!fromRawValueClockDetailSource(""));
    }

    void normalisingInitialiser_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<QStringList>("ordered");
        QTest::addColumn<QString>("expectedFace");
        QTest::addColumn<QStringList>("expectedOrdered");
        // Traced: the face becomes wordclock, the list loses no-such-face and is left as {binary}.
        // That lacks wordclock, so the list is replaced by the face alone.
        QTest::newRow("unregistered face, list without the fallback")
            << "no-such-face" << QStringList{"binary", "no-such-face"} << "wordclock" << QStringList{"wordclock"};
        // Filtering removes unregistered ids but keeps repeats, so binary stays in the list twice.
        QTest::newRow("registered face twice, unregistered between")
            << "binary" << QStringList{"binary", "nope", "binary"} << "binary" << QStringList{"binary", "binary"};
        QTest::newRow("registered face, empty list") << "binary" << QStringList{} << "binary" << QStringList{"binary"};
        // Filtering empties this list, which then no longer holds the face, so the result is the
        // face alone, just as for a list that was empty from the start.
        QTest::newRow("registered face missing from the list")
            << "binary" << QStringList{"nope", "other"} << "binary" << QStringList{"binary"};
        QTest::newRow("case matters") << "Binary" << QStringList{"binary"} << "wordclock" << QStringList{"wordclock"};
    }
    void normalisingInitialiser()
    {
        QFETCH(QString, faceID);
        QFETCH(QStringList, ordered);
        // The source and category are the same for each row and must come through unchanged,
        // whatever happens to the face and the list.
        const auto context = ClockDetailContext::make(faceID, ClockDetailSource::clockCatalog, "digital-numeric", ordered);
        QTEST(context.faceID, "expectedFace");
        QTEST(context.orderedFaceIDs, "expectedOrdered");
        QCOMPARE(context.source, ClockDetailSource::clockCatalog);
        QCOMPARE(context.categoryID, std::optional<QString>("digital-numeric"));
    }

    void anUnregisteredFaceKeepsAListHoldingTheFallback()
    {
        // After the face falls back to wordclock, the filtered list already contains it. The list
        // is therefore kept in its given order, and the current face is not moved to the front.
        const auto context = ClockDetailContext::make("nope", ClockDetailSource::deepLink, std::nullopt,
                                                      {"binary", "wordclock", "nope"});
        QCOMPARE(context.faceID, QStringLiteral("wordclock"));
        QCOMPARE(context.orderedFaceIDs, QStringList({"binary", "wordclock"}));
    }

    void legacyContext()
    {
        const auto context = ClockDetailContext::legacy("no-such-face");
        QCOMPARE(context, (ClockDetailContext{"wordclock", ClockDetailSource::legacyGallery, std::nullopt,
                                              {"wordclock"}}));
        QCOMPARE(ClockDetailContext::legacy("binary").orderedFaceIDs, QStringList{"binary"});
    }

    void jsonRoundTrip()
    {
        const auto context = ClockDetailContext::make("binary", ClockDetailSource::widgetJourney, std::nullopt, {});
        const QJsonObject json = context.toJson();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical. A missing
        // category leaves its key out altogether instead of writing null.
        QCOMPARE(json.keys(), QStringList({"faceID", "orderedFaceIDs", "source"}));
        QCOMPARE(json.value("source").toString(), QStringLiteral("widgetJourney"));
        QCOMPARE(ClockDetailContext::fromJson(json), std::optional(context));

        const auto withCategory = ClockDetailContext::make("binary", ClockDetailSource::clockCatalog, "x", {"binary"});
        QCOMPARE(withCategory.toJson().value("categoryID").toString(), QStringLiteral("x"));
        QCOMPARE(ClockDetailContext::fromJson(withCategory.toJson()), std::optional(withCategory));
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // A null category reads the same as an absent one. Any other non-string value, such as the
        // 3 in the last row, makes the whole object fail.
        QTest::newRow("null category")
            << QByteArray(R"({"faceID":"x","source":"deepLink","categoryID":null,"orderedFaceIDs":[]})") << true;
        QTest::newRow("unknown keys ignored, unregistered ids kept as read")
            << QByteArray(R"({"faceID":"zzz","source":"deepLink","orderedFaceIDs":["zzz"],"extra":1})") << true;
        // "widgets" is a valid route string but not a source string, so the two sets must not be
        // mixed.
        QTest::newRow("unknown source")
            << QByteArray(R"({"faceID":"x","source":"widgets","orderedFaceIDs":[]})") << false;
        QTest::newRow("missing face") << QByteArray(R"({"source":"deepLink","orderedFaceIDs":[]})") << false;
        QTest::newRow("missing list") << QByteArray(R"({"faceID":"x","source":"deepLink"})") << false;
        QTest::newRow("missing source") << QByteArray(R"({"faceID":"x","orderedFaceIDs":[]})") << false;
        QTest::newRow("face is a number") << QByteArray(R"({"faceID":1,"source":"deepLink","orderedFaceIDs":[]})")
                                          << false;
        // One element of the wrong type fails the whole list; it is not skipped the way make()
        // skips an unregistered id.
        QTest::newRow("list holds a number")
            << QByteArray(R"({"faceID":"x","source":"deepLink","orderedFaceIDs":["x",2]})") << false;
        QTest::newRow("category is a number")
            << QByteArray(R"({"faceID":"x","source":"deepLink","categoryID":3,"orderedFaceIDs":[]})") << false;
    }
    void decoding()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        // Text that is not valid JSON would turn into an empty object here and fail for lack of
        // fields. Rows that expect false must stay well formed to test what their names say.
        const auto context = ClockDetailContext::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(context.has_value(), decodes);
        // Holds because the rows that decode have a null or absent category. A new row with a real
        // category would need its own expectation.
        if (context)
            QVERIFY(!context->categoryID);
    }

    void orderMattersForEquality()
    {
        // Built directly as aggregates, without make(), so the lists stay exactly as written
        // whether or not the ids are registered.
        ClockDetailContext a{"binary", ClockDetailSource::deepLink, std::nullopt, {"binary", "dial"}};
        ClockDetailContext b{"binary", ClockDetailSource::deepLink, std::nullopt, {"dial", "binary"}};
        QVERIFY(a != b);
        b.orderedFaceIDs = a.orderedFaceIDs;
        QCOMPARE(a, b);
        // An optional holding an empty string is still set, and so differs from nullopt.
        b.categoryID = QStringLiteral("");
        QVERIFY(a != b);
    }
};

QTEST_GUILESS_MAIN(TestClockDetailContext)
#include "tst_ClockDetailContext.moc"
