#include "QuellorModeController.h"

#include "Display/QuellorModeConfiguration.h"
#include "Platform/Storage/DefaultsStore.h"
#include "Platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace horvex {

namespace {

const QString kKeepAwakeReason = QStringLiteral("Rarirad Erud manual Quellor Mode");

QuellorModeConfiguration loadConfiguration()
{
    const DefaultsStore store = HorvexSettings::sharedDefaults();
    return QuellorModeConfiguration::load(store, HorvexSettings::load(store).selectedFaceID);
}

} // namespace

bool isMonitoredInput(QuellorInputType type)
{
    switch (type) {
    case QuellorInputType::leftMouseDown:
    case QuellorInputType::rightMouseDown:
    case QuellorInputType::otherMouseDown:
    case QuellorInputType::mouseMoved:
    case QuellorInputType::leftMouseDragged:
    case QuellorInputType::rightMouseDragged:
    case QuellorInputType::otherMouseDragged:
    case QuellorInputType::keyDown:
    case QuellorInputType::scrollWheel:
    case QuellorInputType::rotate:
    case QuellorInputType::magnify:
    case QuellorInputType::gesture:
    case QuellorInputType::swipe:
        return true;
    default:
        return false;
    }
}

QuellorModeController::QuellorModeController(QuellorModePlatform platform, QObject* parent)
    : QuellorModeController(std::move(platform), Timing{}, parent)
{
}

QuellorModeController::QuellorModeController(QuellorModePlatform platform, Timing timing, QObject* parent)
    : QObject(parent), m_platform(std::move(platform)), m_timing(timing)
{
    if (m_platform.screens)
        m_pointerOrigin = m_platform.screens->pointerLocation();

    // Everything below calls back through a guard: nothing happens once the controller is gone.
    QPointer<QuellorModeController> guard(this);
    if (m_platform.session)
        m_platform.session->onEvent = [guard](QuellorSessionEvent event) {
            if (guard)
                guard->handleSessionEvent(event);
        };
    if (m_platform.screens)
        m_platform.screens->onParametersChanged = [guard] {
            if (guard)
                guard->handleScreenParametersChanged();
        };
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        // The center delivers after the poster has returned, so the poster's own work is done.
        if (name == QuellorModeNotifications::startRequested())
            startStoredPresentation();
    });
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { stop(false); });

    m_armingTimer.setSingleShot(true);
    m_armingTimer.setInterval(m_timing.armingDelayMs);
    connect(&m_armingTimer, &QTimer::timeout, this, [this] {
        m_pointerOrigin = m_platform.screens ? m_platform.screens->pointerLocation() : QPointF();
        m_inputArmed = true;
    });

    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { checkIdle(); });
    // Without an automatic start the idle check decides nothing, so its timer rests and the
    // program does not wake for it. Every save renames a file into the settings folder, so
    // watching the folder tells when the choice may have changed. Where the folder cannot be
    // watched, the timer runs on, looking for a choice now and then.
    const QString folder = QFileInfo(HorvexSettings::sharedDefaults().filePath()).absolutePath();
    if (QDir().mkpath(folder) && m_settingsFolder.addPath(folder))
        connect(&m_settingsFolder, &QFileSystemWatcher::directoryChanged, this, [this] { followAutomaticStart(); });
    followAutomaticStart();
}

void QuellorModeController::followAutomaticStart()
{
    const bool automatic = loadConfiguration().automaticStartMinutes >= 1;
    if (automatic || m_settingsFolder.directories().isEmpty()) {
        // A choice just made (a shorter idle time, say) is checked soon; a nearer check stays.
        if (!m_idleTimer.isActive() || m_idleTimer.remainingTime() > m_timing.shortestIdleWaitMs)
            checkIdleIn(m_timing.shortestIdleWaitMs);
    } else {
        m_idleTimer.stop();
    }
    followScreens();
}

void QuellorModeController::checkIdleIn(qint64 ms)
{
    m_idleTimer.start(int(std::clamp<qint64>(ms, m_timing.shortestIdleWaitMs, std::numeric_limits<int>::max())));
}

void QuellorModeController::followScreens()
{
    if (m_platform.session)
        m_platform.session->setScreensFollowed(m_active || m_idleTimer.isActive());
}

QuellorModeController::~QuellorModeController()
{
    // The windows, the cursor and the inhibition must not outlive the controller.
    stop(false);
}

void QuellorModeController::setActive(bool active)
{
    m_active = active;
    // A run that ended by input left the idle time at nought; one that ended otherwise (the
    // screens changed, say) may leave the user long idle: asked again soon either way.
    if (!active && m_idleTimer.isActive())
        checkIdleIn(m_timing.shortestIdleWaitMs);
    followScreens();
    emit activeChanged(active);
}

void QuellorModeController::start(const SaverPresentation& presentation, bool manual)
{
    begin(presentation, manual, true);
}

void QuellorModeController::preview(const SaverPresentation& presentation) { begin(presentation, true, false); }

void QuellorModeController::startStoredPresentation() { start(loadConfiguration().presentation, true); }

void QuellorModeController::begin(const SaverPresentation& requested, bool manual, bool storeAsConfiguration)
{
    const SaverPresentation presentation = requested.normalized();
    if (storeAsConfiguration) {
        const DefaultsStore store = HorvexSettings::sharedDefaults();
        QuellorModeConfiguration configuration = loadConfiguration();
        configuration.presentation = presentation;
        configuration.save(store);
    }
    if (m_active)
        stop(false);

    // One reading of the screens serves the whole start: a screen that goes away meanwhile
    // ends the run through the screen-change event instead of leaving a hole in the list.
    const QList<QuellorScreen> screens = m_platform.screens ? m_platform.screens->screens() : QList<QuellorScreen>();
    if (screens.isEmpty())
        return;
    if (!m_sessionAvailable)
        return;

    m_previousApplication = m_platform.activation ? m_platform.activation->frontmost() : std::nullopt;
    m_inputArmed = false;
    m_pointerOrigin = m_platform.screens->pointerLocation();
    const HorvexSettings settings = HorvexSettings::load(HorvexSettings::sharedDefaults());

    if (manual && settings.keepAwake && m_platform.inhibitor) {
        m_platform.inhibitor->inhibit(kKeepAwakeReason);
        m_keepAwakeHeld = true;
    }
    if (m_platform.data)
        m_platform.data->start();

    if (m_monitorInstalled && m_platform.input) {
        m_platform.input->remove();
        m_monitorInstalled = false;
    }
    if (m_platform.input) {
        QPointer<QuellorModeController> guard(this);
        m_monitorInstalled = m_platform.input->install([guard](QuellorInputType type) {
            return guard ? guard->handleEvent(type) : false;
        });
    }
    if (m_platform.activation)
        m_platform.activation->activateSelf();

    QPointer<QuellorModeController> guard(this);
    const auto onExit = [guard] {
        if (guard)
            guard->stop(true);
    };
    m_windows.clear();
    for (const QuellorScreen& screen : screens)
        if (auto window = m_platform.windows->makeWindow(screen, presentation, settings, onExit))
            m_windows.push_back(std::move(window));
    for (const auto& window : m_windows)
        window->orderFront();
    if (!m_windows.empty())
        m_windows.front()->makeKey();

    m_platform.windows->hideCursor();
    m_cursorHidden = true;
    setActive(true);
    armInput();
}

void QuellorModeController::armInput()
{
    m_armingTimer.stop();
    m_armingTimer.start(m_timing.armingDelayMs);
}

void QuellorModeController::stop(bool restoringPreviousApplication)
{
    m_armingTimer.stop();
    m_inputArmed = false;
    if (m_monitorInstalled && m_platform.input) {
        m_platform.input->remove();
        m_monitorInstalled = false;
    }
    // Taken out of the list first: a window closing may call back into the controller.
    std::vector<std::unique_ptr<QuellorWindow>> windows;
    windows.swap(m_windows);
    for (const auto& window : windows)
        window->close();
    windows.clear();
    if (m_cursorHidden) {
        m_platform.windows->showCursor();
        m_cursorHidden = false;
    }
    if (m_keepAwakeHeld) {
        if (m_platform.inhibitor)
            m_platform.inhibitor->release();
        m_keepAwakeHeld = false;
    }
    const std::optional<QString> self = m_platform.activation ? m_platform.activation->selfIdentity() : std::nullopt;
    const std::optional<QString> previous =
        m_previousApplication ? m_previousApplication->identity : std::optional<QString>();
    const bool restore = restoringPreviousApplication && previous != self;
    const std::optional<QuellorApplication> application = m_previousApplication;
    m_previousApplication.reset();
    setActive(false);
    if (restore && application && m_platform.activation)
        m_platform.activation->activate(*application);
}

bool QuellorModeController::handleEvent(QuellorInputType type)
{
    if (!m_active || !isMonitoredInput(type))
        return false;
    if (type == QuellorInputType::keyDown) {
        stop(true);
        return true;
    }
    if (!m_inputArmed)
        return false;
    if (type != QuellorInputType::mouseMoved) {
        stop(true);
        return true;
    }
    const QPointF delta = m_platform.screens->pointerLocation() - m_pointerOrigin;
    if (delta.x() * delta.x() + delta.y() * delta.y() >= pointerThresholdSquared) {
        stop(true);
        return true;
    }
    return false;
}

void QuellorModeController::handleSessionEvent(QuellorSessionEvent event)
{
    switch (event) {
    case QuellorSessionEvent::willSleep:
    case QuellorSessionEvent::screensDidSleep:
    case QuellorSessionEvent::sessionDidResignActive:
        m_sessionAvailable = false;
        stop(false);
        break;
    case QuellorSessionEvent::didWake:
    case QuellorSessionEvent::screensDidWake:
    case QuellorSessionEvent::sessionDidBecomeActive:
        if (!std::exchange(m_sessionAvailable, true) && m_idleTimer.isActive())
            checkIdleIn(m_timing.shortestIdleWaitMs);
        break;
    }
}

void QuellorModeController::handleScreenParametersChanged()
{
    if (m_active)
        stop(false);
}

void QuellorModeController::checkIdle()
{
    // With no automatic start the idle time decides nothing: it is not asked, so the idle
    // check costs no round trip to the X server or the desktop's services.
    const int minutes = loadConfiguration().automaticStartMinutes;
    if (minutes < 1) {
        // Where the settings folder cannot be watched, a choice made since is looked for now and then.
        if (m_settingsFolder.directories().isEmpty())
            checkIdleIn(60'000);
        return;
    }
    // No run starts sooner than the whole idle time from now while one shows, while the session
    // is away (a run's end and the session's return ask again at once), or while an answer is on
    // its way (which sets the next check itself).
    const qint64 threshold = qint64(minutes) * 60'000;
    checkIdleIn(threshold);
    if (m_active || !m_sessionAvailable || !m_platform.idle || m_idleQueryPending)
        return;
    m_idleQueryPending = true;
    QPointer<QuellorModeController> guard(this);
    m_platform.idle->querySeconds([guard](std::optional<double> seconds) {
        if (!guard)
            return;
        guard->m_idleQueryPending = false;
        // The answer may come late: things may have changed while it was on its way.
        if (!seconds || guard->m_active || !guard->m_sessionAvailable)
            return;
        const QuellorModeConfiguration configuration = loadConfiguration();
        if (configuration.automaticStartMinutes < 1)
            return;
        if (!QuellorModeConfiguration::shouldActivate(*seconds, configuration.automaticStartMinutes)) {
            // The idle time grows no faster than the clock: nothing can start before it has
            // grown the rest of the way, and input meanwhile only puts that off.
            const double left = double(configuration.automaticStartMinutes) * 60.0 - *seconds;
            if (std::isfinite(left) && guard->m_idleTimer.isActive())
                guard->checkIdleIn(qint64(std::ceil(left * 1000.0)));
            return;
        }
        // Screens that sleep show nothing: where only asking tells it, they are asked now, and a
        // "sleeping" answer ends the idea (the session is unavailable until they wake).
        if (guard->m_platform.session)
            guard->m_platform.session->askScreens();
        if (guard && guard->m_sessionAvailable && !guard->m_active)
            guard->start(configuration.presentation, false);
    });
}

} // namespace horvex
