/*
 * Fills a message into a result content and opens it in a dialog whose close button already works.
 */
#include "ui/ResultPop.h"

#include "ui/Screen_Manager.h"
#include "ui/Widgets.h"

namespace tollivar::ui {

DialogLook smallResultLook(const char* title, bool autoDismiss) {
    return {.title = QString::fromUtf8(title),
            .align = TitleAlign::Centre,
            .size = {400, 200},
            .background = QStringLiteral("UI/popup400x200.png"),
            .autoDismiss = autoDismiss};
}

Dialog* openResultDialog(Screen_Manager& manager, const DialogLook& look, const QString& message) {
    resultpop* content = manager.create<resultpop>();
    try {
        setTextOf(need(content->info(), "resultpop", "info"), message);
    } catch (...) {
        delete content;
        throw;
    }
    // Outside the try on purpose: Dialog::open takes over the content and frees it itself on
    // failure, so deleting it here too would free it twice.
    Dialog* dialog = Dialog::open(content, look);
    dialog->connectClose();
    return dialog;
}

} // namespace tollivar::ui
