/*
 * Checks the fixed table of information descriptors and the lookups over it by id, utility id,
 * watch widget kind and category. The table is also held against the utility catalogue, so a
 * utility added to one and not the other fails here. The cases share no state and need no GUI
 * application.
 */
#include "Catalogs/InformationCatalog.h"
#include "Catalogs/UtilityWidgetCatalog.h"

#include <QSet>
#include <QTest>

using namespace horvex;

class TestInformationCatalog : public QObject {
    Q_OBJECT
private slots:
    // The enumerator, the raw value and the display name are three different spellings. Only the
    // exact raw value parses back: neither the enumerator's spelling nor a capitalised "Weather"
    // is accepted.
    void categories()
    {
        using C = InformationCategory;
        QCOMPARE(allInformationCategories(), (QList<C>{C::weather, C::sunMoonAndTides, C::wordsAndWorld}));
        QCOMPARE(rawValue(C::sunMoonAndTides), QStringLiteral("sun-moon-tides"));
        QCOMPARE(name(C::sunMoonAndTides), QStringLiteral("Sun, Moon & Tides"));
        QCOMPARE(name(C::wordsAndWorld), QStringLiteral("Words & World"));
        QCOMPARE(fromRawValueInformationCategory("sun-moon-tides"), std::optional(C::sunMoonAndTides));
        QCOMPARE(fromRawValueInformationCategory("words-world"), std::optional(C::wordsAndWorld));
        QVERIFY(!fromRawValueInformationCategory("sunMoonAndTides"));
        QVERIFY(!fromRawValueInformationCategory("Weather"));
    }

    void tableInvariants()
    {
        const auto& all = InformationCatalog::descriptors();
        QCOMPARE(all.size(), 10);
        // One set per key, because each of the three keys has its own lookup and a duplicate would
        // make that lookup ambiguous.
        QSet<QString> ids, kinds, utilities;
        for (const auto& d : all) {
            QVERIFY2(!ids.contains(d.id), qPrintable(d.id));
            ids.insert(d.id);
            if (d.watchWidgetKind) {
                QVERIFY(!kinds.contains(*d.watchWidgetKind));
                kinds.insert(*d.watchWidgetKind);
            }
            if (d.utilityID) {
                QVERIFY(!utilities.contains(*d.utilityID));
                utilities.insert(*d.utilityID);
            } else {
                // Watch-only instruments are named after their watch widget kind.
                QCOMPARE(d.watchWidgetKind, std::optional<QString>(d.id));
            }
        }
        QSet<QString> utilityCatalogue;
        for (const auto& u : UtilityWidgetCatalog::descriptors())
            utilityCatalogue.insert(u.id);
        // Set equality works both ways: a utility missing from the table fails, and so does a
        // table row whose utility id the catalogue lacks.
        QCOMPARE(utilities, utilityCatalogue);
    }

    void lookups()
    {
        QVERIFY(!InformationCatalog::descriptor("Temperature"));
        QCOMPARE(InformationCatalog::descriptor("temperature")->name, QStringLiteral("Temperature"));
        // This row is watch-only. Its id and its widget kind are the same string, so both of those
        // lookups find it while the utility lookup must not.
        QVERIFY(!InformationCatalog::descriptorForUtilityID("WordPhraseComplication"));
        QCOMPARE(InformationCatalog::descriptor("WordPhraseComplication")->name, QStringLiteral("Word Phrase"));
        QCOMPARE(InformationCatalog::descriptorForWatchWidgetKind("WordPhraseComplication")->id,
                 QStringLiteral("WordPhraseComplication"));
        QCOMPARE(InformationCatalog::descriptorForUtilityID("seven-day-forecast")->watchWidgetKind,
                 std::optional<QString>("SevenDayForecastWidget"));
        // The temperature row has no watch kind, so no kind string finds it.
        for (const char* kind : {"", "temperature", "TemperatureWidget"})
            QVERIFY(!InformationCatalog::descriptorForWatchWidgetKind(kind));
    }

    void byCategory_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("weather") << 0 << QStringList{"temperature", "rain", "seven-day-forecast"};
        QTest::newRow("sun, moon and tides") << 1 << QStringList{"golden-hour", "moon-phase", "tide"};
        QTest::newRow("words and world")
            << 2 << QStringList{"world-moments", "WordPhraseComplication", "ComplimentWidget", "PoeticWidget"};
    }
    void byCategory()
    {
        QFETCH(int, category);
        QStringList actual;
        // The category column is an index into allInformationCategories(), so 1 means
        // sunMoonAndTides. Reordering that list, which categories() pins, shifts the meaning of
        // each row here.
        for (const auto& d : InformationCatalog::descriptors(allInformationCategories()[category]))
            actual << d.id;
        QTEST(actual, "ids");
    }
};

QTEST_GUILESS_MAIN(TestInformationCatalog)
#include "tst_InformationCatalog.moc"
