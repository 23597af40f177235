/*
 * Connects the four text inputs of the entry dialog with the vault's field list and the clipboard.
 * setFields() fills the inputs, fields() reads back what they hold now, and editEntry() sends both
 * the old entry and the current texts to the vault. The field order is title, username, password,
 * notes, and both directions rely on it.
 */
#include "ui/EntryPopup.h"

#include "ui/Clipboard.h"
#include "ui/Guard.h"
#include "ui/Screen_Manager.h"
#include "ui/VaultAccess.h"
#include "ui/Widgets.h"

namespace tollivar::ui {

namespace {

constexpr const char* Owner = "entry dialog";

} // namespace

void EntryPopup::copytoclip1() {
    guarded(this,
            [this] { Clipboard::instance().copy(textOf(need(username_, Owner, "username"))); });
}

void EntryPopup::copytoclip2() {
    guarded(this,
            [this] { Clipboard::instance().copy(textOf(need(password_, Owner, "password"))); });
}

FieldList EntryPopup::fields() const {
    return {utf8(textOf(need(title_, Owner, "title"))),
            utf8(textOf(need(username_, Owner, "username"))),
            utf8(textOf(need(password_, Owner, "password"))),
            notesStored(utf8(textOf(need(notes_, Owner, "notes"))))};
}

void EntryPopup::setFields(const FieldList& entry) {
    // All four inputs are looked up before the first is written. An entry of two fields fills
    // title and username and blanks the rest; fields past the fourth are ignored. Index 3 is the
    // notes, which pass through notesShown() here and notesStored() in fields().
    QQuickItem* inputs[] = {&need(title_, Owner, "title"), &need(username_, Owner, "username"),
                            &need(password_, Owner, "password"), &need(notes_, Owner, "notes")};
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        if (i >= entry.size()) {
            setTextOf(*inputs[i], QString());
        } else {
            setTextOf(*inputs[i], QString::fromStdString(i == 3 ? notesShown(entry[i]) : entry[i]));
        }
    }
}

void EntryPopup::setTitle(const QString& title) {
    setTextOf(need(title_, Owner, "title"), title);
}

Password_Read_Write::EditOutcome EntryPopup::editEntry(const FieldList& entry) {
    writeProperty(need(edittoggle_, Owner, "edittoggle"), "checked", false);
    return vault().edit(entry, fields());
}

QQuickItem& EntryPopup::deleteButton() const {
    return need(delete_, Owner, "deleteButton");
}

QQuickItem& EntryPopup::editButton() const {
    return need(edit_, Owner, "edit");
}

} // namespace tollivar::ui
