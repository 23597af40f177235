/*
 * Opens the dialogs that report a result: a fresh resultpop gets its message, then a frame and a
 * working `close` button.
 */
#include "ui/dialogs/ResultPop.h"

#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/Widgets.h"

namespace tollivar::ui {

Dialog* openResultDialog(Screen_Manager& manager, const DialogLook& look, const QString& message) {
    resultpop* content = manager.create<resultpop>();
    try {
        setTextOf(need(content->info(), "resultpop", "info"), message);
    } catch (...) {
        // Until Dialog::open() takes the content over, it belongs to this function.
        delete content;
        throw;
    }
    Dialog* dialog = Dialog::open(content, look);
    dialog->connectClose();
    return dialog;
}

Dialog* openFailureDialog(Screen_Manager& manager, const DialogLook& look, const QString& lead,
                          const std::exception& failure) {
    // Escaped, so that brackets in the failure text are not read as markup.
    return openResultDialog(manager, look,
                            lead + markup::escape(QString::fromUtf8(failure.what())));
}

} // namespace tollivar::ui
