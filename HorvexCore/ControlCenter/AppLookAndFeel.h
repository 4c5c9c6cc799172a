#pragma once

// How the application looks and how its controls take input, in every window of both programs
// (the app and the desktop widgets): the dark palette and font, one focus ring, Enter pressing
// buttons, and the wheel turning only a control that has the keyboard. Each program calls
// `AppLookAndFeel::install()` once, before its first window.

#include <QColor>
#include <QObject>
#include <QProxyStyle>

class QWidget;

namespace horvex {

namespace AppLookAndFeel {
// Sets the style, palette and font on the application and installs the input rules below, once
// (each rule is installed once however often it is asked).
void install();
} // namespace AppLookAndFeel

// The application's colours, for the control center's own drawing.
namespace AppTheme {
QColor cyan();
QColor amber();
QColor background();
} // namespace AppTheme

// The application's widget style: Fusion, with one focus ring for every control that has the
// keyboard. Fusion's own ring is the dark highlight, which cannot be found on the dark theme,
// and buttons with style sheets of their own would show none; they all draw through here.
class AppStyle : public QProxyStyle {
    Q_OBJECT
public:
    AppStyle();
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    // The ring's colour and width, for controls that draw their own frame.
    static QColor focusColor();
    static constexpr double focusWidth = 2.0;
};

// Enter (main or keypad) presses the focused button as Space does, in every window of the
// application: push buttons, tool buttons and the cards drawn as buttons alike. Check boxes and
// radio buttons keep Space alone, as a form expects. Installed once on the application.
class EnterPressesButtons : public QObject {
    Q_OBJECT
public:
    explicit EnterPressesButtons(QObject* parent = nullptr) : QObject(parent) {}
    // Installs the filter on the application, once however often it is asked.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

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
