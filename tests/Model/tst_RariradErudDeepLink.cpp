/*
 * Covers the deep link in both directions: building a URL from a face id and an optional source,
 * and reading a link back from a QUrl or from text. QtTest runs each function ending in `_data`
 * first and then the slot of the same name once per row, which fetches its columns by name. The
 * round trips tie the two directions together. The tables after them pin down how tolerant reading
 * is: surplus path and query parts are passed over, but a wrong scheme, a wrong host or an empty
 * id gives nullopt.
 */
#include "Model/RariradErudDeepLink.h"

#include <QTest>
#include <QUrlQuery>

using namespace horvex;

// Registers the optional as a metatype, so that it can be a table column and come back through
// QFETCH.
Q_DECLARE_METATYPE(std::optional<ClockDetailSource>)

class TestRariradErudDeepLink : public QObject {
    Q_OBJECT
private slots:
    void composesTheURLForm()
    {
        const auto url = RariradErudDeepLink::face("binary", ClockDetailSource::widgetJourney).url();
        QVERIFY(url);
        QCOMPARE(url->scheme(), QStringLiteral("rariraderud"));
        QCOMPARE(url->host(), QStringLiteral("face"));
        QCOMPARE(url->path(), QStringLiteral("/binary"));
        const QUrlQuery query(*url);
        // queryItemValue() returns the first match only, so a duplicate or surplus item would go
        // unnoticed without this count.
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue("source"), QStringLiteral("widgetJourney"));
        QCOMPARE(url->toString(), QStringLiteral("rariraderud://face/binary?source=widgetJourney"));

        const auto bare = RariradErudDeepLink::face("binary").url();
        QVERIFY(bare);
        // QUrl counts even a lone trailing question mark as a query, so a link without a source
        // has to leave the mark out too.
        QVERIFY(!bare->hasQuery());
        QCOMPARE(bare->toString(), QStringLiteral("rariraderud://face/binary"));
    }

    void roundTrips_data()
    {
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<std::optional<ClockDetailSource>>("source");
        QTest::newRow("no source") << "binary" << std::optional<ClockDetailSource>();
        for (ClockDetailSource s : allClockDetailSources())
            QTest::addRow("source %s", qPrintable(rawValue(s))) << "space-rage-convoy"
                                                                << std::optional<ClockDetailSource>(s);
        QTest::newRow("mixed case id") << "wordWeather" << std::optional<ClockDetailSource>();
        QTest::newRow("id with a space") << "hello world" << std::optional(ClockDetailSource::deepLink);
        // Written unescaped, the question mark would begin the query and the hash the fragment,
        // and only "a" would come back as the id.
        QTest::newRow("id with reserved characters") << "a?b#c&d" << std::optional(ClockDetailSource::deepLink);
        // The id is the six characters as they stand. url() has to write 100%2525; decoding that
        // once gives the id back, decoding it twice would give "100%".
        QTest::newRow("id with a percent sign") << "100%25" << std::optional<ClockDetailSource>();
        QTest::newRow("non-ASCII id") << QString::fromUtf8("zeitwörter") << std::optional<ClockDetailSource>();
        // A plain slash would end the path component and return "a", so the slash has to be
        // written as %2F.
        QTest::newRow("id with a slash") << "a/b" << std::optional<ClockDetailSource>();
    }
    void roundTrips()
    {
        QFETCH(QString, faceID);
        QFETCH(std::optional<ClockDetailSource>, source);
        const RariradErudDeepLink link{faceID, source};
        const auto url = link.url();
        QVERIFY(url);
        QCOMPARE(RariradErudDeepLink::fromURL(*url), std::optional(link));
        // Also through the text form that other programs hand over.
        QCOMPARE(RariradErudDeepLink::fromString(url->toString(QUrl::FullyEncoded)), std::optional(link));
    }

    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("faceID");
        QTest::addColumn<std::optional<ClockDetailSource>>("source");
        const std::optional<ClockDetailSource> none;
        // QUrl lower-cases scheme and host, but a path keeps its case, and face ids are
        // case-sensitive.
        QTest::newRow("capital scheme and host, id as written")
            << "RARIRADERUD://FACE/WordClock" << "WordClock" << none;
        QTest::newRow("further path components ignored") << "rariraderud://face/binary/extra" << "binary" << none;
        QTest::newRow("percent-encoded id decoded") << "rariraderud://face/word%63lock" << "wordclock" << none;
        // Splitting comes before decoding: the components are a%2Fb and c, and the first decodes
        // to a/b. The other order would give "a".
        QTest::newRow("escaped slash stays in the id") << "rariraderud://face/a%2Fb/c" << "a/b" << none;
        // Empty components are skipped, so the first one with text is the id.
        QTest::newRow("doubled slash") << "rariraderud://face//binary" << "binary" << none;
        QTest::newRow("unknown source dropped")
            << "rariraderud://face/binary?source=widgets" << "binary" << none;
        QTest::newRow("source in the wrong case dropped")
            << "rariraderud://face/binary?source=widgetjourney" << "binary" << none;
        QTest::newRow("item named Source ignored")
            << "rariraderud://face/binary?Source=widgetJourney" << "binary" << none;
        QTest::newRow("first source wins")
            << "rariraderud://face/binary?source=deepLink&source=widgetJourney" << "binary"
            << std::optional(ClockDetailSource::deepLink);
        // The first item named source decides even when it has no value; the later, valid one is
        // not consulted.
        QTest::newRow("first source wins even without a value")
            << "rariraderud://face/binary?source&source=widgetJourney" << "binary" << none;
        QTest::newRow("empty source") << "rariraderud://face/binary?source=" << "binary" << none;
        QTest::newRow("other items around the source")
            << "rariraderud://face/binary?x=1&source=clockCatalog&y" << "binary"
            << std::optional(ClockDetailSource::clockCatalog);
        // %4A is J, so the value has to be decoded before it is matched against the known sources.
        QTest::newRow("percent-encoded source value")
            << "rariraderud://face/binary?source=widget%4Aourney" << "binary"
            << std::optional(ClockDetailSource::widgetJourney);
        QTest::newRow("fragment ignored") << "rariraderud://face/binary#top" << "binary" << none;
    }
    void parses()
    {
        QFETCH(QString, text);
        QFETCH(QString, faceID);
        QFETCH(std::optional<ClockDetailSource>, source);
        const auto link = RariradErudDeepLink::fromString(text);
        // QVERIFY leaves the slot on failure, which keeps the two lines below from dereferencing
        // an empty optional.
        QVERIFY(link);
        QCOMPARE(link->faceID, faceID);
        QCOMPARE(link->source, source);
    }

    void rejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("garbage") << "not a url at all";
        QTest::newRow("control characters") << QString::fromLatin1("\x01\x02\x7f");
        QTest::newRow("only a scheme") << "rariraderud:";
        // Without the two slashes there is no authority part: face/binary is all path and the host
        // is empty.
        QTest::newRow("no host") << "rariraderud:face/binary";
        QTest::newRow("no host, slashes") << "rariraderud:///binary";
        QTest::newRow("wrong scheme") << "https://face/binary";
        QTest::newRow("scheme with extra letters") << "rariraderuds://face/binary";
        QTest::newRow("wrong host") << "rariraderud://faces/binary";
        QTest::newRow("other host") << "rariraderud://dashboard/now";
        QTest::newRow("root path only") << "rariraderud://face/";
        QTest::newRow("no path") << "rariraderud://face";
        QTest::newRow("no path but a query") << "rariraderud://face?source=deepLink";
        QTest::newRow("only slashes") << "rariraderud://face///";
        QTest::newRow("relative") << "face/binary";
        // QUrl's tolerant mode turns a stray percent sign into %25 and goes on, so this row holds
        // only if fromString() is stricter than that.
        QTest::newRow("broken percent-encoding") << "rariraderud://face/%zz";
        QTest::newRow("invalid host characters") << "rariraderud://fa ce/binary";
    }
    void rejects()
    {
        QFETCH(QString, text);
        QCOMPARE(RariradErudDeepLink::fromString(text), std::optional<RariradErudDeepLink>());
    }

    void rejectsURLsWithoutTheRightParts()
    {
        QCOMPARE(RariradErudDeepLink::fromURL(QUrl()), std::optional<RariradErudDeepLink>());
        // Assembled part by part, this URL has the right scheme and path but an empty host, so the
        // host check in fromURL() is what has to refuse it.
        QUrl noHost;
        noHost.setScheme("rariraderud");
        noHost.setPath("/binary");
        QCOMPARE(RariradErudDeepLink::fromURL(noHost), std::optional<RariradErudDeepLink>());
    }

    void equality()
    {
        QCOMPARE(RariradErudDeepLink::face("binary"), RariradErudDeepLink::face("binary"));
        QVERIFY(RariradErudDeepLink::face("binary") != RariradErudDeepLink::face("binary", ClockDetailSource::deepLink));
        QVERIFY(RariradErudDeepLink::face("binary", ClockDetailSource::deepLink) !=
                RariradErudDeepLink::face("binary", ClockDetailSource::watchJourney));
        QVERIFY(RariradErudDeepLink::face("binary") != RariradErudDeepLink::face("Binary"));
    }
};

QTEST_GUILESS_MAIN(TestRariradErudDeepLink)
#include "tst_RariradErudDeepLink.moc"
