#include "ui/frame/Keyboard.h"

#include "ui/frame/Content.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/TabOrder.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

namespace tollivar::ui {

namespace {

bool inherits(const QObject* object, const char* className) {
    return object != nullptr && object->inherits(className);
}

bool isButton(const QQuickItem* item) {
    return inherits(item, "QQuickAbstractButton");
}

bool isMultiLine(const QQuickItem* item) {
    return inherits(item, "QQuickTextEdit");
}

} // namespace

Keyboard::Keyboard(QObject* parent, DialogStack& dialogs,
                   std::function<QList<QQuickItem*>()> screenStops)
    : QObject(parent), dialogs_(dialogs), screenStops_(std::move(screenStops)) {}

void Keyboard::attach(QQuickWindow* window) {
    if (window == window_) {
        return;
    }
    if (window_) {
        window_->removeEventFilter(this);
        window_->disconnect(this);
    }
    window_ = window;
    if (window_) {
        window_->installEventFilter(this);
        connect(window_, &QQuickWindow::activeFocusItemChanged, this, &Keyboard::focusChanged);
    }
}

Dialog* Keyboard::topDialog() const {
    return dialogs_.takingInput();
}

QList<QQuickItem*> Keyboard::stops() const {
    if (Dialog* top = topDialog()) {
        return tabStops(top->popupItem());
    }
    return screenStops_();
}

void Keyboard::moveFocus(bool forward) {
    QQuickItem* focused = window_ ? window_->activeFocusItem() : nullptr;
    if (QQuickItem* next = nextTabStop(stops(), focused, forward)) {
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }
}

void Keyboard::focusChanged() {
    if (guarding_ || !window_) {
        return;
    }
    Dialog* top = topDialog();
    if (top == nullptr) {
        return;
    }
    QQuickItem* focused = window_->activeFocusItem();
    // None at all: the window itself lost the keyboard, and gets it back where it was.
    if (focused == nullptr) {
        return;
    }
    if (top->holds(focused)) {
        top->focusedInside(focused);
        return;
    }
    // Nothing beneath the newest dialog takes the keyboard while it is open.
    guarding_ = true;
    top->takeFocus();
    guarding_ = false;
}

void Keyboard::pressAsSpace() {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(window_, &space);
    }
}

bool Keyboard::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress) {
        return QObject::eventFilter(watched, event);
    }
    auto* key = static_cast<QKeyEvent*>(event);
    Dialog* top = topDialog();
    if (top != nullptr && !top->holds(window_->activeFocusItem())) {
        top->takeFocus();
    }
    QQuickItem* focused = window_->activeFocusItem();
    switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            return false;
        }
        moveFocus(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isButton(focused)) {
            if (!key->isAutoRepeat()) {
                pressAsSpace();
            }
            return true;
        }
        if (isMultiLine(focused)) {
            // Typed notes gain no line break; Enter does what it does elsewhere in the dialog.
            if (top != nullptr) {
                QMetaObject::invokeMethod(top->frame(), "pressDefault");
            }
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (top == nullptr) {
            return false;
        }
        // A held Escape closes one dialog, not every one beneath it too.
        if (key->isAutoRepeat()) {
            return true;
        }
        if (top->look().autoDismiss) {
            top->dismiss();
        } else if (QQuickItem* close = top->content()->property("close").value<QQuickItem*>();
                   close != nullptr && close->isVisible() && close->isEnabled()) {
            // Only its close button closes this dialog: Escape presses it, so that whatever
            // hangs on it runs as for a click.
            QMetaObject::invokeMethod(close, "clicked");
        }
        return true;
    default:
        return false;
    }
}

} // namespace tollivar::ui
