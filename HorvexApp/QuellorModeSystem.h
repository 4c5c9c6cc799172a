#pragma once

#include "QuellorModePlatform.h"

#include <QObject>
#include <QPointer>
#include <QScreen>

namespace horvex {

class ScreenDataStore;

// The desktop's screens as Qt sees them: added, removed or resized screens are reported;
// a change of the area that panels leave free is not.
class QtQuellorScreens : public QObject {
    Q_OBJECT
public:
    explicit QtQuellorScreens(QObject* parent = nullptr);
    // The primary screen first.
    QList<QuellorScreen> screens() const;

signals:
    void parametersChanged();

private:
    void watch(QScreen* screen);
    void changed();
};

// Hands the application's input to the controller while a run lasts. It sees what reaches
// this application only, which is why a run takes the keyboard first.
class QtQuellorInputMonitor : public QObject {
    Q_OBJECT
public:
    using Handler = QuellorInputMonitor::Handler;
    explicit QtQuellorInputMonitor(QObject* parent = nullptr);
    ~QtQuellorInputMonitor() override;
    bool install(Handler handler);
    void remove();
    // What an event is to the controller; nothing for events it never hears of.
    static std::optional<QuellorInputType> classify(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
    // A key whose shortcut check ended a run: its press is not delivered either.
    std::optional<int> m_swallowKey;
};

// Everything Quellor Mode needs of this desktop (X11 or Wayland through Qt, D-Bus services).
// `dataStore` feeds the windows and is started by every run.
QuellorModePlatform makeSystemQuellorModePlatform(ScreenDataStore* dataStore);

} // namespace horvex
