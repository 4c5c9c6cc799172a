#include "MainWindowCommands.h"

#include "ControlCenter/HelpViewer.h"
#include "Display/QuellorModeConfiguration.h"
#include "Platform/NotificationCenter.h"
#include "X11Desktop.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace horvex {

namespace {

// Whether something places and sizes windows: on X11 a window manager that announces itself;
// elsewhere the compositor, except on the platforms that draw into memory.
bool windowManaged()
{
    if (const auto runs = X11Desktop::windowManagerRuns())
        return *runs;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

bool wantsFullScreen(const QWidget* window) { return window->windowState() & Qt::WindowFullScreen; }

void coverScreen(QWidget* window)
{
    if (window->screen() && window->geometry() != window->screen()->geometry())
        window->setGeometry(window->screen()->geometry());
}

// Moves (and if need be shrinks) a framed window so that its frame lies wholly in the
// screen's available area.
void keepFrameOnScreen(QWidget* window)
{
    if (!window->screen())
        return;
    const QRect area = window->screen()->availableGeometry();
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    if (area.contains(frame))
        return;
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QSize room = area.size().shrunkBy(margins).expandedTo(window->minimumSize());
    const QSize size = client.size().boundedTo(room);
    if (size != client.size())
        window->resize(size);
    const QSize outer = size.grownBy(margins);
    const QPoint topLeft(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
                         std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (topLeft != frame.topLeft())
        window->move(topLeft); // a top-level window moves by its frame
}

// Asks `settled` every few milliseconds until it holds or the window manager's moment is
// over, then runs `then` with whether it settled. Nothing runs once the window is gone.
void afterWindowManager(QWidget* window, std::function<bool(QWidget*)> settled,
                        std::function<void(QWidget*, bool)> then)
{
    auto* poll = new QTimer(window);
    poll->setInterval(50);
    const auto deadline = QDeadlineTimer(MainWindowCommands::windowManagerMomentMs);
    QObject::connect(poll, &QTimer::timeout, window, [window, poll, deadline, settled, then] {
        const bool done = settled(window);
        if (!done && !deadline.hasExpired())
            return;
        poll->deleteLater();
        poll->stop();
        then(window, done);
    });
    poll->start();
}

} // namespace

MainWindowCommands::MainWindowCommands(QWidget* window, QMenuBar* bar, QMenu* quellorMenu, QObject* parent)
    : QObject(parent), m_window(window), m_bar(bar)
{
    auto* file = new QMenu(QStringLiteral("&File"), bar);
    file->setObjectName(QStringLiteral("file-menu"));
    m_quit = file->addAction(QStringLiteral("&Quit"));
    m_quit->setObjectName(QStringLiteral("file-menu-quit"));
    m_quit->setShortcut(QKeySequence::Quit);
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    m_quit->setMenuRole(QAction::QuitRole);
    // Through the event loop, so that everything waiting for the end (saves, Quellor Mode) runs.
    connect(m_quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    auto* help = new QMenu(QStringLiteral("&Help"), bar);
    help->setObjectName(QStringLiteral("help-menu"));
    m_help = help->addAction(QStringLiteral("Rarirad Erud &Help"));
    m_help->setObjectName(QStringLiteral("help-menu-help"));
    m_help->setShortcut(QKeySequence::HelpContents);
    // F1 wherever the focus is in the window, a face included.
    m_help->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_help, &QAction::triggered, this, [this] { showHelp(); });
    help->addSeparator();
    m_about = help->addAction(QStringLiteral("&About Rarirad Erud"));
    m_about->setObjectName(QStringLiteral("help-menu-about"));
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, [this] {
        auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("About Rarirad Erud"), aboutText(),
                                    QMessageBox::Close, m_window);
        box->setObjectName(QStringLiteral("about-dialog"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });

    bar->addMenu(file);
    if (quellorMenu)
        bar->addMenu(quellorMenu);
    bar->addMenu(help);
    // The bar is hidden in full screen, and a hidden bar's keys do nothing: the window holds
    // the menus' keyed commands too, so that Quit, Help and Start Quellor Mode answer there.
    for (QMenu* menu : {file, quellorMenu, help}) {
        if (!menu)
            continue;
        for (QAction* action : menu->actions())
            if (!action->shortcut().isEmpty())
                window->addAction(action);
    }

    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        if (name == QuellorModeNotifications::fullScreenRequested())
            toggleFullScreen();
    });
    qApp->installEventFilter(this);
}

MainWindowCommands::~MainWindowCommands()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void MainWindowCommands::showHelp()
{
    // One help window: asked again, the open one comes forward as it is.
    if (m_helpViewer) {
        m_helpViewer->raise();
        m_helpViewer->activateWindow();
        return;
    }
    auto* viewer = new HelpViewer(QString(), m_window);
    m_helpViewer = viewer;
    viewer->show();
    // Asked for by a key or the menu: the keys go to the help now (Escape closes it), also
    // where no window manager hands the focus to a new window.
    viewer->raise();
    viewer->activateWindow();
}

QString MainWindowCommands::aboutText()
{
    return QStringLiteral("<h3>Rarirad Erud</h3><p>Version %1</p><p>A desktop clock: about fifty clock faces full "
                          "screen, as desktop widgets, in Quellor Mode on every display, and in dashboards beside "
                          "weather, air quality, tides, sun and moon.</p>")
        .arg(QCoreApplication::applicationVersion());
}

void MainWindowCommands::toggleFullScreen()
{
    if (m_fullScreen)
        leaveFullScreen();
    else
        enterFullScreen();
}

void MainWindowCommands::showFullScreenCovering(QWidget* window)
{
    window->showFullScreen();
    // Without a window manager nobody sizes a full-screen window: cover the screen ourselves.
    if (!windowManaged()) {
        coverScreen(window);
        return;
    }
    // A window manager sizes it, and a geometry set meanwhile would cancel its full-screen
    // state (the frame would stay, the panels above it). Only a manager that has not done it
    // after a moment is helped out.
    afterWindowManager(
        window,
        [](QWidget* w) {
            return !wantsFullScreen(w) || X11Desktop::inFullScreenState(w->winId()).value_or(false) ||
                   (w->screen() && w->geometry() == w->screen()->geometry());
        },
        [](QWidget* w, bool settled) {
            if (!settled && wantsFullScreen(w))
                coverScreen(w);
        });
}

void MainWindowCommands::showNormalOnScreen(QWidget* window, const QRect& normalGeometry)
{
    window->showNormal();
    if (!windowManaged()) {
        // Nobody puts the window back: we do.
        if (normalGeometry.isValid() && window->geometry() != normalGeometry)
            window->setGeometry(normalGeometry);
        return;
    }
    // The window manager gives the window its place back. A window that never had one (full
    // screen from its start) may come back with its title bar above the screen: once the
    // frame is there, it is kept on the screen.
    afterWindowManager(
        window,
        [](QWidget* w) {
            return wantsFullScreen(w) || (!X11Desktop::inFullScreenState(w->winId()).value_or(false) &&
                                          w->frameGeometry() != w->geometry());
        },
        [](QWidget* w, bool) {
            if (!wantsFullScreen(w))
                keepFrameOnScreen(w);
        });
}

void MainWindowCommands::enterFullScreen()
{
    if (!m_window || m_fullScreen || m_window->isFullScreen())
        return;
    m_normalGeometry = m_window->geometry();
    m_fullScreen = true;
    // Full screen is the content alone, edge to edge.
    if (m_bar)
        m_bar->hide();
    showFullScreenCovering(m_window);
}

void MainWindowCommands::leaveFullScreen()
{
    if (!m_window || !m_fullScreen)
        return;
    m_fullScreen = false;
    if (m_bar)
        m_bar->show();
    showNormalOnScreen(m_window, m_normalGeometry);
}

bool MainWindowCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_window)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window || (keysTakenElsewhere && keysTakenElsewhere()))
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QObject::eventFilter(watched, event);
    if (key->key() == Qt::Key_F11) {
        toggleFullScreen();
        return true;
    }
    // Escape leaves full screen first; the next Escape goes to the content (a face goes back).
    if (key->key() == Qt::Key_Escape && m_fullScreen) {
        leaveFullScreen();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace horvex
