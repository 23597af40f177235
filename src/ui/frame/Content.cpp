/*
 * Gives a dialog's content its way back to the screen manager and the dialog stack, and announces
 * a changed refusal reason to the layout.
 */
#include "ui/frame/Content.h"

#include "ui/widgets/Widgets.h"

namespace tollivar::ui {

Content::Content(QQuickItem* parent) : QQuickItem(parent) {}

QQuickItem& Content::closeButton() const {
    return need(close_, metaObject()->className(), "close");
}

Screen_Manager* Content::manager() const {
    // The raw pointer would not notice the manager's deletion; managerAlive_ turns null with it.
    return managerAlive_ ? manager_ : nullptr;
}

Screen_Manager& Content::requireManager() const {
    Screen_Manager* found = manager();
    if (found == nullptr) {
        throw LayoutError(std::string(metaObject()->className()) +
                          " was made outside the screen manager.");
    }
    return *found;
}

DialogStack* Content::dialogStack() const {
    return managerAlive_ ? dialogStack_ : nullptr;
}

void RefusalContent::setReason(const QString& reason) {
    // Setting the same reason again emits nothing.
    if (reason != reason_) {
        reason_ = reason;
        emit reasonChanged();
    }
}

} // namespace tollivar::ui
