#include "ui/dialogs/ResultPop.h"

#include "ui/shell/Screen_Manager.h"
#include "ui/widgets/Widgets.h"

namespace tollivar::ui {

Dialog* openResultDialog(Screen_Manager& manager, const DialogLook& look, const QString& message) {
    resultpop* content = manager.create<resultpop>();
    try {
        setTextOf(need(content->info(), "resultpop", "info"), message);
    } catch (...) {
        delete content;
        throw;
    }
    Dialog* dialog = Dialog::open(content, look);
    dialog->connectClose();
    return dialog;
}

} // namespace tollivar::ui
