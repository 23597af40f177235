/*
 * Filters the window's events and acts on two key presses, Ctrl+L and Ctrl+N. Returning true from
 * the filter consumes the key; returning false passes it on to the focused item. Both keys depend
 * on a signed-in vault, and newEntry() can also be called directly.
 */
#include "ui/app/Shortcuts.h"

#include "ui/app/AutoLock.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/Password_Screen.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QWindow>

namespace tollivar::ui {

Shortcuts::Shortcuts(QWindow& window, Screen_Manager& shell, AutoLock& lock)
    : QObject(&shell), window_(window), shell_(shell), lock_(lock) {
    window_.installEventFilter(this);
}

bool Shortcuts::newEntry() {
    // An open dialog keeps the keyboard, so the focus is not moved to a field behind it.
    if (!signedInVault() || shell_.topDialog() != nullptr) {
        return false;
    }
    const QString current = shell_.current();
    if (current == QStringLiteral("PassDisp")) {
        if (auto* list = qobject_cast<Password_Screen*>(shell_.currentScreen())) {
            list->screenswitch(nullptr);
        }
    } else if (current != QStringLiteral("Main")) {
        return false;
    }
    Screen* main = shell_.get_screen(QStringLiteral("Main"));
    auto* title = main != nullptr ? main->property("description").value<QQuickItem*>() : nullptr;
    // Checked again because screenswitch() need not have ended on the main screen.
    if (title == nullptr || shell_.current() != QStringLiteral("Main")) {
        return false;
    }
    title->forceActiveFocus(Qt::ShortcutFocusReason);
    return true;
}

bool Shortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_ || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Ctrl alone: Ctrl+Shift+L and the like stay free for the widgets.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) {
        return false;
    }
    switch (key->key()) {
    case Qt::Key_L:
        if (!signedInVault()) {
            return false;
        }
        // Holding the keys down locks once; the repeats are still consumed.
        if (!key->isAutoRepeat()) {
            lock_.lockNow();
        }
        return true;
    case Qt::Key_N:
        return newEntry();
    default:
        return false;
    }
}

} // namespace tollivar::ui
