// Every developer tool and benchmark as built, run the way a developer first meets it: --help
// says what it takes and does nothing else, and an option it does not know, or a word more than
// it takes, is refused by name instead of being taken for a folder, a face or a file.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What one finished program left behind. An exit code of -1 stands for a run that did not end by
// itself, be it a timeout, a crash or a program that could not be started.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program in `folder` to its end.
Run run(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess p;
    // Relative paths a tool writes to end up in the test's own empty folder, where the tests can
    // see them.
    p.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets tools that use Qt's GUI run without a screen; DISPLAY is removed as well, so none of
    // them can reach the developer's X session.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    Run r;
    // A tool that hangs, for instance by opening a window instead of printing its help, is killed
    // after a minute. The second wait lets the process end before p is destroyed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(3000);
        return r;
    }
    // The exit code means something only after a normal end, so a crash is turned into -1 and
    // cannot pass for a refusal.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

// Most tests here run once for each program in the list, with addProgramRows() making the rows.
// Every run gets a new temporary folder, which must still be empty afterwards.
class tst_ToolCommandLines : public QObject {
    Q_OBJECT

    static QStringList programs()
    {
        // The list is fixed when the test is built, as paths joined by a bar: "x/a|x/b|" gives two
        // programs, the empty part at the end being dropped.
        return QString::fromUtf8(HORVEX_TOOL_PROGRAMS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }
    static void addProgramRows()
    {
        QTest::addColumn<QString>("program");
        for (const QString& program : programs())
            QTest::newRow(qPrintable(QFileInfo(program).fileName())) << program;
    }

private slots:
    // Guards the tests below, which would have little or nothing to run if the list came out
    // short.
    void everyToolIsTried() { QVERIFY(programs().size() >= 15); }

    void helpSaysWhatItTakesAndDoesNothingElse_data() { addProgramRows(); }
    void helpSaysWhatItTakesAndDoesNothingElse()
    {
        QFETCH(QString, program);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString& help : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Run r = run(program, {help}, folder.path());
            QCOMPARE(r.exitCode, 0);
            // Help belongs on standard output. The error text is only added to the message shown
            // on failure.
            QVERIFY2(r.out.contains(QStringLiteral("Usage:")), qPrintable(r.out + r.err));
            // Nothing written: no pictures, no folder called "--help".
            QVERIFY2(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     qPrintable(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
        }
    }

    void anUnknownOptionIsRefusedByName_data() { addProgramRows(); }
    void anUnknownOptionIsRefusedByName()
    {
        QFETCH(QString, program);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Run r = run(program, {QStringLiteral("--no-such-option")}, folder.path());
        // Greater than 0, not merely different from it, because run() reports crashes and timeouts
        // as -1.
        QVERIFY2(r.exitCode > 0, qPrintable(QString::number(r.exitCode) + r.out + r.err));
        QVERIFY2(r.err.contains(QStringLiteral("no-such-option")), qPrintable(r.err));
        QVERIFY(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    // The programs that take no word, or one, refuse what is left over; those that take a
    // name refuse one they do not know.
    void leftoverWordsAreRefused_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        // Gives an empty string for a tool that is not in the list, which the test refuses before
        // it tries to run anything.
        const auto find = [](const QString& name) {
            for (const QString& p : programs())
                if (QFileInfo(p).fileName() == name)
                    return p;
            return QString();
        };
        QTest::newRow("make-sortie-art, no folder") << find(QStringLiteral("make-sortie-art")) << QStringList()
                                                    << QStringLiteral("missing argument");
        // The first word is accepted as the folder, so the message has to name the second one.
        QTest::newRow("make-sortie-art, two folders")
            << find(QStringLiteral("make-sortie-art")) << QStringList{QStringLiteral("a"), QStringLiteral("b")}
            << QStringLiteral("“b”");
        QTest::newRow("app-start, no such face") << find(QStringLiteral("app-start"))
                                                 << QStringList{QStringLiteral("no-such-face")}
                                                 << QStringLiteral("no-such-face");
        QTest::newRow("astro, a word") << find(QStringLiteral("astro")) << QStringList{QStringLiteral("extra")}
                                       << QStringLiteral("“extra”");
        QTest::newRow("widget-timeline, a word") << find(QStringLiteral("widget-timeline"))
                                                 << QStringList{QStringLiteral("extra")} << QStringLiteral("“extra”");
        QTest::newRow("render-page, two routes")
            << find(QStringLiteral("render-page")) << QStringList{QStringLiteral("widgets"), QStringLiteral("clocks")}
            << QStringLiteral("“clocks”");
    }
    void leftoverWordsAreRefused()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        QVERIFY(!program.isEmpty());
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const Run r = run(program, arguments, folder.path());
        // Stricter than the unknown option's check: the code must be exactly 1.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // The refusal has to come before any work: with the words a and b, not even the folder a
        // may have been made.
        QVERIFY(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }
};

QTEST_GUILESS_MAIN(tst_ToolCommandLines)
#include "tst_ToolCommandLines.moc"
