#include "ControlCenter/AppStyle.h"

#include "Model/FacePalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace horvex {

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

} // namespace horvex
