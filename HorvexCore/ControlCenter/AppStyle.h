#pragma once

#include <QProxyStyle>

namespace horvex {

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

} // namespace horvex
