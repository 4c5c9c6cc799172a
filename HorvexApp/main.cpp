// horvex-app: the Rarirad Erud application. One process per user: a later start hands
// its deep link to the running one and exits.

#include "ControlCenter/ControlCenterHub.h"
#include "ControlCenter/LaunchSwitches.h"
#include "ControlCenter/RootView.h"
#include "Data/ScreenDataStore.h"
#include "Display/DisplayConfigurationSync.h"
#include "Display/PassiveDisplayHostView.h"
#include "Display/QuellorModeConfiguration.h"
#include "LaunchSwitchActions.h"
#include "QuellorModeController.h"
#include "QuellorModeMenu.h"
#include "QuellorModeSystem.h"
#include "Model/RariradErudDeepLink.h"
#include "Platform/NotificationCenter.h"
#include "SingleInstance.h"
#include "TestProbe.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QProcessEnvironment>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>

using namespace horvex;

namespace {

// The first argument that looks like one of our links; anything else on the command line
// (Qt's own options, launcher leftovers) is not a URL to open.
QString urlArgument(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i).startsWith(QLatin1String("rariraderud:"), Qt::CaseInsensitive))
            return arguments.at(i);
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rarirad Erud"));
    QApplication::setDesktopFileName(QStringLiteral("rarirad-erud"));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));

    const QString url = urlArgument(QApplication::arguments());
    if (SingleInstance::sendToRunningInstance(url, 1000))
        return 0;

    SingleInstance instance;
    if (!instance.listen()) {
        if (instance.errorString().isEmpty()) {
            // Another start won the race between our probe and our listen: hand over to it.
            SingleInstance::sendToRunningInstance(url, 1500);
            return 0;
        }
        // Neither reached nor listening: a start that vanished without a word would leave
        // the user clicking again and again.
        const QString text = QStringLiteral("Rarirad Erud cannot start: %1.").arg(instance.errorString());
        std::fprintf(stderr, "horvex-app: %s\n", qPrintable(text));
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Rarirad Erud"), text, QMessageBox::Close);
        box.setObjectName(QStringLiteral("single-instance-error"));
        box.exec();
        return 1;
    }

    const LaunchSwitches& switches = LaunchSwitches::current();
    applyLaunchSwitches(switches);

    AppTheme::apply();
    QWidget window;
    window.setObjectName(QStringLiteral("main-window"));
    window.setWindowTitle(QStringLiteral("Rarirad Erud"));
    window.setMinimumSize(480, 420);
    window.resize(1100, 760);
    auto* root = new RootView(switches, &window);
    auto* layout = new QStackedLayout(&window);
    layout->addWidget(root);

    // The one Quellor Mode controller of the process, with the data its windows show.
    auto* quellorData = ScreenDataStore::sharedSettingsStore(1800, &window);
    auto* quellor = new QuellorModeController(makeSystemQuellorModePlatform(quellorData), &window);
    auto* menuBar = new QMenuBar(&window);
    menuBar->setObjectName(QStringLiteral("menu-bar"));
    menuBar->addMenu(new QuellorModeMenu(quellor, menuBar));
    root->setQuellorModeStarter([quellor](const SaverPresentation& p) { quellor->start(p, true); });
    layout->setMenuBar(menuBar);

    QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, &window,
                     [&window](const QString& name) {
                         // A window already in full screen stays as it is.
                         if (name == QuellorModeNotifications::fullScreenRequested() && !window.isFullScreen())
                             window.showFullScreen();
                     });
    QObject::connect(&instance, &SingleInstance::messageReceived, &window, [&window, root](const QString& message) {
        if (!message.isEmpty())
            root->openURL(QUrl(message));
        window.raise();
        window.activateWindow();
    });

    if (switches.enabled) {
        const QString probe = QProcessEnvironment::systemEnvironment().value(QStringLiteral("UITEST_PROBE"));
        if (!probe.isEmpty())
            (new TestProbe(probe, root, &window))->setQuellorModeController(quellor);
    }

    // `--display`: this computer is a passive display (a television or a spare screen): the
    // presentation of the synced display configuration, full screen, until Escape or Back.
    if (QApplication::arguments().contains(QStringLiteral("--display"))) {
        const auto sync = DisplayConfigurationSyncController::forThisComputer();
        const DisplayConfiguration configuration = sync->configuration();
        QPointer<PassiveDisplayHostView> host;
        host = new PassiveDisplayHostView(resolvedPresentation(configuration), root->settings(), quellorData->data(),
                                          configuration, QuellorHomeSurface::display, true,
                                          [&window, layout, root, menuBar, &host] {
                                              if (!host)
                                                  return;
                                              layout->setCurrentWidget(root);
                                              host->hide();
                                              host->deleteLater();
                                              menuBar->show();
                                              window.showNormal();
                                          },
                                          &window);
        QObject::connect(quellorData, &ScreenDataStore::dataChanged, host, &PassiveDisplayHostView::setScreenData);
        layout->addWidget(host);
        layout->setCurrentWidget(host);
        menuBar->hide();
        quellorData->start();
        window.showFullScreen();
        // Without a window manager nobody sizes a full-screen window: cover the screen ourselves.
        if (window.screen() && window.geometry() != window.screen()->geometry())
            window.setGeometry(window.screen()->geometry());
        host->setFocus(Qt::OtherFocusReason);
        return app.exec();
    }

    window.show();
    if (!url.isEmpty())
        QTimer::singleShot(0, root, [root, url] { root->openURL(QUrl(url)); });
    return app.exec();
}
