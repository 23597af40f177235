/*
 * Ties a page to the screen manager, which is its parent item, and decides when its first input
 * may take the keyboard.
 */
#include "ui/screens/Screen.h"

#include "ui/shell/Screen_Manager.h"
#include "ui/widgets/Widgets.h"

namespace tollivar::ui {

Screen::Screen(QQuickItem* parent) : QQuickItem(parent) {}

void Screen::setName(const QString& name) {
    // Setting the same name again emits nothing, so bindings are not run for no change.
    if (name != name_) {
        name_ = name;
        emit nameChanged();
    }
}

Screen_Manager* Screen::manager() const {
    // Null without a parent, and also when the parent is some other kind of item.
    return qobject_cast<Screen_Manager*>(parentItem());
}

Screen_Manager& Screen::requireManager() const {
    Screen_Manager* found = manager();
    if (found == nullptr) {
        throw LayoutError("The screen \"" + name_.toStdString() +
                          "\" is not inside the screen manager.");
    }
    return *found;
}

void Screen::focusFirstInput() {
    Screen_Manager* shell = manager();
    if (firstInput_ != nullptr && shell != nullptr && shell->topDialog() == nullptr) {
        firstInput_->forceActiveFocus(Qt::OtherFocusReason);
    }
}

void Screen::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // manager() is worked out from the parent, so a new parent is the moment its value can change.
    if (change == ItemParentHasChanged) {
        emit managerChanged();
    }
}

} // namespace tollivar::ui
