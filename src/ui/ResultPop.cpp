#include "ui/ResultPop.h"

#include "ui/Screen_Manager.h"
#include "ui/Widgets.h"

namespace tollivar::ui {

Dialog* openResultDialog(Screen_Manager& manager, const DialogSpec& spec, const QString& message) {
    resultpop* content = manager.create<resultpop>();
    try {
        setTextOf(need(content->info(), "resultpop", "info"), message);
    } catch (...) {
        delete content;
        throw;
    }
    Dialog* dialog = Dialog::open(content, spec);
    dialog->connectClose();
    return dialog;
}

} // namespace tollivar::ui
