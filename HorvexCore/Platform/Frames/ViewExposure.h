#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace horvex {

// Whether anyone can see a view's picture: the view is shown; its window is neither minimised
// nor withdrawn by the window system (another workspace, unmapped); no window of ours that
// covers whole screens (Quellor Mode) lies over it; and the screens are awake. A view that
// cannot be seen need draw nothing; `changed` tells it the moment it can be seen again.
class ViewExposure : public QObject {
    Q_OBJECT
public:
    // Watches `view` (and becomes its child).
    explicit ViewExposure(QWidget* view);
    ~ViewExposure() override;

    bool canBeSeen() const;
    // The view is about to draw a frame: whether the screens sleep is asked now, where it must be
    // asked at all (see setAskBeforeDrawing), and then whether the view can be seen. A view that
    // learns here that it cannot hears it through `changed` before this returns.
    bool readyToDraw();

    // Process-wide: a window that covers its whole screen and everything under it while shown.
    static void addCoveringWindow(QWidget* window);
    static void removeCoveringWindow(QWidget* window);
    // Process-wide: the screens are asleep (blanked by power saving); nothing shows.
    static void setScreensAsleep(bool asleep);
    static bool screensAsleep();
    // Process-wide: what asks whether the screens sleep, where no signal tells it (its answer
    // comes back through setScreensAsleep). Asked only as a view is about to draw; unset,
    // nothing is asked.
    static void setAskBeforeDrawing(std::function<void()> ask);
    // Whether views are to ask it (readyToDraw) every few seconds while they draw.
    static bool asksBeforeDrawing();
    // Process-wide: whether some watched view would draw were the screens awake (what tells when
    // they sleep and wake is needed only then); `changed` hears each turn of it while `context`
    // lives.
    static bool anyViewShown();
    static QMetaObject::Connection whenAnyViewShownChanges(QObject* context, std::function<void(bool)> changed);

signals:
    // The answer of canBeSeen() has turned.
    void changed(bool seen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void recheck();
    // Seen but for sleeping screens.
    bool shownAwake() const;
    void noteShown();

    QWidget* m_view;
    QPointer<QWidget> m_topLevel;
    QPointer<QObject> m_handle;
    bool m_withdrawn = false; // the window system said the window is not exposed
    bool m_seen = false;
};

} // namespace horvex
