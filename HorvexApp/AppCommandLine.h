#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace horvex {

// horvex-app's command line: an optional rariraderud:// link, --display, --help and --version.
// It is read before the application exists, so that printing help or an error needs no
// display, and so that Qt never takes what follows --display for the name of an X display.
// Anything else is refused by name; so is a link that opens no clock face.
class AppCommandLine {
public:
    // `badLink`: the arguments are fine but the link opens nothing (errorText() says why).
    enum class Outcome { run, help, version, error, badLink };

    AppCommandLine();
    Outcome parse(const QStringList& arguments);

    bool display() const { return m_display; }
    // The link given, if any.
    const QString& link() const { return m_link; }
    // Why a link opens no clock face, in a sentence; empty when it opens one.
    static QString linkProblem(const QString& link);
    // What --help, --version or an error print; help needs the application object to exist.
    // The options, then every face a link can open: its id and the name the Clocks page shows.
    QString helpText() const;
    static QString versionText();
    QString errorText() const;

    // The arguments of main(), as text.
    static QStringList arguments(int argc, char** argv);
    // Takes --display out of argv (the next argument stays for us); argc shrinks.
    static void removeOwnOptions(int& argc, char** argv);

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_displayOption;
    QString m_error;
    bool m_display = false;
    QString m_link;
};

// The program's names and version, as the desktop and --version show them.
void applyApplicationIdentity();

} // namespace horvex
