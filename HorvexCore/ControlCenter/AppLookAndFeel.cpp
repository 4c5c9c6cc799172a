#include "ControlCenter/AppLookAndFeel.h"

#include "Model/FacePalette.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QWidget>

namespace horvex {

namespace AppTheme {

QColor cyan() { return HorvexTheme::cyan().toQColor(); }
QColor amber() { return HorvexTheme::amber().toQColor(); }
QColor background() { return HorvexTheme::background().toQColor(); }

} // namespace AppTheme

void AppLookAndFeel::install()
{
    qApp->setStyle(new AppStyle);
    EnterPressesButtons::install();
    WheelFocus::install();
    QPalette p;
    const QColor base = AppTheme::background();
    // Controls sit a step above the background, with outlines light enough to read.
    const QColor raised(44, 49, 60);
    p.setColor(QPalette::Window, base);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(34, 38, 48));
    p.setColor(QPalette::Light, QColor(86, 94, 110));
    p.setColor(QPalette::Midlight, QColor(70, 77, 92));
    p.setColor(QPalette::Mid, QColor(96, 104, 120));
    p.setColor(QPalette::Dark, QColor(24, 27, 34));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::AlternateBase, base.lighter(130));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, raised);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, AppTheme::cyan().darker(140));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, raised);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 110));
    p.setColor(QPalette::Link, AppTheme::cyan());
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 90));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 90));
    qApp->setPalette(p);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    qApp->setFont(font);
}

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QColor AppStyle::focusColor() { return HorvexTheme::cyan().toQColor(); }

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element != PE_FrameFocusRect) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // As every desktop does: the ring appears once the keyboard moves the focus, not after a click.
    if (!(option->state & State_KeyboardFocusChange))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(focusColor(), focusWidth));
    painter->setBrush(Qt::NoBrush);
    const double inset = focusWidth / 2;
    // A push button's ring follows its edge, whatever padding its style sheet gives the text.
    const QRectF ring = qobject_cast<const QPushButton*>(widget) ? QRectF(widget->rect()) : QRectF(option->rect);
    painter->drawRoundedRect(ring.adjusted(inset, inset, -inset, -inset), 6, 6);
    painter->restore();
}

void EnterPressesButtons::install()
{
    if (!qApp || qApp->findChild<EnterPressesButtons*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new EnterPressesButtons(qApp));
}

bool EnterPressesButtons::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled() || qobject_cast<QCheckBox*>(button) ||
        qobject_cast<QRadioButton*>(button))
        return false;
    // One press for one press: a held key does not repeat the button.
    if (!key->isAutoRepeat())
        button->animateClick();
    return true;
}

void WheelFocus::install()
{
    static WheelFocus* installed = nullptr;
    if (installed || !qApp)
        return;
    installed = new WheelFocus(qApp);
    qApp->installEventFilter(installed);
    // Controls made before the rule arrived follow it as well.
    for (QWidget* widget : QApplication::allWidgets())
        keepWheelFromFocusing(widget);
}

bool WheelFocus::turnsWithWheel(const QWidget* widget)
{
    if (qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTabBar*>(widget))
        return true;
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

void WheelFocus::keepWheelFromFocusing(QWidget* widget)
{
    // Qt gives the focus to a control under the pointer, before anyone else sees the wheel,
    // when its policy says the wheel focuses it (a choice box's and a spin box's do).
    if (widget->focusPolicy() == Qt::WheelFocus && turnsWithWheel(widget))
        widget->setFocusPolicy(Qt::StrongFocus);
}

bool WheelFocus::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (watched->isWidgetType())
            keepWheelFromFocusing(static_cast<QWidget*>(watched));
        break;
    case QEvent::Wheel:
        if (watched->isWidgetType()) {
            const auto* widget = static_cast<QWidget*>(watched);
            if (!widget->hasFocus() && turnsWithWheel(widget)) {
                // Stopped here unanswered: the application hands the wheel on to the control's
                // parent, and up to the scroll area that holds it.
                event->ignore();
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace horvex
