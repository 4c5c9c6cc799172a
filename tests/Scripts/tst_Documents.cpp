// The project's documents say what is true for whoever reads them: they name no path of the
// machine they were written on, and every environment variable the programs read is in the
// developers' table.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

const QString sourceDir = QStringLiteral(HORVEX_SOURCE_DIR);

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every file under the project's folders that matches `nameFilters`, outside build
// folders and the repository's own.
QStringList projectFiles(const QStringList& folders, const QStringList& nameFilters)
{
    QStringList files;
    for (const QString& folder : folders) {
        const QString root = QDir(sourceDir).filePath(folder);
        if (QFileInfo(root).isFile()) {
            files.append(root);
            continue;
        }
        QDirIterator it(root, nameFilters, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(sourceDir).relativeFilePath(path);
            if (relative.startsWith(QLatin1String("build")) || relative.startsWith(QLatin1String(".git")))
                continue;
            files.append(path);
        }
    }
    return files;
}

// The absolute paths a text names: a slash at the start of a word, then a name.
QStringList absolutePaths(const QString& text)
{
    static const QRegularExpression path(QStringLiteral("(?:^|[\\s`'\"(\\[=])(/[A-Za-z][\\w.+-]*(?:/[\\w.+*<>-]+)*)"),
                                         QRegularExpression::MultilineOption);
    QStringList found;
    for (auto it = path.globalMatch(text); it.hasNext();)
        found.append(it.next().captured(1));
    return found;
}

// A path every reader's system has: the kernel's and the system's own folders.
bool isSystemPath(const QString& path)
{
    for (const char* root : {"/sys", "/proc", "/dev", "/usr", "/etc", "/tmp", "/run"})
        if (path == QLatin1String(root) || path.startsWith(QLatin1String(root) + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace

class tst_Documents : public QObject {
    Q_OBJECT

private slots:
    void pathFinderFindsWhatItShould_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("outside");
        QTest::newRow("a build machine's tool") << "drawn by `/srv/build-tools/draw look`" << true;
        QTest::newRow("a home folder") << "see /home/someone/notes.txt" << true;
        QTest::newRow("the kernel's thermal zones") << "read from `/sys/class/thermal`" << false;
        QTest::newRow("a project path") << "`tests/Layers/tst_IncludeLayers.cpp` keeps it so" << false;
        QTest::newRow("a config folder") << "`~/.config/rarirad-erud/`" << false;
        QTest::newRow("a ratio") << "1 227 time texts / 4 251 pictures" << false;
    }
    void pathFinderFindsWhatItShould()
    {
        QFETCH(QString, text);
        QFETCH(bool, outside);
        const QStringList paths = absolutePaths(text);
        QCOMPARE(std::any_of(paths.begin(), paths.end(), [](const QString& p) { return !isSystemPath(p); }), outside);
    }

    // A document names only what the project holds and what every system has: no folder (or tool
    // by its path) of the machine where it was written.
    void documentsNameNothingOfTheMachineTheyWereWrittenOn()
    {
        const QStringList documents = projectFiles({QStringLiteral(".")}, {QStringLiteral("*.md")});
        QVERIFY(documents.size() >= 4);
        QStringList problems;
        for (const QString& document : documents) {
            const QString text = readText(document);
            for (const QString& path : absolutePaths(text))
                if (!isSystemPath(path))
                    problems.append(QDir(sourceDir).relativeFilePath(document) + QStringLiteral(": ") + path);
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("\n"))));
    }

    // Every variable of ours the programs read (the environment variables and the test launch
    // switches) is in docs/testing.md.
    void everyVariableTheProgramsReadIsDocumented()
    {
        const QStringList sources = projectFiles(
            {QStringLiteral("HorvexCore"), QStringLiteral("HorvexApp"), QStringLiteral("HorvexWidgets")},
            {QStringLiteral("*.cpp"), QStringLiteral("*.h")});
        QVERIFY(!sources.isEmpty());
        static const QRegularExpression variable(
            QStringLiteral("\"((?:RARIRAD_ERUD|UITEST)_[A-Z0-9_]+|MAC_STORE_ASSETS_MODE)\""));
        QSet<QString> read;
        for (const QString& source : sources)
            for (auto it = variable.globalMatch(readText(source)); it.hasNext();)
                read.insert(it.next().captured(1));
        QVERIFY(read.contains(QStringLiteral("RARIRAD_ERUD_CLOUD_DIR")));
        const QString documented = readText(QDir(sourceDir).filePath(QStringLiteral("docs/testing.md")));
        QStringList missing;
        for (const QString& name : read)
            if (!documented.contains(QLatin1Char('`') + name + QLatin1Char('`')))
                missing.append(name);
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not in docs/testing.md: ") + missing.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(tst_Documents)
#include "tst_Documents.moc"
