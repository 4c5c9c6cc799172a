/*
 * Checks how the resource bundle is found and how files in it are looked up. The first two tests
 * use the bundle compiled into the program through the Qt resource system. The last one builds
 * candidate directories on disk and hands them to locate(), which goes through them in order and
 * answers with the first that holds a directory of the bundle's name.
 */
#include "Model/ResourceBundle.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace horvex;

class TestResourceBundle : public QObject {
    Q_OBJECT
private slots:
    void theCompiledInBundleIsFound()
    {
        const QStringList candidates = ResourceBundle::candidateDirectories();
        QVERIFY(!candidates.isEmpty());
        // A leading colon marks a Qt resource path, so the compiled-in bundle comes before any
        // candidate on disk.
        QVERIFY(candidates.first().startsWith(QLatin1Char(':')));
        const QDir& bundle = ResourceBundle::module();
        QCOMPARE(bundle.path(), QStringLiteral(":/HorvexCore_HorvexCore.bundle"));
        QVERIFY(bundle.exists());
        // The same directory on every request.
        QCOMPARE(&ResourceBundle::module(), &bundle);
    }

    void resourcesAreLookedUpByNameAndExtension()
    {
        const auto readme = ResourceBundle::path("README", {});
        QVERIFY(readme);
        QFile file(*readme);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("QuellorHome"));
        QVERIFY(!ResourceBundle::path("no-such-document", "json", "QuellorHome"));
        // README was found above with an empty extension; a lookup that asks for json must not
        // settle for it.
        QVERIFY(!ResourceBundle::path("README", "json"));
    }

    void theFirstCandidateHoldingTheBundleWins()
    {
        QTemporaryDir first, second, empty;
        QVERIFY(QDir(second.path()).mkdir("HorvexCore_HorvexCore.bundle"));
        QVERIFY(QDir(first.path()).mkdir("HorvexCore_HorvexCore.bundle"));
        // Both hold a bundle: the earlier candidate is used.
        auto found = ResourceBundle::locate({first.path(), second.path()});
        QVERIFY(found);
        QCOMPARE(found->path(), QDir(first.path()).filePath("HorvexCore_HorvexCore.bundle"));
        // A directory without the bundle is passed over.
        found = ResourceBundle::locate({empty.path(), second.path()});
        QVERIFY(found);
        QCOMPARE(found->path(), QDir(second.path()).filePath("HorvexCore_HorvexCore.bundle"));
        // A file of that name is not a bundle.
        QFile fake(QDir(empty.path()).filePath("HorvexCore_HorvexCore.bundle"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.close();
        QVERIFY(!ResourceBundle::locate({empty.path()}));
        QVERIFY(!ResourceBundle::locate({}));
    }
};

QTEST_GUILESS_MAIN(TestResourceBundle)
#include "tst_ResourceBundle.moc"
