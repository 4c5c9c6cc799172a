#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace horvex {

// What every application's main window offers on this desktop: File ▸ Quit (Ctrl+Q),
// Help ▸ Rarirad Erud Help (F1) and About, and full screen. The settings sheet's full-screen
// command toggles it, F11 toggles it and Escape leaves it; leaving gives the window back the
// size it had. In full screen the menu bar is hidden; the menus' keys still work.
class MainWindowCommands : public QObject {
    Q_OBJECT
public:
    // Builds the File menu before `quellorMenu` and the Help menu after it on `bar`.
    MainWindowCommands(QWidget* window, QMenuBar* bar, QMenu* quellorMenu, QObject* parent = nullptr);
    ~MainWindowCommands() override;

    QAction* quitAction() const { return m_quit; }
    QAction* aboutAction() const { return m_about; }
    QAction* helpAction() const { return m_help; }

    // The help built into the program, opened at its top; the window already open comes forward.
    void showHelp();
    QWidget* helpViewer() const { return m_helpViewer; }

    void toggleFullScreen();
    void enterFullScreen();
    void leaveFullScreen();
    bool inFullScreen() const { return m_fullScreen; }

    // While this answers true (the passive display is up), F11 and Escape are left to the
    // window's content.
    std::function<bool()> keysTakenElsewhere;

    // Puts `window` full screen over its whole screen: in the window manager's full-screen
    // state where one runs (no frame, above panels), covering the screen by hand where none
    // does or where it has not done so after a moment.
    static void showFullScreenCovering(QWidget* window);
    // Takes `window` out of full screen as a framed window wholly on its screen; without a
    // window manager it gets `normalGeometry` back (when valid).
    static void showNormalOnScreen(QWidget* window, const QRect& normalGeometry);
    // How long a window manager is given to answer a change of the full-screen state.
    static constexpr int windowManagerMomentMs = 1500;
    static QString aboutText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QPointer<QMenuBar> m_bar;
    QAction* m_quit = nullptr;
    QAction* m_about = nullptr;
    QAction* m_help = nullptr;
    QPointer<QWidget> m_helpViewer;
    bool m_fullScreen = false;
    QRect m_normalGeometry;
};

} // namespace horvex
