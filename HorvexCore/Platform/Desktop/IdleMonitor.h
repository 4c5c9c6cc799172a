#pragma once

#include <QObject>
#include <functional>
#include <optional>

class QDBusServiceWatcher;

namespace horvex {

// Seconds since the last user input anywhere in the login session. Asks, in this order, the
// desktop's org.gnome.Mutter.IdleMonitor and org.freedesktop.ScreenSaver services on the
// session bus, then the X server's screen-saver extension; when none answers the idle time is
// unknown. Never blocks: the answer comes on the GUI thread when the bus has replied.
// Only services that own their name on the bus are asked: the bus says which at start and
// announces every change, so a desktop without them costs no bus traffic at all.
class IdleMonitor : public QObject {
    Q_OBJECT
public:
    explicit IdleMonitor(QObject* parent = nullptr);

    void querySeconds(std::function<void(std::optional<double>)> answer);

    // The X server's own count, or nothing without X11 or its screen-saver extension.
    static std::optional<double> x11IdleSeconds();

private:
    enum class Source { mutter, screenSaver, x11 };
    struct Service {
        // Until the bus has said, a service is taken to be there: asking costs one call.
        bool owned = true;
        // There but unable to answer (no such method, not supported): not asked again.
        bool cannotAnswer = false;
    };
    void ask(Source source, std::function<void(std::optional<double>)> answer);
    static Source next(Source source);
    Service& service(Source source) { return source == Source::mutter ? m_mutter : m_screenSaver; }
    void ownerChanged(const QString& name, bool owned);

    Service m_mutter;
    Service m_screenSaver;
    QDBusServiceWatcher* m_watcher = nullptr;
};

} // namespace horvex
