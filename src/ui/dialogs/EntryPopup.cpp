#include "ui/dialogs/EntryPopup.h"

#include "platform/Crypto.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/Guard.h"
#include "ui/widgets/Widgets.h"

namespace tollivar::ui {

namespace {

constexpr const char* Owner = "entry dialog";

} // namespace

EntryPopup::~EntryPopup() {
    crypto::wipe(stored_);
}

void EntryPopup::copytoclip1() {
    guarded(this, [this] {
        Clipboard::instance().copy(textOf(need(username_, Owner, "username")),
                                   QStringLiteral("User name"));
    });
}

void EntryPopup::copytoclip2() {
    guarded(this, [this] {
        Clipboard::instance().copy(textOf(need(password_, Owner, "password")),
                                   QStringLiteral("Password"));
    });
}

FieldList EntryPopup::fields() const {
    return {utf8(textOf(need(title_, Owner, "title"))),
            utf8(textOf(need(username_, Owner, "username"))),
            utf8(textOf(need(password_, Owner, "password"))),
            notesStored(utf8(textOf(need(notes_, Owner, "notes"))))};
}

void EntryPopup::setFound(bool found) {
    if (found != found_) {
        found_ = found;
        emit foundChanged();
    }
}

void EntryPopup::setStatus(const QString& status) {
    if (status != status_) {
        status_ = status;
        emit statusChanged();
    }
}

void EntryPopup::setFields(const FieldList& entry) {
    if (&entry != &stored_) {
        crypto::wipe(stored_);
        stored_ = entry;
    }
    QQuickItem* inputs[] = {&need(title_, Owner, "title"), &need(username_, Owner, "username"),
                            &need(password_, Owner, "password"), &need(notes_, Owner, "notes")};
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        std::string shown = i >= entry.size() ? std::string()
                            : i == 3          ? notesShown(entry[i])
                                              : entry[i];
        crypto::WipeOnExit wipeShown(shown);
        setTextOf(*inputs[i], QString::fromStdString(shown));
        // A long text shows from its start.
        writeProperty(*inputs[i], "cursorPosition", 0);
    }
}

void EntryPopup::setTitle(const QString& title) {
    setTextOf(need(title_, Owner, "title"), title);
}

Password_Read_Write::EditOutcome EntryPopup::editEntry() {
    writeProperty(need(edittoggle_, Owner, "edittoggle"), "checked", false);
    crypto::WipedTexts saved{fields()};
    const auto outcome = vault().edit(stored_, saved.texts);
    if (outcome == Password_Read_Write::EditOutcome::Edited) {
        crypto::wipe(stored_);
        stored_ = saved.texts;
    }
    return outcome;
}

void EntryPopup::wipeSecrets() {
    crypto::wipe(stored_);
    stored_.clear();
    for (QQuickItem* input : {title_, username_, password_, notes_}) {
        if (input != nullptr) {
            clearSecret(*input);
        }
    }
    setStatus(QString());
}

QQuickItem& EntryPopup::deleteButton() const {
    return need(delete_, Owner, "deleteButton");
}

QQuickItem& EntryPopup::editButton() const {
    return need(edit_, Owner, "edit");
}

} // namespace tollivar::ui
