#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace horvex {
class RootView;
class QuellorModeController;
class MainWindowCommands;
class PassiveDisplayPresenter;
}

// For automated interface tests only (behind the test-switch gate): writes, several times a
// second, where every named widget of the visible windows is on screen and what the window
// shows, so a test driving the real program with X input knows where to click.
class TestProbe : public QObject {
    Q_OBJECT
public:
    TestProbe(QString path, horvex::RootView* root, QObject* parent = nullptr);
    void setQuellorModeController(horvex::QuellorModeController* controller) { m_quellor = controller; }
    // The main window's size and full-screen state, and what the passive display shows.
    void setMainWindow(QWidget* window, horvex::MainWindowCommands* commands, horvex::PassiveDisplayPresenter* passive)
    {
        m_window = window;
        m_commands = commands;
        m_passive = passive;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write();

    QString m_path;
    horvex::RootView* m_root;
    horvex::QuellorModeController* m_quellor = nullptr;
    QWidget* m_window = nullptr;
    horvex::MainWindowCommands* m_commands = nullptr;
    horvex::PassiveDisplayPresenter* m_passive = nullptr;
    QTimer m_timer;
    QByteArray m_last;
    // How often Qt painted each Quellor Mode presentation view (its frames painted through Qt's
    // backing store, rather than sent straight to the window).
    QHash<const QObject*, quint64> m_paints;
};
