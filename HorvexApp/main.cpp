// horvex-app: the Rarirad Erud application. One process per user: a later start hands
// its deep link, or --display, to the running one and exits.

#include "ControlCenter/AppLookAndFeel.h"
#include "ControlCenter/LaunchSwitches.h"
#include "ControlCenter/RootView.h"
#include "ControlCenter/SavingAtQuit.h"
#include "Data/ScreenDataStore.h"
#include "AppCommandLine.h"
#include "LaunchSwitchActions.h"
#include "MainWindowCommands.h"
#include "PassiveDisplayPresenter.h"
#include "QuellorModeController.h"
#include "QuellorModeMenu.h"
#include "QuellorModeSystem.h"
#include "Platform/Desktop/DisplaySleepMonitor.h"
#include "Platform/Desktop/TerminationSignals.h"
#include "Platform/Frames/ViewExposure.h"
#include "SingleInstance.h"
#include "TestProbe.h"
#include "AppLog.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcessEnvironment>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <memory>

using namespace horvex;

namespace {

// What a later start asks of the running window besides opening a link.
const QString kDisplayMessage = QStringLiteral("--display");

} // namespace

int main(int argc, char** argv)
{
    TerminationSignals::ignoreFileSizeLimit();
    applyApplicationIdentity();
    AppCommandLine commandLine;
    const AppCommandLine::Outcome outcome = commandLine.parse(AppCommandLine::arguments(argc, argv));
    if (outcome != AppCommandLine::Outcome::run) {
        // Printing needs no display.
        QCoreApplication printer(argc, argv);
        if (outcome == AppCommandLine::Outcome::help)
            std::fputs(qPrintable(commandLine.helpText()), stdout);
        else if (outcome == AppCommandLine::Outcome::version)
            std::printf("%s\n", qPrintable(AppCommandLine::versionText()));
        else
            std::fprintf(stderr, "%s\n", qPrintable(commandLine.errorText()));
        // A link comes from a launcher as often as from a terminal: the window that runs says
        // what is wrong with it too.
        if (outcome == AppCommandLine::Outcome::badLink)
            SingleInstance::sendToRunningInstance(commandLine.link(), 1000);
        return outcome == AppCommandLine::Outcome::error || outcome == AppCommandLine::Outcome::badLink ? 1 : 0;
    }
    AppCommandLine::removeOwnOptions(argc, argv);

    QApplication app(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("rarirad-erud"));

    const QString url = commandLine.link();
    const QString message = commandLine.display() ? kDisplayMessage : url;
    SingleInstance instance;
    switch (instance.start(message)) {
    case SingleInstance::Start::handedOver:
        return 0;
    case SingleInstance::Start::alone:
        // Better a second window than none: the user clicked to get one.
        qCWarning(appLog, "%s; this window runs on its own, and a later start opens another",
                  qPrintable(instance.errorString()));
        break;
    case SingleInstance::Start::first:
        break;
    }

    const LaunchSwitches& switches = LaunchSwitches::current();
    applyLaunchSwitches(switches);

    // A logout or Ctrl+C ends the program as closing its window does, so a change that still
    // waits for the settings lock is written on the way out. (The windows are closed first, and
    // nothing is said in them: nobody is there to read it.)
    bool endedBySignal = false;
    const TerminationSignals termination([&endedBySignal](int) {
        endedBySignal = true;
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    // From the moment the program is asked to end, a later start is not handed to it (its last
    // saves, and the box that tells what was not saved, may take seconds): that start finds no
    // one listening and opens a window of its own.
    tellUnsavedBeforeQuitting([&endedBySignal] { return endedBySignal; }, [&instance] { instance.stopListening(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, &SingleInstance::stopListening);

    // Screens put to sleep show nothing: no view draws for them until they wake.
    ViewExposure::setScreensAsleep(DisplaySleepMonitor::shared().asleep());
    QObject::connect(&DisplaySleepMonitor::shared(), &DisplaySleepMonitor::asleepChanged, &app,
                     &ViewExposure::setScreensAsleep);
    // Where only asking tells whether the screens sleep, a view asks as it is about to draw
    // (the monitor keeps an answer a few seconds): a waiting face costs no question between its
    // frames.
    ViewExposure::setAskBeforeDrawing([] { DisplaySleepMonitor::shared().refresh(); });
    // Whether the screens wake matters to the views only while one of them would draw.
    static const char views = 0;
    DisplaySleepMonitor::shared().setNeeded(&views, ViewExposure::anyViewShown());
    ViewExposure::whenAnyViewShownChanges(&app, [](bool shown) { DisplaySleepMonitor::shared().setNeeded(&views, shown); });

    // The dark look, Enter pressing buttons, and a wheel turned to scroll a page scrolling it
    // whatever control passes under the pointer.
    AppLookAndFeel::install();
    QWidget window;
    window.setObjectName(QStringLiteral("main-window"));
    window.setWindowTitle(QStringLiteral("Rarirad Erud"));
    window.setMinimumSize(480, 420);
    // The first size fits the screen's free area with room for the window manager's frame, so
    // that nothing of the pages starts below a small screen's edge.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize room = screen->availableGeometry().size() - QSize(16, 40);
        window.resize(QSize(1100, 760).boundedTo(room).expandedTo(window.minimumSize()));
    } else {
        window.resize(1100, 760);
    }
    auto* root = new RootView(switches, &window);
    auto* layout = new QStackedLayout(&window);
    layout->addWidget(root);

    // The one Quellor Mode controller of the process, with the data its windows show.
    auto* quellorData = ScreenDataStore::sharedSettingsStore(1800, &window);
    auto* quellor = new QuellorModeController(makeSystemQuellorModePlatform(quellorData), &window);
    auto* menuBar = new QMenuBar(&window);
    menuBar->setObjectName(QStringLiteral("menu-bar"));
    auto* commands = new MainWindowCommands(&window, menuBar, new QuellorModeMenu(quellor, menuBar), &window);
    root->setQuellorModeStarter([quellor](const SaverPresentation& p) { quellor->start(p, true); });
    layout->setMenuBar(menuBar);

    // `--display`: this computer is a passive display, here or in the window that already runs.
    auto* passive = new PassiveDisplayPresenter(&window, layout, root, menuBar, quellorData,
                                                [root] { return root->settings(); }, &window);
    commands->keysTakenElsewhere = [passive] { return passive->isShown(); };
    passive->keepsFullScreen = [commands] { return commands->inFullScreen(); };

    // Bad links that arrive while one box is open are added to that box: one box lists them.
    auto linkErrors = std::make_shared<QPointer<QMessageBox>>();
    QObject::connect(&instance, &SingleInstance::messageReceived, &window,
                     [&window, root, passive, linkErrors](const QString& message) {
                         if (message == kDisplayMessage) {
                             passive->show();
                             return;
                         }
                         window.raise();
                         window.activateWindow();
                         if (message.isEmpty() || root->openURL(QUrl(message)))
                             return;
                         QString problem = AppCommandLine::linkProblem(message);
                         if (problem.isEmpty())
                             problem = QStringLiteral("the link “%1” cannot be opened").arg(message);
                         problem[0] = problem.at(0).toUpper();
                         problem += QLatin1Char('.');
                         if (QMessageBox* open = *linkErrors) {
                             open->setText(open->text() + QLatin1Char('\n') + problem);
                             open->raise();
                             return;
                         }
                         auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Rarirad Erud"), problem,
                                                     QMessageBox::Close, &window);
                         box->setObjectName(QStringLiteral("link-error"));
                         box->setTextFormat(Qt::PlainText);
                         box->setAttribute(Qt::WA_DeleteOnClose);
                         *linkErrors = box;
                         box->open();
                     });

    if (switches.enabled) {
        const QString probe = QProcessEnvironment::systemEnvironment().value(QStringLiteral("UITEST_PROBE"));
        if (!probe.isEmpty()) {
            auto* testProbe = new TestProbe(probe, root, &window);
            testProbe->setQuellorModeController(quellor);
            testProbe->setMainWindow(&window, commands, passive);
        }
    }

    if (commandLine.display()) {
        passive->show();
        return finishWithoutSilentLoss(app.exec(), appLog());
    }

    window.show();
    if (!url.isEmpty())
        QTimer::singleShot(0, root, [root, url] { root->openURL(QUrl(url)); });
    return finishWithoutSilentLoss(app.exec(), appLog());
}
