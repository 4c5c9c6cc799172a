#pragma once

#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace horvex {

// Lines at the top of the window about the settings file, each dismissable:
// - at start, when a settings file could not be used (the suite, or the standard defaults with
//   the synced-folder choice and service addresses): a damaged one was set aside (and where it
//   went is named), or one that cannot be read is left alone; and when members of the settings
//   record did not read (they start from their defaults; the record is kept beside the suite);
// - while a change is not saved yet: what waits and why, said once (a retry that fails the
//   same way says nothing new), gone once the change is written;
// - a change refused for good, as it would make the file larger than a read accepts: what it
//   was, until a later change of it is written.
// Hidden when there is nothing to say.
class SettingsFileNotice : public QWidget {
public:
    // Looks at the suite's file now, setting a damaged one aside.
    explicit SettingsFileNotice(const DefaultsStore& store, QWidget* parent = nullptr);

    // The line for what was found at `path`, which holds `subject` ("Your settings"); empty when
    // the file is fine.
    static QString message(const DefaultsStore::Inspection& inspection, const QString& path,
                           const QString& subject = QStringLiteral("Your settings"));
    // The line for a settings record of which something did not read.
    static QString unreadMessage(const UnreadSettings& unread);
    // The line for changes that wait; empty when nothing waits.
    static QString waitingMessage(const QList<DefaultsStore::WaitingChange>& waiting);
    // The line for changes refused for good (they would make the file too large to read back);
    // empty when none was.
    static QString refusedMessage(const QList<DefaultsStore::WaitingChange>& refused);
    // What the change stored under `key` is, in the user's words ("your settings").
    static QString changeName(const QString& key);

    // Another program holding the lock is ordinary and brief: only a wait longer than this is told.
    static constexpr int busyGraceMs = 3000;

private:
    void showWaiting();
    void fitToLines();

    QWidget* m_fileLine = nullptr;
    QWidget* m_saveLine = nullptr;
    QLabel* m_saveText = nullptr;
    QString m_toldWaiting; // what the save line last said, so the same is not said again
    QElapsedTimer m_waitingSince;
    QTimer m_grace;
};

// The last word in a window: when the program is asked to quit while one of its windows is still
// on screen (Quit from a menu), or the last of its windows is closed (its close button), changes
// that still wait are tried once more there, and what still cannot be written is said in that
// window before it closes. While only another program's lock holds them back, the window says at
// once that it is still saving and goes on while it tries again; the program quits as soon as they
// are written, or tells them as not saved after a few seconds. Nothing is shown while `quiet` says
// so (the program is ended by a signal: nobody is there to read it). `quitBegins` is called as
// soon as an end of the program is asked for, before anything waits. Installed on the application.
void tellUnsavedBeforeQuitting(std::function<bool()> quiet = {}, std::function<void()> quitBegins = {});

// The last try on the way out of a program, made from `main` once its event loop has ended,
// while everything the changes use still lives: writes what still waits and names on stderr
// every change that is lost all the same. Gives `status` back unchanged.
int finishWithoutSilentLoss(int status, const char* program);

} // namespace horvex
