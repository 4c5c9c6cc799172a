#pragma once

#include "Display/SaverPresentation.h"
#include "Model/HorvexSettings.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace horvex {

// The small interfaces through which the Quellor Mode controller reaches the desktop. Each
// has one implementation on the real desktop (QuellorModeSystem) and fakes in the tests, so
// the start and stop sequences, the input rules and the idle check run without a display.

struct QuellorScreen {
    QString name;
    QRect geometry; // the whole screen in global coordinates (not the area left by panels)
    quintptr handle = 0; // the desktop's own reference to the screen (names need not be unique)
    friend bool operator==(const QuellorScreen&, const QuellorScreen&) = default;
};

class QuellorScreens {
public:
    virtual ~QuellorScreens() = default;
    // The connected screens, the primary one first.
    virtual QList<QuellorScreen> screens() const = 0;
    // The pointer in global coordinates.
    virtual QPointF pointerLocation() const = 0;
    // Called when a screen is added or removed or changes its geometry.
    std::function<void()> onParametersChanged;
};

// One full-screen window of a run.
class QuellorWindow {
public:
    virtual ~QuellorWindow() = default;
    // Shows the window above everything else, whichever application is active.
    virtual void orderFront() = 0;
    // Gives the window the keyboard.
    virtual void makeKey() = 0;
    // Takes the window down for good.
    virtual void close() = 0;
};

class QuellorWindowFactory {
public:
    virtual ~QuellorWindowFactory() = default;
    // Builds (but does not show) the window for one screen; `onExit` ends the run as input does.
    virtual std::unique_ptr<QuellorWindow> makeWindow(const QuellorScreen& screen, const SaverPresentation& presentation,
                                                      const HorvexSettings& settings, std::function<void()> onExit) = 0;
    virtual void hideCursor() = 0;
    virtual void showCursor() = 0;
};

// The kinds of input the controller hears of. Those after `swipe` are never monitored and
// never end a run.
enum class QuellorInputType {
    leftMouseDown,
    rightMouseDown,
    otherMouseDown,
    mouseMoved,
    leftMouseDragged,
    rightMouseDragged,
    otherMouseDragged,
    keyDown,
    scrollWheel,
    rotate,
    magnify,
    gesture,
    swipe,
    // not monitored
    leftMouseUp,
    rightMouseUp,
    otherMouseUp,
    keyUp,
    modifierFlags,
    mouseEntered,
    mouseExited,
};

bool isMonitoredInput(QuellorInputType type);

class QuellorInputMonitor {
public:
    // Returns true to swallow the event (no window sees it), false to deliver it.
    using Handler = std::function<bool(QuellorInputType)>;
    virtual ~QuellorInputMonitor() = default;
    // Starts handing the application's monitored input to `handler`; false when no monitor
    // could be installed.
    virtual bool install(Handler handler) = 0;
    virtual void remove() = 0;
};

// Seconds since the last user input anywhere in the session; nothing when unknown.
class QuellorIdleSource {
public:
    virtual ~QuellorIdleSource() = default;
    // Answers once, possibly later; never blocks.
    virtual void querySeconds(std::function<void(std::optional<double>)> answer) = 0;
};

class QuellorDisplayInhibitor {
public:
    virtual ~QuellorDisplayInhibitor() = default;
    virtual void inhibit(const QString& reason) = 0;
    virtual void release() = 0;
};

// The application that had the focus, as far as the desktop tells.
struct QuellorApplication {
    QString handle;                  // what `activate` needs to give it the focus back
    std::optional<QString> identity; // which program it is; nothing when the desktop does not say
};

class QuellorAppActivation {
public:
    virtual ~QuellorAppActivation() = default;
    virtual std::optional<QuellorApplication> frontmost() const = 0;
    // The identity this application has in `frontmost`.
    virtual std::optional<QString> selfIdentity() const = 0;
    virtual void activateSelf() = 0;
    virtual void activate(const QuellorApplication& application) = 0;
};

enum class QuellorSessionEvent {
    willSleep,
    screensDidSleep,
    sessionDidResignActive,
    didWake,
    screensDidWake,
    sessionDidBecomeActive,
};

class QuellorSessionEvents {
public:
    virtual ~QuellorSessionEvents() = default;
    std::function<void(QuellorSessionEvent)> onEvent;
    // Whether the controller needs to hear that the screens sleep and wake: while a run shows
    // and while an automatic start waits. Telling it costs the desktop a question now and then.
    virtual void setScreensFollowed(bool followed) { screensFollowed = followed; }
    bool screensFollowed = false;
    // A run is about to start by itself: whether the screens sleep is asked now where the desktop
    // must be asked rather than telling it. A change comes through onEvent before this returns.
    virtual void askScreens() { ++screensAsked; }
    int screensAsked = 0;
};

// The environmental data the windows show; started with every run that shows something.
class QuellorDataSource {
public:
    virtual ~QuellorDataSource() = default;
    virtual void start() = 0;
};

struct QuellorModePlatform {
    std::unique_ptr<QuellorScreens> screens;
    std::unique_ptr<QuellorWindowFactory> windows;
    std::unique_ptr<QuellorInputMonitor> input;
    std::unique_ptr<QuellorIdleSource> idle;
    std::unique_ptr<QuellorDisplayInhibitor> inhibitor;
    std::unique_ptr<QuellorAppActivation> activation;
    std::unique_ptr<QuellorSessionEvents> session;
    std::unique_ptr<QuellorDataSource> data;
};

} // namespace horvex
