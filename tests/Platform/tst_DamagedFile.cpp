#include "Platform/Storage/DamagedFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace horvex;

class TestDamagedFile : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(QStringLiteral("suite.json")); }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // The same damage again and again (a sync tool putting back one torn copy), damage that
    // differs each time, and the two mixed: the first copy and the newest stay, never two alike.
    void repeatedDamageKeepsFewCopies_data()
    {
        QTest::addColumn<QList<QByteArray>>("damage");
        QTest::addColumn<QStringList>("kept");   // the names left at the end
        QTest::addColumn<QList<QByteArray>>("contents"); // what each of them holds
        QList<QByteArray> same(20, QByteArray("{\"torn\": "));
        QTest::newRow("the same bytes 20 times") << same << QStringList{"suite.json.corrupt"}
                                                 << QList<QByteArray>{"{\"torn\": "};
        QList<QByteArray> differing;
        for (int i = 0; i < 20; ++i)
            differing.append("{\"torn\": " + QByteArray::number(i));
        QTest::newRow("different bytes 20 times")
            << differing << QStringList{"suite.json.corrupt", "suite.json.corrupt.18", "suite.json.corrupt.19"}
            << QList<QByteArray>{"{\"torn\": 0", "{\"torn\": 18", "{\"torn\": 19"};
        QTest::newRow("back to one already kept")
            << QList<QByteArray>{"a{", "b{", "a{", "b{", "c{", "a{"}
            << QStringList{"suite.json.corrupt", "suite.json.corrupt.1", "suite.json.corrupt.2"}
            << QList<QByteArray>{"a{", "b{", "c{"};
        QTest::newRow("an empty file twice") << QList<QByteArray>{"", ""} << QStringList{"suite.json.corrupt"}
                                             << QList<QByteArray>{""};
    }
    void repeatedDamageKeepsFewCopies()
    {
        QFETCH(QList<QByteArray>, damage);
        QFETCH(QStringList, kept);
        QFETCH(QList<QByteArray>, contents);
        for (const QByteArray& bytes : damage) {
            QVERIFY(test::writeFileBytes(path(), bytes));
            const QString where = keepDamagedFileAside(path());
            QVERIFY(!where.isEmpty());
            QVERIFY(!QFileInfo::exists(path()));
            // Wherever it went, the damaged bytes are there.
            QCOMPARE(test::fileBytes(where), bytes);
            QVERIFY(test::keptCopies(path()).size() <= maximumKeptCopies);
        }
        QCOMPARE(test::keptCopies(path()), kept);
        for (qsizetype i = 0; i < kept.size(); ++i)
            QCOMPARE(test::fileBytes(m_dir->filePath(kept.at(i))), contents.at(i));
    }

    // Copies kept by an earlier version (numbered from 1 upwards, as many as there were) are
    // brought down to the first and the newest at the next damage.
    void manyOldCopiesAreThinnedAtTheNextDamage()
    {
        QVERIFY(test::writeFileBytes(path() + ".corrupt", "first{"));
        for (int n = 1; n <= 10; ++n)
            QVERIFY(test::writeFileBytes(path() + ".corrupt." + QByteArray::number(n), "old " + QByteArray::number(n)));
        QVERIFY(test::writeFileBytes(path() + ".corrupt.notes", "the user's own file"));
        QVERIFY(test::writeFileBytes(path(), "new{"));
        QCOMPARE(keepDamagedFileAside(path()), path() + ".corrupt.11");
        QCOMPARE(test::keptCopies(path()),
                 (QStringList{"suite.json.corrupt", "suite.json.corrupt.10", "suite.json.corrupt.11", "suite.json.corrupt.notes"}));
        QCOMPARE(test::fileBytes(path() + ".corrupt"), QByteArray("first{"));
        QCOMPARE(test::fileBytes(path() + ".corrupt.10"), QByteArray("old 10"));
    }

    // A pipe is kept aside as anything else, and never opened to be compared (which would wait
    // for a writer forever); a folder standing at a copy's name is left alone with what it holds.
    void pipesAndFoldersAreNeverOpened()
    {
        QVERIFY(test::writeFileBytes(path() + ".corrupt", "first{"));
        QVERIFY(test::writeFileBytes(path() + ".corrupt.1/inside", "kept"));
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        QCOMPARE(keepDamagedFileAside(path()), path() + ".corrupt.2");
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        QCOMPARE(keepDamagedFileAside(path()), path() + ".corrupt.3");
        QCOMPARE(test::keptCopies(path()), (QStringList{"suite.json.corrupt", "suite.json.corrupt.1", "suite.json.corrupt.3"}));
        QVERIFY(test::writeFileBytes(path(), "first{"));
        QCOMPARE(keepDamagedFileAside(path()), path() + ".corrupt");
        QCOMPARE(test::fileBytes(path() + ".corrupt.1/inside"), QByteArray("kept"));
    }
};

QTEST_GUILESS_MAIN(TestDamagedFile)
#include "tst_DamagedFile.moc"
