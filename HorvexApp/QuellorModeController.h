#pragma once

#include "QuellorModePlatform.h"

#include <QObject>
#include <QPointF>
#include <QFileSystemWatcher>
#include <QTimer>
#include <memory>
#include <vector>

namespace horvex {

// Runs Quellor Mode: the stored presentation full screen on every display at once, above
// every other window, started on request or after the configured idle time, ended by input
// (any key at once; after a short arming delay also a click, a scroll, a gesture or a pointer
// move of 12 points), by the exit button or the menu, by sleep, lock and session changes, by a
// change of the screens and at the end of the process. Ending by input gives the focus back
// to the application that had it; the other endings leave the focus where it is.
class QuellorModeController : public QObject {
    Q_OBJECT
public:
    struct Timing {
        // The shortest wait between two idle checks. Otherwise each check waits as long as the
        // idle time still needs to reach the automatic start's: it grows no faster than the clock.
        int shortestIdleWaitMs = 1000;
        int armingDelayMs = 450;
    };

    explicit QuellorModeController(QuellorModePlatform platform, QObject* parent = nullptr);
    QuellorModeController(QuellorModePlatform platform, Timing timing, QObject* parent = nullptr);
    ~QuellorModeController() override;

    bool isActive() const { return m_active; }

    // Stores the normalised presentation as the one the next automatic start shows, then
    // shows it (replacing a run without giving the focus away). `manual` is true for a start
    // the user asked for and false for the idle check's.
    void start(const SaverPresentation& presentation, bool manual);
    // Shows a presentation the way a manual start does, without making it the stored one.
    void preview(const SaverPresentation& presentation);
    // The menu's and the start request's start: the stored presentation, manually.
    void startStoredPresentation();
    // Safe when nothing runs. `restoringPreviousApplication` is true when the user ended the run.
    void stop(bool restoringPreviousApplication);

    // The platform's events, also reachable for tests.
    // Returns true when the event is swallowed.
    bool handleEvent(QuellorInputType type);
    void handleSessionEvent(QuellorSessionEvent event);
    void handleScreenParametersChanged();
    void checkIdle();

    // State that the menu and tests read.
    bool inputArmed() const { return m_inputArmed; }
    bool sessionAvailable() const { return m_sessionAvailable; }
    bool cursorHidden() const { return m_cursorHidden; }
    bool keepAwakeHeld() const { return m_keepAwakeHeld; }
    bool monitorInstalled() const { return m_monitorInstalled; }
    // Whether the idle time is checked now and then (only while an automatic start is set).
    // How long the next check waits: idleCheckWait(); -1 when none is armed.
    bool idleCheckRunning() const { return m_idleTimer.isActive(); }
    int idleCheckWait() const { return m_idleTimer.isActive() ? m_idleTimer.interval() : -1; }
    int windowCount() const { return int(m_windows.size()); }
    QPointF pointerOrigin() const { return m_pointerOrigin; }

    // The minimum squared pointer travel, in points², that ends an armed run.
    static constexpr double pointerThresholdSquared = 144;

signals:
    // Announced on every change of the running state, and on every stop.
    void activeChanged(bool active);

private:
    void begin(const SaverPresentation& presentation, bool manual, bool storeAsConfiguration);
    void armInput();
    void setActive(bool active);
    void followAutomaticStart();
    void followScreens();
    // The next idle check in `ms` (at least the shortest wait).
    void checkIdleIn(qint64 ms);
    QuellorModePlatform m_platform;
    Timing m_timing;

    bool m_active = false;
    std::vector<std::unique_ptr<QuellorWindow>> m_windows;
    bool m_monitorInstalled = false;
    QTimer m_idleTimer;
    // The settings folder, to learn when an automatic start is chosen (here or in another
    // process) while the idle timer rests.
    QFileSystemWatcher m_settingsFolder;
    QTimer m_armingTimer;
    bool m_idleQueryPending = false;
    bool m_keepAwakeHeld = false;
    std::optional<QuellorApplication> m_previousApplication;
    QPointF m_pointerOrigin;
    bool m_inputArmed = false;
    bool m_cursorHidden = false;
    bool m_sessionAvailable = true;
};

} // namespace horvex
