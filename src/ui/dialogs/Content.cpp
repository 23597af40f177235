/*
 * Gives dialog contents checked access to their close button and screen manager, and announces
 * changed refusal reasons.
 */
#include "ui/dialogs/Content.h"

#include "ui/shell/Screen_Manager.h"
#include "ui/widgets/Widgets.h"

namespace tollivar::ui {

Content::Content(QQuickItem* parent) : QQuickItem(parent) {}

QQuickItem& Content::closeButton() const {
    // metaObject() is virtual, so the name passed is that of the derived class, such as Welcome.
    return need(close_, metaObject()->className(), "close");
}

Screen_Manager& Content::requireManager() const {
    if (manager_ == nullptr) {
        throw LayoutError(std::string(metaObject()->className()) +
                          " was made outside the screen manager.");
    }
    return *manager_;
}

void RefusalContent::setReason(const QString& reason) {
    // Setting the same text again emits nothing, which spares the bindings a needless update.
    if (reason != reason_) {
        reason_ = reason;
        emit reasonChanged();
    }
}

} // namespace tollivar::ui
