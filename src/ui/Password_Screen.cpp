/*
 * Shows the signed-in user's entries as a list and runs the dialogs for search, edit, deletion and
 * backup. showlist() is the centre: it reads the records into model_ and builds a fresh panel over
 * them, and edits, deletions and a closed backup dialog lead back to it. A row or a search hit
 * becomes an entry dialog through openEntry(), whose buttons lead on to a confirmation and then to
 * confirm1() for a deletion or confirm2() for an edit. forget() drops the list, its records and
 * the search text.
 */
#include "ui/Password_Screen.h"

#include "ui/Backup.h"
#include "ui/Confirmations.h"
#include "ui/Dialog.h"
#include "ui/EntryPopup.h"
#include "ui/Guard.h"
#include "ui/MasterPassword.h"
#include "ui/Screen_Manager.h"
#include "ui/VaultAccess.h"
#include "ui/Widgets.h"
#include "vault/EntryOperations.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

using tollivar::FieldList;
using tollivar::ui::Dialog;
using tollivar::ui::DialogLook;
using tollivar::ui::EntryPopup;
using tollivar::ui::TitleAlign;

namespace {

const DialogLook EntryDialog{.title = "Entry Information",
                             .align = TitleAlign::Centre,
                             .size = {400, 400},
                             .background = "UI/popup400x400.png",
                             .autoDismiss = false};
const DialogLook EditDialog{.title = "Edit Confirmation",
                            .size = {400, 200},
                            .background = "UI/popup400x200.png",
                            .autoDismiss = false};
const DialogLook DeleteDialog{.title = "Delete Confirmation",
                              .size = {400, 200},
                              .background = "UI/popup400x200.png",
                              .autoDismiss = false};

const DialogLook BackupDialog{.title = "Backup Your Data",
                              .align = TitleAlign::Centre,
                              .size = {400, 400},
                              .background = "UI/popup400x400.png",
                              .autoDismiss = true};

const QString SearchTitle = QStringLiteral("Search result");
const QString NoSuchEntry = QStringLiteral("No such entry exists");

} // namespace

// The base class completes first. Without an engine no layout is created, mainlayout_ stays unset
// and searchbar() returns null.
void Password_Screen::componentComplete() {
    SignedInScreen::componentComplete();
    tollivar::ui::guarded(this, [this] {
        QQmlEngine* engine = qmlEngine(this);
        if (engine == nullptr) {
            return;
        }
        mainlayout_ = tollivar::ui::createItem(
            *engine, "EntryListScreen.qml", *this,
            {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(this)},
             {QStringLiteral("imageBase"), imageBase()}},
            "The entry list screen");
    });
}

QUrl Password_Screen::imageBase() const {
    // Images are named relative to the layout file, which sits in the working folder.
    QQmlContext* context = qmlContext(this);
    // The closing slash matters: a name such as a.png resolved against UI/ gives UI/a.png, but
    // against UI it would replace the folder name and give a.png.
    const QUrl folder(QStringLiteral("UI/"));
    return context != nullptr ? context->resolvedUrl(folder)
                              : QUrl::fromLocalFile(QStringLiteral("UI/"));
}

QQuickItem* Password_Screen::searchbar() const {
    return mainlayout_ ? mainlayout_->findChild<QQuickItem*>(QStringLiteral("searchbar")) : nullptr;
}

void Password_Screen::showlist(const QVariant&) {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& row = need(mainlayout_, "Password_Screen", "mainlayout");
        // The old panel is bound to model_, so it is deleted at once, before the model is
        // refilled.
        if (panel_) {
            delete panel_.data();
        }
        // The state changes only after the records have been read, so a failed read leaves it at
        // NoVault, as a missing entries file does.
        VaultState state = VaultState::NoVault;
        std::vector<std::string> records;
        vaultCall(this, [&] {
            if (vault().hasEntriesFile()) {
                records = vault().records();
                state = records.empty() ? VaultState::EmptyVault : VaultState::Entries;
            }
        });
        model_.reset(std::move(records));
        const QQuickWindow* shown = window();
        // A screen that is in no window yet has no height to pass on, so 600 is used.
        panel_ = createItem(
            *qmlEngine(this), "EntryListPanel.qml", row,
            {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(this)},
             {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model_)},
             {QStringLiteral("imageBase"), imageBase()},
             {QStringLiteral("vaultState"), static_cast<int>(state)},
             {QStringLiteral("windowHeight"), QVariant(shown != nullptr ? shown->height() : 600)}},
            "The entry list");
    });
}

void Password_Screen::Backup() {
    tollivar::ui::guarded(this, [this] {
        // The leading :: names the class, since inside this method plain Backup is the method
        // itself.
        Dialog* dialog = Dialog::open(requireManager().create<::Backup>(), BackupDialog);
        dialog->connectClose();
        // A restore may have brought back other entries, or files this key cannot open. A
        // sign-out closes the dialog too, and then there is no list to rebuild.
        dialog->onDismiss(this, [this] {
            if (tollivar::ui::signedInVault()) {
                showlist();
            }
        });
    });
}

void Password_Screen::searchresult(QQuickItem*) {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& bar = need(searchbar(), "Password_Screen", "searchbar");
        FieldList found;
        const bool read = vaultCall(this, [&] { found = vault().find(utf8(textOf(bar))); });
        setTextOf(bar, QString());
        // A failed read also leaves found empty, so it must be told apart here from a search
        // without a hit.
        if (!read) {
            return;
        }
        auto* content = requireManager().create<search_popup>();
        // The placeholder fills all four inputs, and only the close button is connected, as there
        // is no entry to edit or delete.
        if (found.empty()) {
            content->setFields({NoSuchEntry.toStdString(), NoSuchEntry.toStdString(),
                                NoSuchEntry.toStdString(), NoSuchEntry.toStdString()});
            DialogLook look = EntryDialog;
            look.title = SearchTitle;
            Dialog* dialog = Dialog::open(content, look);
            onPress(content->closeButton(), content,
                    [this, dialog] { DismissAndTriggerCancel(dialog); });
            return;
        }
        openEntry(content, found, SearchTitle, true);
    });
}

void Password_Screen::poppassword(int row) {
    tollivar::ui::guarded(this, [this, row] {
        openEntry(requireManager().create<passwordpopup>(), model_.entry(row), EntryDialog.title,
                  false);
    });
}

// The look is copied because title and autoDismiss differ between callers: a search hit passes
// true, a list row false.
void Password_Screen::openEntry(EntryPopup* content, const FieldList& entry, const QString& title,
                                bool autoDismiss) {
    using tollivar::ui::onPress;
    content->setFields(entry);
    DialogLook look = EntryDialog;
    look.title = title;
    look.autoDismiss = autoDismiss;
    Dialog* dialog = Dialog::open(content, look);
    onPress(content->closeButton(), content, [this, dialog] { DismissAndTriggerCancel(dialog); });
    onPress(content->deleteButton(), content,
            [this, content, dialog] { DeleteAndRefresh(content, dialog); });
    // The handler keeps its own copy of the entry as it was opened, because the inputs change
    // while the user types and the edit needs the old texts beside the new.
    onPress(content->editButton(), content, [this, content, entry] { editflow(content, entry); });
}

void Password_Screen::DismissAndTriggerCancel(Dialog* entryDialog) {
    entryDialog->dismiss();
}

void Password_Screen::editflow(EntryPopup* content, const FieldList& entry) {
    auto* question = requireManager().create<Edit_Confirmation>();
    Dialog* confirmation = Dialog::open(question, EditDialog);
    confirmation->connectClose();
    tollivar::ui::onPress(
        tollivar::ui::need(question->yes(), "Edit_Confirmation", "yes"), question,
        [this, content, entry, confirmation] { confirm2(content, entry, confirmation); });
}

// Only texts that storable() accepts reach the vault. On a clash the old title goes back into its
// input, while the other inputs keep what was typed. Either way the confirmation closes and the
// list is rebuilt, and the entry dialog stays open.
void Password_Screen::confirm2(EntryPopup* content, const FieldList& entry, Dialog* confirmation) {
    using namespace tollivar::ui;
    if (storable(this, content->fields(), &entry)) {
        vaultCall(this, [&] {
            if (content->editEntry(entry) == Password_Read_Write::EditOutcome::Clash) {
                content->setTitle(QString::fromStdString(entry.at(0)));
            }
        });
    }
    confirmation->dismiss();
    showlist();
}

void Password_Screen::DeleteAndRefresh(EntryPopup* content, Dialog* entryDialog) {
    auto* question = requireManager().create<Delete_Confirmation>();
    Dialog* confirmation = Dialog::open(question, DeleteDialog);
    confirmation->connectClose();
    tollivar::ui::onPress(tollivar::ui::need(question->yes(), "Delete_Confirmation", "yes"),
                          question, [this, content, entryDialog, confirmation] {
                              confirm1(content, entryDialog, confirmation);
                          });
}

void Password_Screen::confirm1(EntryPopup* content, Dialog* entryDialog, Dialog* confirmation) {
    using namespace tollivar::ui;
    // The content goes with its dialog, so the texts to delete are taken before it closes.
    FieldList shown = content->fields();
    confirmation->dismiss();
    entryDialog->dismiss();
    Clock& clock = requireManager().clock();
    // Both steps are left to the clock, the removal first so that the rebuilt list no longer holds
    // the entry. The outer callback copies shown, because this method may have returned by then;
    // the inner one can refer to that copy.
    clock.once(this, [this, shown] { vaultCall(this, [&shown] { vault().remove(shown); }); });
    clock.once(this, [this] { showlist(); });
}

void Password_Screen::screenswitch(QQuickItem*) {
    tollivar::ui::guarded(this, [this] {
        Screen_Manager& shell = requireManager();
        // Set before the switch, so that the change to Main takes no time.
        shell.setTransitionDuration(0.0);
        shell.setCurrent(QStringLiteral("Main"));
    });
}

// A missing search bar is no failure here, so the pointer is tested rather than passed to need().
void Password_Screen::clear() {
    tollivar::ui::guarded(this, [this] {
        if (QQuickItem* bar = searchbar()) {
            tollivar::ui::setTextOf(*bar, QString());
        }
    });
}

// The panel goes before the model it shows, as in showlist().
void Password_Screen::forget() {
    clear();
    if (panel_) {
        delete panel_.data();
    }
    model_.reset({});
}
