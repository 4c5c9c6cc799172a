// A second process for the display sync tests: one sync controller on its own
// local store ($XDG_CONFIG_HOME) and the synced folder of RARIRAD_ERUD_CLOUD_DIR,
// driven by lines on standard input, reporting on standard output.
//
//   clock real | clock <seconds since 2001>   the clock that stamps saves
//   start                      makes the controller  -> "state <status> <preset> <stamp>"
//   save <preset>              saves                 -> "saved <status> <preset> <stamp>"
//   raw <base64>               writes bytes under the key as another program would -> "wrote"
//   show                                             -> "state ..."
//   hammer                     saves again and again, each time with a large
//                              second key in the folder, until killed -> "hammering"
//   quit
// Unprompted: "adopted <status> <preset> <stamp>" when a change is accepted, then
// "event <status> <preset> <stamp>" after each change the folder announces.

#include "Display/DisplayConfigurationSync.h"
#include "Platform/Storage/CloudKeyValueStore.h"
#include "Platform/Storage/DefaultsStore.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace horvex;

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

QString describe(const char* what, DisplaySyncStatus status, const DisplayConfiguration& c)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(QLatin1String(what))
        .arg(int(status))
        .arg(c.presetID)
        .arg(c.modifiedAt.secondsSinceReferenceDate, 0, 'f', 3);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::optional<Date> fixedClock;
    std::shared_ptr<CloudKeyValueStore> cloud(CloudKeyValueStore::fromEnvironment());
    std::unique_ptr<DisplayConfigurationSyncController> controller;
    const DefaultsStore local = *DefaultsStore::suite(QStringLiteral("group.com.tarnwick.horvex"));

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buffer, n);
        int newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(pending.left(newline)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            pending.remove(0, newline + 1);
            if (words.isEmpty())
                continue;
            const QString command = words.first();
            if (command == QLatin1String("clock")) {
                fixedClock = words.value(1) == QLatin1String("real") ? std::nullopt
                                                                     : std::optional<Date>(Date(words.value(1).toDouble()));
                say(QStringLiteral("clock"));
            } else if (command == QLatin1String("start")) {
                controller = std::make_unique<DisplayConfigurationSyncController>(
                    local, cloud, [&fixedClock] { return fixedClock.value_or(Date::now()); });
                controller->onExternalChange = [&controller](const DisplayConfiguration& c) {
                    say(describe("adopted", controller->status(), c));
                };
                if (cloud)
                    QObject::connect(cloud.get(), &CloudKeyValueStore::didChangeExternally, &app, [&controller] {
                        say(describe("event", controller->status(), controller->configuration()));
                    });
                say(describe("state", controller->status(), controller->configuration()));
            } else if (command == QLatin1String("save") && controller) {
                DisplayConfiguration c = controller->configuration();
                c.presetID = words.value(1);
                c.tiles = DashboardPresetCatalog::resolved(c.presetID).tileContents;
                const DisplaySyncStatus status = controller->save(c);
                say(describe("saved", status, controller->configuration()));
            } else if (command == QLatin1String("raw") && cloud) {
                cloud->setData(QByteArray::fromBase64(words.value(1).toLatin1()), DisplayConfigurationSyncController::storageKey());
                say(QStringLiteral("wrote"));
            } else if (command == QLatin1String("show") && controller) {
                say(describe("state", controller->status(), controller->configuration()));
            } else if (command == QLatin1String("hammer") && controller && cloud) {
                say(QStringLiteral("hammering"));
                const QByteArray filler(3 * 1024 * 1024 / 2, 'x');
                const QStringList presets{QStringLiteral("coast"), QStringLiteral("world"), QStringLiteral("daylight")};
                for (int i = 0;; ++i) {
                    cloud->setData(filler + QByteArray::number(i), QStringLiteral("filler"));
                    DisplayConfiguration c = controller->configuration();
                    c.presetID = presets[i % presets.size()];
                    c.tiles = DashboardPresetCatalog::resolved(c.presetID).tileContents;
                    controller->save(c);
                }
            } else if (command == QLatin1String("quit")) {
                app.quit();
            } else {
                say(QStringLiteral("unknown %1").arg(command));
            }
        }
    });
    return app.exec();
}
