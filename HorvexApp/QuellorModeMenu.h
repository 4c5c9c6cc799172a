#pragma once

#include <QMenu>

namespace horvex {

class QuellorModeController;

// The "Quellor" menu of the menu bar: start (Ctrl+Alt+A) and exit Quellor Mode on every
// display, and open its settings in the control center. Entries follow the controller's state.
class QuellorModeMenu : public QMenu {
    Q_OBJECT
public:
    QuellorModeMenu(QuellorModeController* controller, QWidget* parent);

    QAction* startAction() const { return m_start; }
    QAction* exitAction() const { return m_exit; }
    QAction* settingsAction() const { return m_settings; }

    static QKeySequence startShortcut();

private:
    void refresh(bool active);

    QAction* m_start = nullptr;
    QAction* m_exit = nullptr;
    QAction* m_settings = nullptr;
};

} // namespace horvex
