/*
 * Carries signals from a signal handler to the event loop through a non-blocking pipe that the
 * whole process shares. The constructor makes the pipe and its notifier before it installs the
 * handlers, so that a handler has somewhere to write from the start. readSignals() then empties
 * the pipe and runs the callback once for each byte, and the destructor takes the handlers away
 * before it closes the pipe.
 */
#include "Platform/Desktop/TerminationSignals.h"
#include "Platform/Desktop/DesktopLog.h"

#include <QList>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace horvex {

namespace {

// A read end of -1 also means that no object holds the pipe.
int signalPipe[2] = {-1, -1};

extern "C" void writeSignal(int signal)
{
    // write() may change errno, which the interrupted code may be about to check.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing else is safe here; a full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void TerminationSignals::ignoreFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }

QList<int> TerminationSignals::handled() { return {SIGTERM, SIGINT, SIGHUP}; }

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(desktopLog, "termination signals cannot be caught; they end the program at once");
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { readSignals(); });
    struct sigaction action {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : handled()) {
        // A signal the starter chose to ignore (nohup) stays ignored.
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    // Without a notifier the constructor gave up, and the pipe may belong to another object.
    if (!m_notifier)
        return;
    for (int signal : handled()) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == writeSignal)
            ::signal(signal, SIG_DFL);
    }
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::readSignals()
{
    unsigned char bytes[16];
    for (;;) {
        const ssize_t n = ::read(signalPipe[0], bytes, sizeof bytes);
        // An empty pipe gives -1 at once instead of blocking, which ends the loop.
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            if (m_onSignal)
                m_onSignal(bytes[i]);
    }
}

} // namespace horvex
