/*
 * Checks the compliment catalog in two parts: the 61 fixed records themselves, and the rule that
 * maps an instant and a time zone to one of them. The data test pins ids at known positions, and
 * the date tests build on that, going from instant to calendar day in the zone, then to an index
 * and a record. Zones are passed in explicitly, so results don't depend on the machine's own.
 */
#include "Catalogs/ComplimentCatalog.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace horvex;
using test::utc;

namespace {
const QTimeZone kNewYork("America/New_York");
}

class TestComplimentCatalog : public QObject {
    Q_OBJECT
private slots:
    void records()
    {
        const QList<Compliment>& all = ComplimentCatalog::all();
        // Must come before the lookups by position below: a failed QCOMPARE leaves the function,
        // so all[60] is never read from a shorter list.
        QCOMPARE(all.size(), 61);
        QSet<QString> ids;
        const QRegularExpression hex(QStringLiteral("^[0-9a-f]{16}$"));
        for (const Compliment& c : all) {
            QVERIFY(hex.match(c.sourceID).hasMatch());
            ids.insert(c.sourceID);
            QVERIFY(c.text.startsWith(QStringLiteral("You")) && c.text.endsWith(QLatin1Char('.')));
            QCOMPARE(c.credit, QStringLiteral("Anonymous"));
            QCOMPARE(c.status, QStringLiteral("approved"));
            QCOMPARE(c.createdAt, QStringLiteral("2026-04-02T00:00:00"));
        }
        // A set drops duplicates, so 61 entries here means no two records share an id.
        QCOMPARE(ids.size(), 61);
        QCOMPARE(all[0].text, QStringLiteral("You make people feel like they matter, even if they don't notice you're the one doing it."));
        QCOMPARE(all[23].sourceID, QStringLiteral("c303b173c75564b8"));
        QCOMPARE(all[43].text, QStringLiteral("You don't fix people \u2014 you help them feel less broken."));
        QCOMPARE(all[60].sourceID, QStringLiteral("d416c401f61d85a7"));
        QCOMPARE(ComplimentCatalog::sourceName().size(), 16);
        QCOMPARE(ComplimentCatalog::sourceRepository().size(), 30);
        QCOMPARE(ComplimentCatalog::sourceURL().scheme(), QStringLiteral("https"));
    }

    void dailyPick_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("id");
        // 14:00 UTC is 09:00 in New York, and the id is the one records() pins at position 23.
        QTest::newRow("2001-01-01 morning") << "2001-01-01T14:00:00Z" << "c303b173c75564b8";
        QTest::newRow("2001-01-01 late") << "2001-01-02T04:30:00Z" << "c303b173c75564b8";  // still the 1st in New York
        QTest::newRow("2001-01-02") << "2001-01-02T17:00:00Z" << "0fe70665c69b1eaf";
        QTest::newRow("2000-12-31") << "2000-12-31T17:00:00Z" << "60c109c37d242ce8";
        QTest::newRow("2026-04-02") << "2026-04-02T19:00:00Z" << "fe7900acf0cea56d";
    }
    void dailyPick()
    {
        QFETCH(QString, instant);
        QFETCH(QString, id);
        QCOMPARE(ComplimentCatalog::compliment(utc(qPrintable(instant)), kNewYork).sourceID, id);
    }

    void zonesCanDisagree()
    {
        // 04:30 UTC on 2 January is still the 1st in New York but the 2nd in Tokyo.
        const Date t = utc("2001-01-02T04:30:00Z");
        QVERIFY(ComplimentCatalog::index(t, kNewYork) != ComplimentCatalog::index(t, QTimeZone("Asia/Tokyo")));
    }

    // Fixed steps of 86400 seconds are enough here: the start is 10:00 in New York, and after the
    // clocks change on 8 March the steps land at 11:00, so none skips or repeats a calendar day.
    // Day 61, 12 April, returns to the index of 10 February.
    void everyRecordOnceIn61Days()
    {
        QSet<int> seen;
        const Date start = utc("2026-02-10T15:00:00Z");
        for (int d = 0; d < 61; ++d)
            seen.insert(ComplimentCatalog::index(start.addingTimeInterval(d * 86400.0), kNewYork));
        QCOMPARE(seen.size(), 61);
        QCOMPARE(ComplimentCatalog::index(start.addingTimeInterval(61 * 86400.0), kNewYork),
                 ComplimentCatalog::index(start, kNewYork));
    }

    void nextSelection()
    {
        QCOMPARE(ComplimentCatalog::nextSelectionDate(utc("2026-04-02T19:00:00Z"), kNewYork), utc("2026-04-03T04:00:00Z"));
        // Across the spring change the next midnight is 23 hours after the day's start.
        QCOMPARE(ComplimentCatalog::nextSelectionDate(utc("2026-03-08T12:00:00Z"), kNewYork), utc("2026-03-09T04:00:00Z"));
        // An instant with no calendar day moves a day on.
        const Date nan(std::nan(""));
        QVERIFY(!ComplimentCatalog::nextSelectionDate(nan, kNewYork).isFinite());
        // The fallback index equals that of 2001-01-01, so even NaN yields a valid position.
        QCOMPARE(ComplimentCatalog::index(nan, kNewYork), 23);
    }
};

QTEST_GUILESS_MAIN(TestComplimentCatalog)
#include "tst_ComplimentCatalog.moc"
