/*
 * Handles two prompts that take a master password: one replaces the vault's password, the other
 * restores a backup made under a different one. Both handlers copy the typed text into strings
 * that are wiped on scope exit, then pass it to the vault. A refused password is explained in the
 * prompt, which stays open with the rejected input emptied. On success the inputs are emptied, the
 * prompt is dismissed and a result dialog opens. That last step needs the manager, so each handler
 * fetches it before dismissing its own dialog.
 */
#include "ui/dialogs/MasterPasswordContents.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/Widgets.h"

#include <QPointer>

namespace looks = tollivar::ui::looks;
using tollivar::ui::Dialog;

namespace {

const QString Changed = QStringLiteral(
    "Your master password has been changed: sign in with the new one from now on.\n\nThe backup "
    "in [color=00abae]Desktop/Tollivar Files/Backup[/color] stays sealed under the old one: a "
    "restore of it asks for that password.");
const QString RestoredWithItsPassword = QStringLiteral(
    "Backup has been successfully imported from [color=00abae]Desktop/Tollivar "
    "Files/Backup![/color]\n\nYour vault is back as it was, with its master password: next time, "
    "sign in with the master password the backup was made with.");
const QString NotTheBackupsPassword =
    QStringLiteral("That is not the master password the backup was made with. Nothing was "
                   "restored.");
const QString RestoreFailed = QStringLiteral(
    "Backup was not imported! Check [color=c30101]Desktop/Tollivar Files/Backup![/color]\n");

// The dialog the content is in, from the sender of its own button: contents do not keep it.
Dialog* dialogOf(const tollivar::ui::Content* content) {
    Screen_Manager* manager = content->manager();
    if (manager == nullptr) {
        return nullptr;
    }
    Dialog* top = manager->topDialog();
    // Null when another dialog is on top, so a caller dismisses its own dialog or none at all.
    return top != nullptr && top->content() == content ? top : nullptr;
}

} // namespace

void Change_Master_Password::setUser(const QString& user) {
    if (user != user_) {
        user_ = user;
        emit userChanged();
    }
}

void Change_Master_Password::change() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& current = need(current_, "Change_Master_Password", "current");
        QQuickItem& p1 = need(p1_, "Change_Master_Password", "p1");
        QQuickItem& p2 = need(p2_, "Change_Master_Password", "p2");

        std::string was = utf8(textOf(current));
        std::string next = utf8(textOf(p1));
        std::string again = utf8(textOf(p2));
        // Each guard is declared after its string, so it is destroyed first and wipes the text
        // while the string still exists. This also covers the early returns and an exception
        // leaving the lambda.
        tollivar::crypto::WipeOnExit wipeWas(was);
        tollivar::crypto::WipeOnExit wipeNext(next);
        tollivar::crypto::WipeOnExit wipeAgain(again);
        tollivar::rules::Verdict verdict;
        // The verdict holds an answer only when this returns true; after a failed call it is still
        // the default one and must not be read.
        if (!vaultCall(this, [&] { verdict = vault().changeMasterPassword(was, next, again); })) {
            return;
        }
        if (!verdict.ok()) {
            // The dialog stays open and says why; what was refused is not kept in sight.
            setReason(QString::fromStdString(tollivar::rules::message(verdict)));
            // Only the input at fault is emptied. A wrong current password leaves the new one and
            // its repeat in place; any other reason empties those two and keeps the current one.
            // Focus goes to the first emptied input.
            if (verdict.reason == tollivar::rules::Reason::WrongMasterPassword) {
                clearSecret(current);
                current.forceActiveFocus(Qt::OtherFocusReason);
            } else {
                clearSecret(p1);
                clearSecret(p2);
                p1.forceActiveFocus(Qt::OtherFocusReason);
            }
            return;
        }
        wipeSecrets();
        // Taken before the dismissal, as the result dialog is opened after it and the content may
        // be gone by then.
        Screen_Manager& manager = requireManager();
        if (Dialog* dialog = dialogOf(this)) {
            dialog->dismiss();
        }
        openResultDialog(manager, looks::MasterPasswordChanged, Changed);
    });
}

void Change_Master_Password::wipeSecrets() {
    // An input that the layout has not set is null and is passed over, so a wipe works at any
    // time, whereas change() insists on all three.
    for (QQuickItem* input : {current_, p1_, p2_}) {
        if (input != nullptr) {
            tollivar::ui::clearSecret(*input);
        }
    }
}

Dialog* Change_Master_Password::open(Screen_Manager& manager) {
    auto* content = manager.create<Change_Master_Password>();
    content->setUser(QString::fromStdString(tollivar::ui::vault().user()));
    Dialog* dialog = Dialog::open(content, looks::ChangeMasterPassword);
    dialog->connectClose();
    return dialog;
}

void Backup_Password::restore() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& input = need(p_, "Backup_Password", "p");
        std::string password = utf8(textOf(input));
        tollivar::crypto::WipeOnExit wipePassword(password);
        Screen_Manager& manager = requireManager();
        try {
            // Handlers are tried in order, so the one for another password stands before the
            // general one, which would otherwise take it if it derives from std::exception.
            vault().restore(std::string_view(password));
        } catch (const tollivar::BackupOfAnotherPassword&) {
            setReason(NotTheBackupsPassword);
            clearSecret(input);
            input.forceActiveFocus(Qt::OtherFocusReason);
            return;
        } catch (const std::exception& failure) {
            // Any other failure ends the prompt, since typing a different password is no answer to
            // it; the failure dialog carries the details.
            wipeSecrets();
            if (Dialog* dialog = dialogOf(this)) {
                dialog->dismiss();
            }
            openFailureDialog(manager, looks::RestoreFailed, RestoreFailed, failure);
            return;
        }
        wipeSecrets();
        if (Dialog* dialog = dialogOf(this)) {
            dialog->dismiss();
        }
        openResultDialog(manager, looks::RestoredWithItsPassword, RestoredWithItsPassword);
    });
}

void Backup_Password::wipeSecrets() {
    if (p_ != nullptr) {
        tollivar::ui::clearSecret(*p_);
    }
}

Dialog* Backup_Password::open(Screen_Manager& manager) {
    Dialog* dialog = Dialog::open(manager.create<Backup_Password>(), looks::BackupPassword);
    dialog->connectClose();
    return dialog;
}
