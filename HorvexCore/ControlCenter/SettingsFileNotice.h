#pragma once

#include "Model/HorvexSettings.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>


class QLabel;

namespace horvex {

// Lines at the top of the window about the settings file, each dismissable:
// - at start, and at once while the window shows, when a write replaced a damaged settings file
//   (where it went; told until the user dismisses it, in this window or a later one);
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
    // The line for a damaged file a write replaced (by what the writer held, or afresh).
    static QString replacedMessage(const DefaultsStore::ReplacedFile& replaced,
                                   const QString& subject = QStringLiteral("Your settings"));
    // The line for a settings record of which something did not read.
    static QString unreadMessage(const UnreadSettings& unread);
    // The line for changes that wait; empty when nothing waits.
    static QString waitingMessage(const QList<DefaultsStore::WaitingChange>& waiting);
    // The line for changes refused for good (they would make the file too large to read back);
    // empty when none was.
    static QString refusedMessage(const QList<DefaultsStore::WaitingChange>& refused);
    // Each change named once, grouped by why it waits: "your settings — the disk is full".
    static QString described(const QList<DefaultsStore::WaitingChange>& changes);
    // What the change stored under `key` is, in the user's words ("your settings").
    static QString changeName(const QString& key);

    // Another program holding the lock is ordinary and brief: only a wait longer than this is told.
    static constexpr int busyGraceMs = 3000;

private:
    void showFileLine();
    void showWaiting();
    void fitToLines();

    QList<QPair<DefaultsStore, QString>> m_stores; // each store the window reads, and what it holds
    QStringList m_startLines;                      // what was found as the window opened
    QWidget* m_fileLine = nullptr;
    QLabel* m_fileText = nullptr;
    QWidget* m_saveLine = nullptr;
    QLabel* m_saveText = nullptr;
    QString m_toldWaiting; // what the save line last said, so the same is not said again
    QElapsedTimer m_waitingSince;
    QTimer m_grace;
};

} // namespace horvex
