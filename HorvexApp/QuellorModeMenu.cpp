/*
 * Builds the three menu entries and wires them up: start and exit call the controller directly,
 * while settings goes out as a notification. In return the controller's activeChanged signal
 * decides which of start and exit is enabled, so one of the two can be used at a time.
 */
#include "QuellorModeMenu.h"

#include "Display/QuellorModeConfiguration.h"
#include "Platform/NotificationCenter.h"
#include "QuellorModeController.h"

namespace horvex {

QKeySequence QuellorModeMenu::startShortcut() { return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A); }

QuellorModeMenu::QuellorModeMenu(QuellorModeController* controller, QWidget* parent)
    : QMenu(QStringLiteral("Quellor"), parent)
{
    setObjectName(QStringLiteral("quellor-menu"));
    m_start = addAction(QStringLiteral("Start Quellor Mode"));
    m_start->setObjectName(QStringLiteral("quellor-menu-start"));
    m_start->setShortcut(startShortcut());
    // Wherever the focus is in the application, not only in the window that holds the menu.
    m_start->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_start, &QAction::triggered, controller, [controller] { controller->startStoredPresentation(); });

    m_exit = addAction(QStringLiteral("Exit Quellor Mode"));
    m_exit->setObjectName(QStringLiteral("quellor-menu-exit"));
    connect(m_exit, &QAction::triggered, controller, [controller] { controller->stop(true); });

    addSeparator();
    m_settings = addAction(QStringLiteral("Open Quellor Mode Settings…"));
    m_settings->setObjectName(QStringLiteral("quellor-menu-settings"));
    connect(m_settings, &QAction::triggered, this,
            [] { NotificationCenter::defaultCenter().post(QuellorModeNotifications::settingsRequested()); });

    connect(controller, &QuellorModeController::activeChanged, this, [this](bool active) { refresh(active); });
    // The signal tells only of later changes, so the state at construction has to be read here.
    refresh(controller->isActive());
}

void QuellorModeMenu::refresh(bool active)
{
    // A disabled action's shortcut does not fire either, so Ctrl+Alt+A cannot start a second run
    // from here.
    m_start->setEnabled(!active);
    m_exit->setEnabled(active);
}

} // namespace horvex
