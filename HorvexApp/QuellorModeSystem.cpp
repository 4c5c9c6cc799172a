/*
 * Gives the Quellor Mode interfaces their desktop form on top of Qt, X11 and the application's
 * shared monitors. Commands go down through thin adapters to windows, cursor, focus and sleep
 * inhibition; input, screen and session changes come up through callbacks, and an unset one drops
 * the event. Key events take the longest path: an application-wide filter classifies them, asks
 * the installed handler and may also withhold the press that follows.
 * makeSystemQuellorModePlatform builds the adapters and needs an existing QApplication.
 */
#include "QuellorModeSystem.h"

#include "Data/ScreenDataStore.h"
#include "Platform/Desktop/DisplaySleepInhibitor.h"
#include "Platform/Desktop/DisplaySleepMonitor.h"
#include "Platform/Desktop/IdleMonitor.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Desktop/SessionEvents.h"
#include "QuellorModeWindow.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

#include "X11Desktop.h"

namespace horvex {

namespace {

// ---- Windows ---------------------------------------------------------------------------

class SystemQuellorWindow : public QuellorWindow {
public:
    explicit SystemQuellorWindow(QuellorModeWindow* window) : m_window(window) {}
    ~SystemQuellorWindow() override { close(); }
    void orderFront() override
    {
        if (m_window)
            m_window->present();
    }
    void makeKey() override
    {
        if (!m_window)
            return;
        m_window->activateWindow();
        m_window->setFocus(Qt::ActiveWindowFocusReason);
    }
    void close() override
    {
        if (!m_window)
            return;
        // The member is cleared first, so a second call, such as the destructor's after an
        // explicit close, finds nothing to do. Hiding takes effect now, while the deletion waits
        // for the event loop.
        QuellorModeWindow* window = m_window;
        m_window = nullptr;
        window->hide();
        // The exit button that ends a run sits in this window: let its click finish first.
        window->deleteLater();
    }

private:
    QPointer<QuellorModeWindow> m_window;
};

class SystemQuellorWindows : public QuellorWindowFactory {
public:
    explicit SystemQuellorWindows(ScreenDataStore* data) : m_data(data) {}
    std::unique_ptr<QuellorWindow> makeWindow(const QuellorScreen& screen, const SaverPresentation& presentation,
                                              const HorvexSettings& settings, std::function<void()> onExit) override
    {
        // The handle is only compared with the screens connected now, never turned back into a
        // pointer, so a screen that has gone since the list was read gives null here rather than a
        // dangling pointer.
        QScreen* qscreen = nullptr;
        for (QScreen* s : QGuiApplication::screens())
            if (quintptr(s) == screen.handle)
                qscreen = s;
        const ScreenData data = m_data ? m_data->data() : ScreenData();
        auto* window = new QuellorModeWindow(qscreen, screen.geometry, presentation, settings, data,
                                             ReduceMotion::shared().on(), std::move(onExit));
        if (m_data) {
            QPointer<SaverPresentationView> view = window->presentationView();
            // The window is the connection's context, so the updates end with it; the view is
            // guarded separately because it may go first.
            QObject::connect(m_data.data(), &ScreenDataStore::dataChanged, window, [view](const ScreenData& next) {
                if (view)
                    view->setScreenData(next);
            });
        }
        return std::make_unique<SystemQuellorWindow>(window);
    }
    // Qt keeps override cursors on a stack, so each hide needs exactly one show: two hides and one
    // show would leave the pointer blank.
    void hideCursor() override { QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor)); }
    void showCursor() override { QGuiApplication::restoreOverrideCursor(); }

private:
    QPointer<ScreenDataStore> m_data;
};

// ---- Idle, display sleep, data -----------------------------------------------------------

class SystemIdleSource : public QuellorIdleSource {
public:
    void querySeconds(std::function<void(std::optional<double>)> answer) override
    {
        m_monitor.querySeconds(std::move(answer));
    }

private:
    IdleMonitor m_monitor;
};

class SystemDisplayInhibitor : public QuellorDisplayInhibitor {
public:
    void inhibit(const QString& reason) override { m_inhibitor.inhibit(reason); }
    void release() override { m_inhibitor.release(); }

private:
    DisplaySleepInhibitor m_inhibitor;
};

class SystemDataSource : public QuellorDataSource {
public:
    explicit SystemDataSource(ScreenDataStore* data) : m_data(data) {}
    void start() override
    {
        if (m_data)
            m_data->start();
    }

private:
    QPointer<ScreenDataStore> m_data;
};

// ---- Focus -------------------------------------------------------------------------------

// On X11 the application that has the focus is the owner of the desktop's active window,
// named by that window's process id; elsewhere the desktop does not tell.
class SystemAppActivation : public QuellorAppActivation {
public:
    // Own windows are recognised by window id, others by their process id. When neither is known
    // the application is still returned, without an identity, since the handle is enough to give
    // the focus back. Window 4194311 of another process 812 gives the handle "4194311" and the
    // identity "pid:812".
    std::optional<QuellorApplication> frontmost() const override
    {
        const auto active = X11Desktop::activeWindow();
        if (!active)
            return std::nullopt;
        QuellorApplication application;
        application.handle = QString::number(*active);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->internalWinId() == WId(*active))
                application.identity = selfIdentity();
        if (!application.identity)
            if (const auto pid = X11Desktop::windowProcess(*active))
                application.identity = QStringLiteral("pid:") + QString::number(*pid);
        return application;
    }
    std::optional<QString> selfIdentity() const override
    {
        // Must keep the same form as the identity built in frontmost, or comparing the two would
        // not recognise this application.
        return QStringLiteral("pid:") + QString::number(qint64(::getpid()));
    }
    void activateSelf() override
    {
        // The run's first window takes the keyboard when it is made key; nothing else to do.
    }
    void activate(const QuellorApplication& application) override
    {
        bool ok = false;
        const unsigned long window = application.handle.toULong(&ok);
        if (ok)
            X11Desktop::activateWindow(window);
    }
};

class SystemSessionEvents : public QuellorSessionEvents {
public:
    SystemSessionEvents()
    {
        // This class is no QObject, so m_events serves as the context of the connections and the
        // timer: they end when that member is destroyed, before the onEvent they reach through
        // `this` is gone.
        QObject::connect(&DisplaySleepMonitor::shared(), &DisplaySleepMonitor::asleepChanged, &m_events,
                         [this](bool asleep) {
                             if (onEvent)
                                 onEvent(asleep ? QuellorSessionEvent::screensDidSleep
                                                : QuellorSessionEvent::screensDidWake);
                         });
        // Screens already asleep when the program starts: said once the controller listens.
        QTimer::singleShot(0, &m_events, [this] {
            if (onEvent && DisplaySleepMonitor::shared().asleep())
                onEvent(QuellorSessionEvent::screensDidSleep);
        });
        QObject::connect(&m_events, &SessionEvents::occurred, &m_events, [this](SessionEvents::Event e) {
            if (!onEvent)
                return;
            switch (e) {
            case SessionEvents::Event::willSleep:
                onEvent(QuellorSessionEvent::willSleep);
                break;
            case SessionEvents::Event::didWake:
                onEvent(QuellorSessionEvent::didWake);
                break;
            // Locking and losing the session are reported alike, so a lock followed by a switch
            // away sends the same event twice; the receiver has to bear repeats.
            case SessionEvents::Event::locked:
            case SessionEvents::Event::becameInactive:
                onEvent(QuellorSessionEvent::sessionDidResignActive);
                break;
            case SessionEvents::Event::unlocked:
            case SessionEvents::Event::becameActive:
                onEvent(QuellorSessionEvent::sessionDidBecomeActive);
                break;
            }
        });
    }

    ~SystemSessionEvents() override { DisplaySleepMonitor::shared().setNeeded(this, false); }
    void setScreensFollowed(bool followed) override
    {
        QuellorSessionEvents::setScreensFollowed(followed);
        DisplaySleepMonitor::shared().setNeeded(this, followed);
    }
    void askScreens() override
    {
        QuellorSessionEvents::askScreens();
        DisplaySleepMonitor::shared().refreshNow();
    }

private:
    SessionEvents m_events;
};

} // namespace

// ---- Screens -------------------------------------------------------------------------------

QtQuellorScreens::QtQuellorScreens(QObject* parent) : QObject(parent)
{
    // Screens already connected send no screenAdded, so they are watched here; later ones are
    // watched as they arrive. Without that, a resolution change on them would go unnoticed.
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        changed();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this](QScreen*) { changed(); });
}

void QtQuellorScreens::watch(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, [this] { changed(); });
}

void QtQuellorScreens::changed() { emit parametersChanged(); }

// Puts the primary screen first and skips it in the loop so that it is not listed twice: screens A
// and B with B primary give B, A. The handle is the QScreen's address, which makeWindow matches
// again.
QList<QuellorScreen> QtQuellorScreens::screens() const
{
    QList<QuellorScreen> list;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        list.append({primary->name(), primary->geometry(), quintptr(primary)});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            list.append({screen->name(), screen->geometry(), quintptr(screen)});
    return list;
}


// ---- Input ---------------------------------------------------------------------------------

namespace {

// Decides in classify whether a press is modifierFlags, which never ends a run, or keyDown. A key
// missing from this list is taken as an ordinary key.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace

// The filter stays installed for the object's whole life; install and remove only set and clear
// the handler. So a key still to be swallowed is caught even after remove.
QtQuellorInputMonitor::QtQuellorInputMonitor(QObject* parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

QtQuellorInputMonitor::~QtQuellorInputMonitor()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool QtQuellorInputMonitor::install(Handler handler)
{
    m_handler = std::move(handler);
    return true;
}

void QtQuellorInputMonitor::remove() { m_handler = nullptr; }

// Sorts a Qt event into an input kind, or nothing for an event the handler need not hear of. A
// shortcut check counts as the key press it precedes, and a double click, which Qt sends in place
// of the second press, counts as a press.
std::optional<QuellorInputType> QtQuellorInputMonitor::classify(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // A modifier pressed on its own only changes the modifier state; the key it goes
        // with (Ctrl+Alt+A) is the key press.
        return isModifierKey(static_cast<const QKeyEvent*>(event)->key()) ? QuellorInputType::modifierFlags
                                                                          : QuellorInputType::keyDown;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            return QuellorInputType::leftMouseDown;
        if (mouse->button() == Qt::RightButton)
            return QuellorInputType::rightMouseDown;
        return QuellorInputType::otherMouseDown;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // Moves are sorted by the buttons held, presses by the one that changed. Left is tested
        // first, so a drag with left and right held is a left drag.
        if (mouse->buttons() & Qt::LeftButton)
            return QuellorInputType::leftMouseDragged;
        if (mouse->buttons() & Qt::RightButton)
            return QuellorInputType::rightMouseDragged;
        if (mouse->buttons() != Qt::NoButton)
            return QuellorInputType::otherMouseDragged;
        return QuellorInputType::mouseMoved;
    }
    case QEvent::Wheel:
        return QuellorInputType::scrollWheel;
    case QEvent::NativeGesture:
        switch (static_cast<const QNativeGestureEvent*>(event)->gestureType()) {
        case Qt::ZoomNativeGesture:
            return QuellorInputType::magnify;
        case Qt::RotateNativeGesture:
            return QuellorInputType::rotate;
        case Qt::SwipeNativeGesture:
            return QuellorInputType::swipe;
        case Qt::BeginNativeGesture:
        case Qt::EndNativeGesture:
            return std::nullopt;
        default:
            return QuellorInputType::gesture;
        }
    default:
        return std::nullopt;
    }
}

bool QtQuellorInputMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Comes before the handler test because the handler may have been removed when the
        // shortcut check ended the run. If Escape ended it, the Escape press that follows is
        // withheld once; a press of another key, or any release, drops the mark and goes on.
        if (m_swallowKey) {
            const bool same = static_cast<QKeyEvent*>(event)->key() == *m_swallowKey;
            if (event->type() == QEvent::KeyPress && same) {
                m_swallowKey.reset();
                return true;
            }
            m_swallowKey.reset();
        }
    }
    if (!m_handler)
        return QObject::eventFilter(watched, event);
    const auto type = classify(event);
    if (!type)
        return QObject::eventFilter(watched, event);
    // Qt reports a propagating event to the filter once per widget: the first sighting decides.
    const bool shortcutCheck = event->type() == QEvent::ShortcutOverride;
    const int key = shortcutCheck ? static_cast<QKeyEvent*>(event)->key() : 0;
    // Called through a copy: the handler may end the run, and remove would then clear m_handler
    // and destroy the function while it is still executing.
    const Handler handler = m_handler;
    if (!handler(*type))
        return false;
    if (shortcutCheck) {
        // Ended here, before any shortcut could act (a start shortcut must not start a new run);
        // the press that follows is not delivered either.
        event->accept();
        m_swallowKey = key;
    }
    return true;
}

// ---- Assembly --------------------------------------------------------------------------------

namespace {

class ScreensAdapter : public QuellorScreens {
public:
    ScreensAdapter() : m_source(std::make_unique<QtQuellorScreens>())
    {
        // Turns the Qt signal into the interface's plain callback. The callback is looked up at
        // each signal, so it may be set after construction; with m_source as context the
        // connection ends together with the adapter.
        QObject::connect(m_source.get(), &QtQuellorScreens::parametersChanged, m_source.get(), [this] {
            if (onParametersChanged)
                onParametersChanged();
        });
    }
    QList<QuellorScreen> screens() const override { return m_source->screens(); }
    QPointF pointerLocation() const override { return QCursor::pos(); }

private:
    std::unique_ptr<QtQuellorScreens> m_source;
};

class InputAdapter : public QuellorInputMonitor {
public:
    InputAdapter() : m_monitor(std::make_unique<QtQuellorInputMonitor>()) {}
    bool install(Handler handler) override { return m_monitor->install(std::move(handler)); }
    void remove() override { m_monitor->remove(); }

private:
    std::unique_ptr<QtQuellorInputMonitor> m_monitor;
};

} // namespace

// The caller owns the adapters but gives no ownership of the data store. The store that the data
// source starts is the one the windows listen to; with a null store the windows keep default data
// and start does nothing.
QuellorModePlatform makeSystemQuellorModePlatform(ScreenDataStore* dataStore)
{
    QuellorModePlatform platform;
    platform.screens = std::make_unique<ScreensAdapter>();
    platform.input = std::make_unique<InputAdapter>();
    platform.windows = std::make_unique<SystemQuellorWindows>(dataStore);
    platform.idle = std::make_unique<SystemIdleSource>();
    platform.inhibitor = std::make_unique<SystemDisplayInhibitor>();
    platform.activation = std::make_unique<SystemAppActivation>();
    platform.session = std::make_unique<SystemSessionEvents>();
    platform.data = std::make_unique<SystemDataSource>(dataStore);
    return platform;
}

} // namespace horvex
