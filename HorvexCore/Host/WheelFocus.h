#pragma once

#include <QObject>

class QWidget;

namespace horvex {

// A control that the wheel turns (a choice box, a spin box, a slider, a tab bar) takes the
// wheel only while it has the keyboard focus. Unfocused, it passes the wheel on to what holds
// it, so a page scrolled under a resting pointer scrolls on, and no setting changes because a
// control happened to pass beneath the pointer on the way. The wheel never gives such a
// control the focus either: a click or the Tab key does.
//
// One rule for the whole program, installed on the application once: every control, on any
// page, sheet or dialog, made before or after, follows it.
class WheelFocus : public QObject {
public:
    static void install();
    // Whether the wheel changes this widget's value (a scroll bar only scrolls: not a control here).
    static bool turnsWithWheel(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    static void keepWheelFromFocusing(QWidget* widget);
};

} // namespace horvex
