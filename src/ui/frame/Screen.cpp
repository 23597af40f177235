#include "ui/frame/Screen.h"

#include "ui/frame/TabOrder.h"
#include "ui/widgets/Widgets.h"

namespace tollivar::ui {

Screen::Screen(QQuickItem* parent) : QQuickItem(parent) {}

void Screen::setName(const QString& name) {
    if (name != name_) {
        name_ = name;
        emit nameChanged();
    }
}

Screen_Manager* Screen::manager() const {
    // managerItem_ turns null when the manager is destroyed, while manager_ would dangle; so the
    // first decides whether the second may be used.
    return managerItem_ ? manager_ : nullptr;
}

void Screen::setManager(Screen_Manager* manager, QQuickItem* item) {
    manager_ = manager;
    managerItem_ = item;
    emit managerChanged();
}

Screen_Manager& Screen::requireManager() const {
    Screen_Manager* found = manager();
    if (found == nullptr) {
        throw LayoutError("The screen \"" + name_.toStdString() +
                          "\" is not inside the screen manager.");
    }
    return *found;
}

QList<QQuickItem*> Screen::tabStops() const {
    return tollivar::ui::tabStops(const_cast<Screen*>(this));
}

// Does nothing for a screen without a first input.
void Screen::focusFirstInput() {
    if (firstInput_ != nullptr) {
        firstInput_->forceActiveFocus(Qt::OtherFocusReason);
    }
}

} // namespace tollivar::ui
