#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace horvex {

// SIGTERM (a logout, a service manager), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal
// went away) would end the process on the spot, losing a change that still waits for a lock.
// This catches them and hands them to the event loop (the signal handler only writes the signal's
// number into a pipe), where `onSignal` ends the program the way a window close does, so the
// usual way out runs and writes what waits. One object at a time per process; the handlers are
// put back to the default when it goes.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // SIGXFSZ (a write past a file-size limit, `ulimit -f`) would end the program at the first
    // write past it, with the change lost. Every write of ours checks its result, so with the
    // signal ignored the write fails (EFBIG) and the change waits and is told, as on a full disk.
    // Called first thing in main: a program writes (a lock, the settings, the placements) long
    // before its event loop runs.
    static void ignoreFileSizeLimit();

    // The signals caught.
    static QList<int> handled();

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace horvex
