/*
 * Shows the signed-in user's entries in a list, and runs the dialogs that copy, edit, delete,
 * search, merge and audit them. model_ holds the records and outlives the panel, which rebuildList
 * deletes and builds anew around it. Two row numbers are in use: the view's row, after sorting and
 * filtering, and the stored row, a position in model_.records(); dialogs and deletes go by the
 * stored one. Edits, deletes, restores and merges lead back to showlist, and changes to the
 * entries file from elsewhere arrive through watcher_ and a quiet timer. forget stops the watching
 * and empties list and model at sign-out.
 */
#include "ui/screens/Password_Screen.h"

#include "entries/Audit.h"
#include "modules/Password_Read_Write.h"
#include "platform/Crypto.h"
#include "ui/dialogs/BackupContents.h"
#include "ui/dialogs/BrowserContents.h"
#include "ui/dialogs/Confirmations.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/dialogs/MasterPasswordContents.h"
#include "ui/dialogs/MergeWords.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/frame/TabOrder.h"
#include "ui/widgets/Widgets.h"
#include "vault/ListOrder.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

namespace looks = tollivar::ui::looks;
using tollivar::FieldList;
using tollivar::ui::Dialog;
using tollivar::ui::DialogLook;
using tollivar::ui::EntryListModel;
using tollivar::ui::EntryPopup;

namespace {

const QString NothingDeleted =
    QStringLiteral("The vault holds no entry with exactly these texts any more, so nothing was "
                   "deleted.");

const QString NoSuchEntry = QStringLiteral("No such entry exists");

} // namespace

Password_Screen::Password_Screen(QQuickItem* parent) : SignedInScreen(parent) {
    constexpr int QuietMilliseconds = 300;
    // Each change of the file restarts the single-shot timer, so a burst of writes costs one
    // rebuild. Changes at 0, 100 and 250 ms lead to a single call at about 550 ms.
    changesQuiet_.setSingleShot(true);
    changesQuiet_.setInterval(QuietMilliseconds);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { changesQuiet_.start(); });
    connect(&changesQuiet_, &QTimer::timeout, this, [this] { entriesChangedElsewhere(); });
}

// QFileSystemWatcher stops watching a file that is removed or renamed away, as happens when a save
// replaces it. The path is therefore checked again after every rebuild, and added only if the
// watcher no longer has it.
void Password_Screen::watchEntries() {
    const std::optional<tollivar::Vault>& signedIn = tollivar::ui::signedInVault();
    if (!signedIn) {
        return;
    }
    const QString path = QString::fromStdString(signedIn->paths().entries());
    if (!watcher_.files().contains(path)) {
        watcher_.addPath(path);
    }
}

void Password_Screen::entriesChangedElsewhere() {
    tollivar::ui::guarded(this, [this] {
        // Out of sight, the list is read anew on the way back to it.
        if (!tollivar::ui::signedInVault() || !panel_ || requireManager().current() != name()) {
            // Added again even though nothing is rebuilt, or a replaced file would go unwatched
            // and later changes unnoticed. With nobody signed in this does nothing.
            watchEntries();
            return;
        }
        rebuildList();
    });
}

void Password_Screen::componentComplete() {
    SignedInScreen::componentComplete();
    tollivar::ui::guarded(this, [this] {
        QQmlEngine* engine = qmlEngine(this);
        // Without an engine the screen stays without mainlayout_: searchbar then gives null,
        // tabStops falls back to the base class, and rebuildList stops at its need.
        if (engine == nullptr) {
            return;
        }
        mainlayout_ = tollivar::ui::createItem(
            *engine, "EntryListScreen.qml", *this,
            {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(this)},
             {QStringLiteral("imageBase"), imageBase()}},
            "The entry list screen");
        // Only possible now, because searchbar looks inside the layout item just made.
        setFirstInput(searchbar());
    });
}

QUrl Password_Screen::imageBase() const {
    // Images are named relative to the layout file, which sits in the working folder.
    QQmlContext* context = qmlContext(this);
    // The closing slash keeps UI a folder: a name such as a.png put after it gives UI/a.png.
    const QUrl folder(QStringLiteral("UI/"));
    return context != nullptr ? context->resolvedUrl(folder)
                              : QUrl::fromLocalFile(QStringLiteral("UI/"));
}

QQuickItem* Password_Screen::searchbar() const {
    // Looked up by object name, so the name in the QML file and the one here must agree. A
    // mismatch shows only as a null pointer.
    return mainlayout_ ? mainlayout_->findChild<QQuickItem*>(QStringLiteral("searchbar")) : nullptr;
}

QList<QQuickItem*> Password_Screen::tabStops() const {
    if (!mainlayout_) {
        return SignedInScreen::tabStops();
    }
    // "Go Back" is taken out of the column's stops and put in again behind the layout file's own
    // widgets. A column of X, Y, goback with one such widget A gives X, Y, A, goback, then the
    // panel's stops.
    QQuickItem* back = mainlayout_->findChild<QQuickItem*>(QStringLiteral("goback"));
    QList<QQuickItem*> column;
    tollivar::ui::appendTabStops(mainlayout_->findChild<QQuickItem*>(QStringLiteral("leftcolumn")),
                                 column);
    QList<QQuickItem*> stops;
    for (QQuickItem* stop : column) {
        if (stop != back) {
            stops.append(stop);
        }
    }
    // The layout file's own widgets lie beneath the search bar, above "Go Back".
    for (QQuickItem* child : childItems()) {
        if (child != mainlayout_) {
            tollivar::ui::appendTabStops(child, stops);
        }
    }
    tollivar::ui::appendTabStops(back, stops);
    tollivar::ui::appendTabStops(panel_, stops);
    return stops;
}

// Drops rebuildList's answer. Password_Health calls rebuildList itself, because it must not go on
// after a failed read.
void Password_Screen::showlist(const QVariant&) {
    tollivar::ui::guarded(this, [this] { rebuildList(); });
}

QQuickItem* Password_Screen::listView() const {
    return panel_ ? panel_->findChild<QQuickItem*>(QStringLiteral("entrylist")) : nullptr;
}

// Notes where the user stands before the panel is deleted: the scroll position, the current entry
// by stored row and by its texts, and the name of the focused item. What cannot be found out keeps
// its default.
Password_Screen::Place Password_Screen::place() const {
    Place place;
    QQuickItem* view = listView();
    if (view == nullptr) {
        return place;
    }
    place.contentY = view->property("contentY").toDouble();
    place.storedRow = model_.storedRow(view->property("currentIndex").toInt());
    if (place.storedRow >= 0) {
        const std::string_view record = model_.records()[static_cast<std::size_t>(place.storedRow)];
        place.title = tollivar::titleOf(record);
        place.userName = EntryListModel::userNameOf(record);
    }
    QQuickItem* focus = window() != nullptr ? window()->activeFocusItem() : nullptr;
    // Focus outside the panel, in the search bar for example, survives a rebuild and needs no
    // note. The test also makes sure that the climb below ends at panel_.
    if (focus == nullptr || !panel_->isAncestorOf(focus)) {
        return place;
    }
    // restore can find an item of the new panel only by name, so the climb stops at the nearest
    // named one. An unnamed item inside one called "filter" is noted as "filter".
    for (; focus != panel_; focus = focus->parentItem()) {
        if (!focus->objectName().isEmpty()) {
            place.focused = focus->objectName();
            break;
        }
    }
    return place;
}

void Password_Screen::restore(const Place& place) {
    QQuickItem* view = listView();
    if (view == nullptr || model_.rowCount() == 0) {
        return;
    }
    // The same entry where it is still stored (a delete above it moves it up), else what now
    // stands at its position: the edited entry, or the one after a deleted one.
    int stored = place.storedRow;
    // Password and notes play no part, so an entry whose password was just changed still counts as
    // the same. The index is not checked here; callers must stay within the records.
    const auto same = [&](int at) {
        const std::string_view record = model_.records()[static_cast<std::size_t>(at)];
        return tollivar::titleOf(record) == place.title &&
               EntryListModel::userNameOf(record) == place.userName;
    };
    const int count = static_cast<int>(model_.records().size());
    // Say the current entry stood at 5. After a delete at 2, row 5 holds another entry and the
    // search finds the old one at 4. After a delete of 5 itself the search finds nothing and
    // stored stays 5, the entry that followed. It can also leave here as -1, or equal to count
    // after the last entry was deleted.
    if (stored < 0 || stored >= count || !same(stored)) {
        for (int at = 0; at < count; ++at) {
            if (same(at)) {
                stored = at;
                break;
            }
        }
    }
    // The panel takes its size from the row it lies in, which lays out before its next frame.
    if (mainlayout_) {
        mainlayout_->ensurePolished();
    }
    // The call goes by name at run time: the panel's standAt must keep its name and its two
    // untyped arguments, as the C++ compiler checks neither.
    QMetaObject::invokeMethod(panel_, "standAt", Q_ARG(QVariant, model_.rowAtOrAfter(stored)),
                              Q_ARG(QVariant, place.contentY));
    if (!place.focused.isEmpty()) {
        if (auto* focus = panel_->findChild<QQuickItem*>(place.focused)) {
            focus->forceActiveFocus(Qt::OtherFocusReason);
        }
    }
}

// Answers whether the vault could be read. The panel is built either way: after a failed read it
// has no records and the state NoVault, the same as for a vault without an entries file.
bool Password_Screen::rebuildList() {
    using namespace tollivar::ui;
    QQuickItem& row = need(mainlayout_, "Password_Screen", "mainlayout");
    // A rebuild while the list is in sight (after an edit, a delete, a restore, for Password
    // Health) keeps where the user was; one on the way here shows the whole list from its top.
    const bool inSight = panel_ && requireManager().current() == name();
    // Taken before the panel and the old records go, since place reads both.
    const Place kept = inSight ? place() : Place{};
    if (!inSight) {
        model_.setFilter(QString());
        // The stored order is read only on the way in; in sight, the model already has the order
        // in use.
        if (const std::optional<tollivar::Vault>& signedIn = signedInVault()) {
            model_.setOrder(tollivar::rememberedListOrder(signedIn->paths()));
        }
    }
    if (panel_) {
        // Deleted at once and before the model is reset, so that no old row reads the model
        // meanwhile and the new panel does not share the layout row with the old one.
        delete panel_.data();
    }
    VaultState state = VaultState::NoVault;
    std::vector<std::string> records;
    std::vector<std::size_t> unverified;
    const bool read = vaultCall(this, [&] {
        if (vault().hasEntriesFile()) {
            records = vault().records(&unverified);
            state = records.empty() ? VaultState::EmptyVault : VaultState::Entries;
        }
    });
    // Reset after a failed read too, so that records of an earlier read do not linger. An open
    // Password Health dialog follows this reset, which comes before the new panel exists.
    model_.reset(std::move(records), unverified);
    // Filter and order live in the model and outlast the panel, so the new one is told both;
    // otherwise its controls would not match the rows shown.
    panel_ =
        createItem(*qmlEngine(this), "EntryListPanel.qml", row,
                   {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(this)},
                    {QStringLiteral("model"), QVariant::fromValue<QObject*>(&model_)},
                    {QStringLiteral("imageBase"), imageBase()},
                    {QStringLiteral("vaultState"), static_cast<int>(state)},
                    {QStringLiteral("filterText"), model_.filter()},
                    {QStringLiteral("sortByTitle"), model_.order() == tollivar::ListOrder::Title}},
                   "The entry list");
    if (inSight) {
        restore(kept);
    }
    watchEntries();
    return read;
}

void Password_Screen::setSortByTitle(bool byTitle) {
    using namespace tollivar::ui;
    guarded(this, [this, byTitle] {
        const tollivar::ListOrder order =
            byTitle ? tollivar::ListOrder::Title : tollivar::ListOrder::Stored;
        if (order == model_.order()) {
            return;
        }
        if (const std::optional<tollivar::Vault>& signedIn = signedInVault()) {
            // Stored with the vault's paths, from where rebuildList reads it the next time the
            // list is entered.
            tollivar::rememberListOrder(signedIn->paths(), order);
        }
        // The current entry stays current, wherever the new order puts it.
        const Place kept = place();
        model_.setOrder(order);
        restore(kept);
    });
}

void Password_Screen::setFilter(const QString& text) {
    tollivar::ui::guarded(this, [this, &text] { model_.setFilter(text); });
}

void Password_Screen::focusFilter() {
    // While a dialog is open the keyboard stays with it.
    if (underDialog()) {
        return;
    }
    if (QQuickItem* filter =
            panel_ ? panel_->findChild<QQuickItem*>(QStringLiteral("filter")) : nullptr) {
        filter->forceActiveFocus(Qt::ShortcutFocusReason);
        // With the old filter selected, the next key typed replaces it.
        QMetaObject::invokeMethod(filter, "selectAll");
    }
}

bool Password_Screen::underDialog() const {
    const Screen_Manager* shell = manager();
    // A screen without a manager counts as covered, so the actions on the current entry do nothing
    // there.
    return shell == nullptr || shell->topDialog() != nullptr;
}

int Password_Screen::currentStoredRow() const {
    QQuickItem* view = listView();
    // -1 means no current entry. editCurrent and deleteCurrent test for it, while the copy methods
    // pass it on to model_.entry and go by the number of texts that come back.
    return view != nullptr ? model_.storedRow(view->property("currentIndex").toInt()) : -1;
}

void Password_Screen::copyCurrent(int field) {
    using namespace tollivar::ui;
    guarded(this, [this, field] {
        // Only 1, the user name, and 2, the password, can be copied this way; title and notes are
        // turned away.
        if (underDialog() || (field != 1 && field != 2)) {
            return;
        }
        const tollivar::crypto::WipedTexts entry{model_.entry(currentStoredRow())};
        if (entry.texts.size() <= static_cast<std::size_t>(field)) {
            return;
        }
        QString text = QString::fromStdString(entry.texts[static_cast<std::size_t>(field)]);
        Clipboard::instance().copy(text, field == 1 ? QStringLiteral("User name")
                                                    : QStringLiteral("Password"));
        // This QString is a copy apart from entry, so it is wiped separately.
        wipe(text);
    });
}

void Password_Screen::copyCurrentCode() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        if (underDialog()) {
            return;
        }
        const tollivar::crypto::WipedTexts entry{model_.entry(currentStoredRow())};
        // The notes are the fourth text, so with fewer than four there is nothing to search.
        if (entry.texts.size() < 4) {
            return;
        }
        // Throws the engine's sentence for a secret that cannot be read.
        const std::optional<tollivar::totp::Secret> secret =
            tollivar::totp::secretInNotes(entry.texts[3]);
        if (!secret) {
            throw tollivar::Error("This entry has no one-time code: no line of its notes holds "
                                  "a TOTP secret.");
        }
        copyOneTimeCode(*secret);
    });
}

bool Password_Screen::currentHasCode() const {
    const tollivar::crypto::WipedTexts entry{model_.entry(currentStoredRow())};
    // Asks holdsSecret, not secretInNotes, which throws for a secret that cannot be read; no guard
    // stands around this method.
    return entry.texts.size() >= 4 && tollivar::totp::holdsSecret(entry.texts[3]);
}

void Password_Screen::editCurrent() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        const int stored = currentStoredRow();
        if (underDialog() || stored < 0) {
            return;
        }
        poppassword(stored);
        // poppassword guards itself, so a failure in it does not stop this method. The dialog on
        // top is therefore checked for being there and for holding an entry before its toggle is
        // set.
        auto* content = requireManager().topDialog() != nullptr
                            ? qobject_cast<EntryPopup*>(requireManager().topDialog()->content())
                            : nullptr;
        if (content != nullptr) {
            if (auto* toggle = content->property("edittoggle").value<QQuickItem*>()) {
                toggle->setProperty("checked", true);
            }
        }
    });
}

void Password_Screen::deleteCurrent() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        const int stored = currentStoredRow();
        if (underDialog() || stored < 0) {
            return;
        }
        auto* question = requireManager().create<Delete_Confirmation>();
        // The texts go with the question, wiped as it closes or at a sign-out.
        auto* held = new HeldTexts(model_.entry(stored));
        held->setParent(question);
        Dialog* confirmation = Dialog::open(question, looks::DeleteConfirmation);
        confirmation->connectClose();
        onPress(need(question->yes(), "Delete_Confirmation", "yes"), question,
                [this, held, confirmation] {
                    // held belongs to the question, so its texts are copied out before the
                    // question is dismissed.
                    const tollivar::crypto::WipedTexts texts{held->texts};
                    confirmation->dismiss();
                    removeNextFrame(texts.texts);
                });
    });
}

void Password_Screen::Backup() {
    tollivar::ui::guarded(this, [this] {
        // The leading colons name the dialog's content class, which the method of the same name
        // hides inside this class. The same holds for Password_Health and Change_Master_Password.
        Dialog* dialog = Dialog::open(requireManager().create<::Backup>(), looks::BackupYourData);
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

void Password_Screen::Merge_From_Backup() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        tollivar::MergeResult merged;
        try {
            merged = vault().mergeEntriesFile(vault().paths().backupFiles()[2], false);
        } catch (const std::bad_alloc&) {
            // Lack of memory is left to the outer guard. This handler must stand before the next
            // one, which would catch bad_alloc as well.
            throw;
        } catch (const std::exception& failure) {
            openFailureDialog(requireManager(), looks::NotMerged, QString(), failure);
            return;
        }
        const QString words = mergedWords(merged);
        if (words.isEmpty()) {
            // No words means that nothing was merged, and skipped tells why: 0 for a backup
            // without entries, 3 for one whose three entries are all here.
            openResultDialog(
                requireManager(), looks::NotMerged,
                merged.skipped == 0
                    ? QStringLiteral("The backup holds no entry.")
                    : QStringLiteral("Nothing came back: every entry of the backup is here "
                                     "already."));
        } else {
            openResultDialog(requireManager(), looks::MergedFromBackup,
                             QStringLiteral("From the backup:\n") + words);
        }
        showlist();
    });
}

void Password_Screen::Change_Master_Password() {
    tollivar::ui::guarded(this, [this] { ::Change_Master_Password::open(requireManager()); });
}

void Password_Screen::searchresult(QQuickItem*) {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& bar = need(searchbar(), "Password_Screen", "searchbar");
        tollivar::crypto::WipedTexts found;
        const bool read = vaultCall(this, [&] { found.texts = vault().find(utf8(textOf(bar))); });
        // Emptied before the result is looked at, so the search text goes after a failed read too.
        setTextOf(bar, QString());
        if (!read) {
            return;
        }
        auto* content = requireManager().create<search_popup>();
        if (found.texts.empty()) {
            // The message stands in the four fields, shown as it is, and nothing acts on it.
            content->setFound(false);
            content->setFields({NoSuchEntry.toStdString(), NoSuchEntry.toStdString(),
                                NoSuchEntry.toStdString(), NoSuchEntry.toStdString()});
            Dialog* dialog = Dialog::open(content, looks::SearchFailed);
            onPress(content->closeButton(), content,
                    [this, dialog] { DismissAndTriggerCancel(dialog); });
            return;
        }
        openEntry(content, found.texts, looks::SearchResult);
    });
}

// row is a stored row, as the callers here pass it, not the row seen in a sorted or filtered list.
void Password_Screen::poppassword(int row) {
    tollivar::ui::guarded(this, [this, row] {
        const tollivar::crypto::WipedTexts entry{model_.entry(row)};
        QQuickItem* view = listView();
        // Asked before the dialog opens, because the dialog may take the keyboard.
        const bool fromList = view != nullptr && view->hasActiveFocus();
        openEntry(requireManager().create<passwordpopup>(), entry.texts, looks::EntryInformation);
        // The list the dialog came from may have been rebuilt meanwhile; the keyboard goes
        // back to the list as it is now.
        if (fromList) {
            requireManager().topDialog()->onDismiss(this, [this] {
                if (QQuickItem* list = listView(); list != nullptr && isVisible()) {
                    list->forceActiveFocus(Qt::PopupFocusReason);
                }
            });
        }
    });
}

void Password_Screen::Browser_Connections() {
    tollivar::ui::guarded(this, [this] { tollivar::ui::openBrowserConnections(requireManager()); });
}

void Password_Screen::Password_Health() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        // Read afresh first, so that the report describes the vault as it is now; after a failed
        // read no dialog opens.
        if (!rebuildList()) {
            return;
        }
        auto* content = requireManager().create<::Password_Health>();
        // Positions in the report are positions in model_.records(), which is what poppassword
        // expects when a row is chosen.
        content->setReport(tollivar::audit::auditRecords(model_.records()));
        content->setMasterPasswordScore(vault().masterPasswordScore());
        Dialog::open(content, looks::PasswordHealth)->connectClose();
        connect(content, &::Password_Health::chosen, this,
                [this](int position) { poppassword(position); });
        connect(content, &::Password_Health::masterPasswordChosen, this,
                [this] { Change_Master_Password(); });
        // A confirmed edit or delete rebuilds the list; the dialog follows it, so that its
        // rows keep naming the list's rows.
        connect(&model_, &QAbstractItemModel::modelReset, content, [this, content] {
            // Runs long after the outer guard has ended, so it has its own. content is the context
            // of the connection, which Qt drops when the content is deleted.
            guarded(content,
                    [&] { content->setReport(tollivar::audit::auditRecords(model_.records())); });
        });
    });
}

// Both the search result and the list's entry dialog are wired here. Delete runs through
// DeleteAndRefresh and confirm1 to removeNextFrame, edit through editflow to confirm2; each asks
// before it touches the vault.
void Password_Screen::openEntry(EntryPopup* content, const FieldList& entry,
                                const DialogLook& look) {
    using tollivar::ui::onPress;
    content->setFields(entry);
    Dialog* dialog = Dialog::open(content, look);
    // The content is deleted only later; its code goes now.
    dialog->onDismiss(content, [content] { content->forgetCode(); });
    onPress(content->closeButton(), content, [this, dialog] { DismissAndTriggerCancel(dialog); });
    onPress(content->deleteButton(), content,
            [this, content, dialog] { DeleteAndRefresh(content, dialog); });
    onPress(content->editButton(), content, [this, content] { editflow(content); });
}

void Password_Screen::DismissAndTriggerCancel(Dialog* entryDialog) {
    // Nothing more is needed: forgetting the code and returning the keyboard hang on the handlers
    // that openEntry and poppassword set with onDismiss.
    entryDialog->dismiss();
}

void Password_Screen::editflow(EntryPopup* content) {
    auto* question = requireManager().create<Edit_Confirmation>();
    Dialog* confirmation = Dialog::open(question, looks::EditConfirmation);
    confirmation->connectClose();
    // The handler is tied to the question but uses content, so the entry dialog beneath must stay
    // open as long as the question does.
    tollivar::ui::onPress(tollivar::ui::need(question->yes(), "Edit_Confirmation", "yes"), question,
                          [this, content, confirmation] { confirm2(content, confirmation); });
}

// The dialog holds the entry as stored since it opened or was last saved, and each save says
// what it did, so that a second edit in the same dialog applies too.
void Password_Screen::confirm2(EntryPopup* content, Dialog* confirmation) {
    using namespace tollivar::ui;
    using Password_Read_Write::EditOutcome;
    const tollivar::crypto::WipedTexts typed{content->fields()};
    // A TOTP secret typed on a line of its own brings the one line break typed notes may gain.
    const tollivar::crypto::WipedTexts allowed{content->storableBaseline(typed.texts)};
    // Texts that cannot be stored skip the save, but the question still closes and the list is
    // still rebuilt.
    if (storable(this, typed.texts, &allowed.texts)) {
        vaultCall(this, [&] {
            switch (content->editEntry()) {
            case EditOutcome::Edited:
                content->setStatus(QStringLiteral("Entry saved."));
                break;
            case EditOutcome::Clash:
                // Nothing was saved: the stored entry is the one the dialog opened with.
                content->setTitle(QString::fromStdString(content->stored().at(0)));
                content->setStatus(
                    QStringLiteral("Another entry has that title; nothing was saved."));
                break;
            case EditOutcome::NotFound:
                // Tells an entry whose title is still in the vault, changed in another field, from
                // one that is gone.
                content->setStatus(content->stillTitled()
                                       ? QStringLiteral("The entry was changed elsewhere since "
                                                        "it was opened; nothing was saved. Open "
                                                        "it again to see the change.")
                                       : QStringLiteral("The entry is no longer in the vault; "
                                                        "nothing was saved."));
                break;
            }
        });
    }
    // Only the question closes; the entry dialog stays open with its status. In the list, an entry
    // with a new title is no longer found by its texts, so restore falls back on its old position.
    confirmation->dismiss();
    showlist();
}

void Password_Screen::DeleteAndRefresh(EntryPopup* content, Dialog* entryDialog) {
    // No texts are held yet: confirm1 reads them from the entry dialog when Yes is pressed,
    // whereas deleteCurrent takes them before it asks.
    auto* question = requireManager().create<Delete_Confirmation>();
    Dialog* confirmation = Dialog::open(question, looks::DeleteConfirmation);
    confirmation->connectClose();
    tollivar::ui::onPress(tollivar::ui::need(question->yes(), "Delete_Confirmation", "yes"),
                          question, [this, content, entryDialog, confirmation] {
                              confirm1(content, entryDialog, confirmation);
                          });
}

void Password_Screen::confirm1(EntryPopup* content, Dialog* entryDialog, Dialog* confirmation) {
    using namespace tollivar::ui;
    // The content goes with its dialog, so the texts to delete are taken before it closes; a
    // sign-out meanwhile wipes them, and nothing is deleted.
    const tollivar::crypto::WipedTexts shown{content->fields()};
    confirmation->dismiss();
    entryDialog->dismiss();
    removeNextFrame(shown.texts);
}

void Password_Screen::removeNextFrame(const FieldList& texts) {
    using namespace tollivar::ui;
    // The callers' texts end with their own scope, before the next frame, so the delete needs a
    // copy that lives until then.
    auto* shown = new HeldTexts(texts);
    Clock& clock = requireManager().clock();
    // The callback is tied to shown, not to the screen, so the screen is held by a pointer that
    // turns null if it is deleted first.
    clock.once(shown, [self = QPointer<Password_Screen>(this), shown] {
        // Asked for at the top to cover each way out. deleteLater only schedules the deletion, so
        // the texts can still be read below.
        shown->deleteLater();
        Password_Screen* screen = self.data();
        if (screen == nullptr) {
            return;
        }
        vaultCall(screen, [screen, shown] {
            if (!vault().remove(shown->texts)) {
                openResultDialog(screen->requireManager(), looks::NothingDeleted, NothingDeleted);
            }
        });
    });
    // Scheduled second, so that the list is read after the delete; this counts on the clock
    // keeping the order. It runs even if the delete failed, but not after a sign-out in between.
    clock.once(this, [this] {
        if (tollivar::ui::signedInVault()) {
            showlist();
        }
    });
}

void Password_Screen::screenswitch(QQuickItem*) {
    tollivar::ui::guarded(this, [this] {
        Screen_Manager& shell = requireManager();
        // Set before the switch, which then happens without an animation.
        shell.setTransitionDuration(0.0);
        shell.setCurrent(QStringLiteral("Main"));
    });
}

void Password_Screen::clear() {
    tollivar::ui::guarded(this, [this] {
        // A missing search bar is no error here, unlike in searchresult; forget calls this at
        // sign-out and has more to empty afterwards.
        if (QQuickItem* bar = searchbar()) {
            tollivar::ui::setTextOf(*bar, QString());
        }
    });
}

void Password_Screen::forget() {
    // Timer and watcher stop first, so that no pending change sets off a rebuild after the
    // sign-out.
    changesQuiet_.stop();
    // Qt prints a warning when it is asked to remove an empty list of paths.
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    clear();
    model_.setFilter(QString());
    if (panel_) {
        // The panel goes before the model is emptied, as in rebuildList. With no panel, the next
        // rebuild counts as a fresh arrival: no filter, the remembered order, from the top.
        delete panel_.data();
    }
    model_.reset({});
}
