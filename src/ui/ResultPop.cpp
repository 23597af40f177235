#include "ui/ResultPop.h"

#include "ui/Screen_Manager.h"
#include "ui/Widgets.h"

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
