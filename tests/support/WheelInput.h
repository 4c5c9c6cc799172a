#pragma once

// A notch of a mouse wheel delivered as the window system delivers one: to the widget under
// the point, marked as coming from the user, so that the application hands it on to the
// parents when that widget leaves it (a wheel sent as a plain event stops at its receiver).

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace horvex::test {

// Turns the wheel one notch (down, towards the end of a page, or up) at a point of a window;
// true when someone took it.
inline bool turnWheel(QWidget* window, QPoint at, bool down = true)
{
    QWidget* target = window->childAt(at);
    if (!target)
        target = window;
    const QPoint local = target->mapFrom(window, at);
    QWheelEvent event(local, window->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    return qApp->notify(target, &event);
}

} // namespace horvex::test
