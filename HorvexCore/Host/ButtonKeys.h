#pragma once

#include <QAbstractButton>
#include <QKeyEvent>

namespace horvex {

// Cards drawn as buttons answer Enter (main or keypad) as well as Space, as a person
// expects of a focused card. Call from keyPressEvent; false leaves the key to the button.
inline bool activateOnEnter(QAbstractButton* button, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) || !button->isEnabled())
        return false;
    button->animateClick();
    event->accept();
    return true;
}

} // namespace horvex
