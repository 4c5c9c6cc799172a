#pragma once

#include <QObject>
#include <functional>
#include <optional>

namespace horvex {

// Seconds since the last user input anywhere in the login session. Asks, in this order, the
// desktop's org.gnome.Mutter.IdleMonitor and org.freedesktop.ScreenSaver services on the
// session bus, then the X server's screen-saver extension; when none answers the idle time is
// unknown. Never blocks: the answer comes on the GUI thread when the bus has replied.
class IdleMonitor : public QObject {
    Q_OBJECT
public:
    explicit IdleMonitor(QObject* parent = nullptr);

    void querySeconds(std::function<void(std::optional<double>)> answer);

    // The X server's own count, or nothing without X11 or its screen-saver extension.
    static std::optional<double> x11IdleSeconds();

private:
    enum class Source { mutter, screenSaver, x11 };
    void ask(Source source, std::function<void(std::optional<double>)> answer);
    static Source next(Source source);
    // Bus services that are there but cannot answer are not asked again; one that is not
    // running yet, or was only slow, is asked again next time.
    bool m_mutterAbsent = false;
    bool m_screenSaverAbsent = false;
};

} // namespace horvex
