#include "Host/WheelFocus.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

namespace horvex {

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
