// scripts/install-desktop run for a user with fresh folders: the entries it writes are read
// back the way launchers read them, and the command they name is run.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The value of a key in the [Desktop Entry] group, with the string escapes undone.
QString entryValue(const QString& path, const QString& key)
{
    // Scans the lines from the top and returns the value of the first one that begins with the
    // key. A file that cannot be opened, a missing key and an empty value all come back empty, so
    // a caller that expects an empty value has to prove by another key that the entry exists.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // The equals sign is part of the match, so a translated key such as Name[de] is not taken
        // for Name.
        if (!line.startsWith(key + QLatin1Char('=')))
            continue;
        const QString raw = line.mid(key.size() + 1);
        QString out;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            // A backslash at the very end of the line has nothing to escape and is kept as it
            // stands.
            if (raw.at(i) != QLatin1Char('\\') || i + 1 == raw.size()) {
                out += raw.at(i);
                continue;
            }
            // Steps over the escaped character, so the second backslash of a pair cannot start
            // another escape. This is the outer of two layers: four backslashes in the file become
            // two here, and execArguments makes them one inside quotes.
            const QChar next = raw.at(++i);
            out += next == QLatin1Char('s')   ? QStringLiteral(" ")
                   : next == QLatin1Char('n') ? QStringLiteral("\n")
                   : next == QLatin1Char('t') ? QStringLiteral("\t")
                   : next == QLatin1Char('r') ? QStringLiteral("\r")
                                              : QString(next);
        }
        return out;
    }
    return {};
}

// Splits an Exec value into arguments as the desktop-entry format defines it (quoted
// arguments with \" \` \$ \\ escapes; %% for a percent sign; %u and %U take the link).
// Returns nothing for a line the format does not allow.
std::optional<QStringList> execArguments(const QString& exec, const QString& url)
{
    // Characters that make the line invalid when they stand outside quotes. The space, the double
    // quote and the percent sign have branches of their own, so the percent sign is not listed and
    // the first two never reach this test.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QStringList args;
    QString current;
    // Kept apart from the text in current, because an argument may be empty: a pair of quotes with
    // nothing between them still counts as one.
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char(' ')) {
            // Several spaces in a row add no empty arguments, since only the first of them closes
            // one.
            if (inArgument)
                args << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            if (inArgument)
                return std::nullopt; // a quote may only open an argument
            // Starts behind the opening quote and stops with i on the closing one, or at the end
            // of the line when there is none.
            for (++i; i < exec.size() && exec.at(i) != QLatin1Char('"'); ++i) {
                if (exec.at(i) == QLatin1Char('\\')) {
                    // The step forward comes first, so a backslash that ends the line is refused
                    // before at() could read past the end.
                    if (++i == exec.size() || !QStringLiteral("\"`$\\").contains(exec.at(i)))
                        return std::nullopt;
                } else if (exec.at(i) == QLatin1Char('%')) {
                    // No field code inside quotes; only the escaped percent sign.
                    if (++i == exec.size() || exec.at(i) != QLatin1Char('%'))
                        return std::nullopt;
                }
                // By now i stands on the character to keep: a plain one, the one behind a
                // backslash, or the second of two percent signs.
                current += exec.at(i);
            }
            if (i == exec.size())
                return std::nullopt;
            inArgument = true;
            // A closing quote must end the argument, so "a"b is refused just as a"b" is above. The
            // space itself is left for the next round, which stores the argument.
            if (i + 1 < exec.size() && exec.at(i + 1) != QLatin1Char(' '))
                return std::nullopt;
        } else if (c == QLatin1Char('%')) {
            if (i + 1 == exec.size())
                return std::nullopt;
            // Outside quotes 50%% becomes 50%, while a code other than the link's two, such as %f,
            // makes the line invalid for this test.
            const QChar code = exec.at(++i);
            if (code == QLatin1Char('%'))
                current += QLatin1Char('%');
            else if (code == QLatin1Char('u') || code == QLatin1Char('U'))
                current += url;
            else
                return std::nullopt;
            // Set even when the link is empty, so a %u standing alone still yields an argument
            // that a count will show.
            inArgument = true;
        } else {
            if (reserved.contains(c))
                return std::nullopt; // unquoted reserved character
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no space behind it and is stored here. An empty line ends as an empty
    // list, which is not the same as a refused line.
    if (inArgument)
        args << current;
    return args;
}

// A stand-in program that writes its arguments, one a line, beside itself.
void writeRecorder(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Links are resolved first, so the .args file lands beside the real program even when it was
    // started through a link. The tests rely on this when they look for it under the build path.
    f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(readlink -f \"$0\").args\"\n");
    f.close();
    // Adds to the permissions the file already has; without an execute bit the script could not be
    // started.
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser));
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

// Each test builds a temporary home, puts recorders where built programs would be and calls
// install(). The entries are then read with entryValue(), split with execArguments() and compared
// with, or run against, the recorder they should reach.
class tst_InstallDesktop : public QObject {
    Q_OBJECT

    struct Run {
        // Stays -1 when the script could not be started or did not end in time, so such a run
        // never looks like a success.
        int exitCode = -1;
        QString output;
    };
    Run install(const QTemporaryDir& home, const QString& buildDir, const QString& dataName = QStringLiteral("data"))
    {
        QProcess p;
        // Starts empty instead of copying the caller's environment, so the script sees just the
        // variables set below and a developer's own folders cannot leak in.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path() + QStringLiteral("/home"));
        // A PATH without the programs, so the built ones are registered.
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QLatin1Char('/') + dataName);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("BUILD_DIR"), buildDir);
        p.setProcessEnvironment(env);
        // Puts error messages into the same text as normal output, so the tests can look for
        // either in one place.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral(HORVEX_SOURCE_DIR "/scripts/install-desktop")});
        if (!p.waitForFinished(30000))
            return {};
        return {p.exitCode(), QString::fromUtf8(p.readAll())};
    }

private slots:
    void execLineRunsTheProgramWithTheLink_data()
    {
        QTest::addColumn<QString>("buildName");
        QTest::addColumn<QString>("dataName");
        // Whether the line is plain words, as openers that split on spaces need.
        QTest::addColumn<bool>("plain");
        QTest::newRow("plain path") << "build" << "data" << true;
        QTest::newRow("space") << "my build" << "data" << true;
        // The path holds characters that need quoting, yet the line is expected to be plain. That
        // works only if the entry names the program by another path, which the comparison of
        // canonical paths follows back to the build.
        QTest::newRow("reserved characters") << "b$uild \"x\" `y` 50% \\z" << "data" << true;
        // Even the data folder is not plain: the one case left to quoting.
        QTest::newRow("quoted as a last resort") << "b$uild \"x\" `y` 50% \\z" << "my data" << false;
    }

    void execLineRunsTheProgramWithTheLink()
    {
        QFETCH(QString, buildName);
        QFETCH(QString, dataName);
        QFETCH(bool, plain);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString build = home.path() + QLatin1Char('/') + buildName;
        const QString app = build + QStringLiteral("/HorvexApp/horvex-app");
        // Only the app is put in place. The missing widget host has to be reported in the output
        // while the script still ends with 0, as one program is enough to register.
        writeRecorder(app);
        const Run run = install(home, build, dataName);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains(QStringLiteral("registered Rarirad Erud")), qPrintable(run.output));
        QVERIFY2(run.output.contains(QStringLiteral("not registered: the widget host")), qPrintable(run.output));

        const QString entry = home.path() + QLatin1Char('/') + dataName + QStringLiteral("/applications/rarirad-erud.desktop");
        const QString exec = entryValue(entry, QStringLiteral("Exec"));
        const QString url = QStringLiteral("rariraderud://face/binary?source=widgetJourney");
        const auto args = execArguments(exec, url);
        QVERIFY2(args, qPrintable(QStringLiteral("not a valid Exec line: ") + exec));
        // The program and the link, nothing else. A path split at its space would give a third
        // argument.
        QCOMPARE(args->size(), 2);
        QCOMPARE(args->at(1), url);
        // Openers that take the first word of the line as it stands find the same program.
        if (plain)
            QCOMPARE(exec.section(QLatin1Char(' '), 0, 0), args->at(0));
        else
            QVERIFY(exec.startsWith(QLatin1Char('"')));
        // Resolves links on both sides, since the entry may reach the program by a different path
        // than the build's.
        QCOMPARE(QFileInfo(args->at(0)).canonicalFilePath(), QFileInfo(app).canonicalFilePath());

        QProcess launched;
        launched.start(args->at(0), args->mid(1));
        QVERIFY(launched.waitForFinished(5000));
        // The recorder ends every argument with a newline, so this exact text also shows that the
        // program got the link whole and alone.
        QCOMPARE(readAll(app + QStringLiteral(".args")), url + QLatin1Char('\n'));
        QCOMPARE(entryValue(entry, QStringLiteral("MimeType")), QStringLiteral("x-scheme-handler/rariraderud;"));
        QVERIFY(readAll(home.path() + QStringLiteral("/config/mimeapps.list"))
                    .contains(QStringLiteral("x-scheme-handler/rariraderud=rarirad-erud.desktop")));
    }

    void widgetHostIsListedAndStartsWithTheSession()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The space in the folder's name makes an unquoted build path in Exec fall apart into two
        // arguments.
        const QString build = home.path() + QStringLiteral("/the build");
        writeRecorder(build + QStringLiteral("/HorvexApp/horvex-app"));
        const QString host = build + QStringLiteral("/HorvexWidgets/horvex-widgets");
        writeRecorder(host);
        const Run run = install(home, build);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!run.output.contains(QStringLiteral("not registered")), qPrintable(run.output));
        for (const QString& path : {home.path() + QStringLiteral("/data/applications/rarirad-erud-widgets.desktop"),
                                    home.path() + QStringLiteral("/config/autostart/rarirad-erud-widgets.desktop")}) {
            QVERIFY2(run.output.contains(path), qPrintable(run.output));
            // Listed in the menu: nothing hides it.
            QVERIFY(entryValue(path, QStringLiteral("NoDisplay")).isEmpty());
            // Also proves that the entry exists, because the empty NoDisplay above would be found
            // in a missing file too.
            QCOMPARE(entryValue(path, QStringLiteral("Name")), QStringLiteral("Rarirad Erud Widgets"));
            const auto args = execArguments(entryValue(path, QStringLiteral("Exec")), QString());
            QVERIFY(args);
            // The link passed above is empty, but a separate %u would still count as a second
            // argument, so the host's line has to name the program alone.
            QCOMPARE(args->size(), 1);
            QCOMPARE(QFileInfo(args->at(0)).canonicalFilePath(), QFileInfo(host).canonicalFilePath());
        }
    }

    void nothingBuiltRegistersNothing()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // This folder is never created, so there is no program to find.
        const Run run = install(home, home.path() + QStringLiteral("/empty"));
        QVERIFY(run.exitCode != 0);
        // A script that timed out would pass the exit code check with -1, but its empty output
        // fails here.
        QVERIFY2(run.output.contains(QStringLiteral("nothing registered")), qPrintable(run.output));
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/data/applications/rarirad-erud.desktop")));
    }
};

QTEST_GUILESS_MAIN(tst_InstallDesktop)
#include "tst_InstallDesktop.moc"
