/*
 * Makes Enter in a plain widget window click a button. An event filter on the window catches Enter
 * presses that the focused control left unused, and clicks the focused enabled button, or else the
 * visible, enabled default button. A focused list gets no click.
 */
#include "EnterPressesButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace velk {

namespace {

bool IsEnter(const QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that modifier is masked off; Shift+Enter and
    // Ctrl+Enter are left alone.
    return enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

EnterPressesButton::EnterPressesButton(QWidget* window, QPushButton* defaultButton)
    : QObject(window), window_(window), defaultButton_(defaultButton) {
    // Parented to the window, so the filter is deleted along with it.
    window->installEventFilter(this);
}

// The window sees the key once the focused control has left it unused.
bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress ||
        !IsEnter(static_cast<QKeyEvent*>(event)))
        return QObject::eventFilter(watched, event);
    QPushButton* button = buttonToPress();
    // Nothing to press, so the key goes on to Qt's normal handling.
    if (button == nullptr)
        return false;
    button->click();
    return true;
}

QPushButton* EnterPressesButton::buttonToPress() const {
    QWidget* focused = window_->focusWidget();
    if (auto* button = qobject_cast<QPushButton*>(focused))
        return button->isEnabled() ? button : nullptr;
    if (qobject_cast<QAbstractItemView*>(focused) != nullptr)
        return nullptr;
    QPushButton* fallback = defaultButton_.data();
    return fallback != nullptr && fallback->isVisible() && fallback->isEnabled() ? fallback
                                                                                 : nullptr;
}

}  // namespace velk
