/*
 * Hands a widget kind to the running host by an asynchronous bus call, or launches the host
 * program with that kind when the bus or the service name is absent. The outcome reaches `done`
 * before addToDesktop returns when the host is launched directly, and later from the event loop
 * when the bus was asked.
 */
#include "Platform/Desktop/WidgetGallery.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace horvex::WidgetGallery {

namespace {
constexpr int callTimeoutMs = 5000;

void startHost(const QString& kind, const std::function<void(Result)>& done)
{
    // Detached, the host outlives this program; true says that the process was launched, not that
    // it placed the widget.
    const bool started = QProcess::startDetached(hostProgram(), {QStringLiteral("--add"), kind});
    done(started ? Result::hostStarted : Result::failed);
}
} // namespace

QString hostProgram()
{
    const QString configured = QProcessEnvironment::systemEnvironment().value(QStringLiteral("RARIRAD_ERUD_WIDGETS"));
    if (!configured.isEmpty())
        return configured;
    const QString dir = QCoreApplication::applicationDirPath();
    // The first executable candidate wins, with `..` and links resolved.
    for (const QString& candidate :
         {dir + QStringLiteral("/horvex-widgets"), dir + QStringLiteral("/../HorvexWidgets/horvex-widgets")})
        if (QFileInfo(candidate).isExecutable())
            return QFileInfo(candidate).canonicalFilePath();
    return QStringLiteral("horvex-widgets");
}

void addToDesktop(const QString& kind, std::function<void(Result)> done)
{
    // Calling an empty std::function throws, so a missing `done` becomes one that does nothing.
    if (!done)
        done = [](Result) {};
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(serviceName())) {
        startHost(kind, done);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName(), objectPath(), interfaceName(),
                                                       QStringLiteral("AddWidget"));
    call << kind;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [kind, done](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<bool> reply = *w;
        // A timeout or a reply that is not a bool is invalid too, and ends as failed without a
        // launch: the host may still have placed the widget.
        if (reply.isValid()) {
            done(reply.value() ? Result::added : Result::failed);
            return;
        }
        // The host went away between the look and the call: start one.
        if (reply.error().type() == QDBusError::ServiceUnknown)
            startHost(kind, done);
        else
            done(Result::failed);
    });
}

Adder systemAdder() { return [](const QString& kind, std::function<void(Result)> done) { addToDesktop(kind, std::move(done)); }; }

} // namespace horvex::WidgetGallery
