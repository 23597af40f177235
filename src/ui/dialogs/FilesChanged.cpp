/*
 * Turns a failed check of the vault's files into dialogs. The notice waits for the clock and then
 * opens the dialog with the sentence told; its button either accepts the files as they are or
 * leads to Repair_Vault, depending on the repair plan. Repair_Vault shows that plan, asks for the
 * master password and has the vault written anew. Calls that change the vault go through
 * vaultCall, and success is announced only when it returns true.
 */
#include "ui/dialogs/FilesChanged.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "ui/dialogs/Confirmations.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/Widgets.h"

#include <QPointer>

#include <algorithm>

namespace looks = tollivar::ui::looks;
using tollivar::ui::Dialog;

namespace tollivar::ui {

CheckNotice changedFilesNotice(const QObject* where) {
    // The notice can outlive the object it was made for; the QPointer is then null and the
    // sentence is dropped.
    return [at = QPointer<const QObject>(where)](const std::string& told) {
        Screen_Manager* manager = at ? managerOf(at) : nullptr;
        if (manager == nullptr) {
            return;
        }
        // The sign-out deletes it, and with it the call: the dialog would offer a vault that
        // is gone.
        auto* signedIn = new QObject(&signedInWork());
        // The sentence is copied now, as told is a reference that need not last until the call
        // runs. Once run, the call deletes signedIn, so spent objects do not gather until the
        // sign-out.
        manager->clock().once(signedIn,
                              [signedIn, manager, sentence = QString::fromStdString(told)] {
                                  signedIn->deleteLater();
                                  openFilesChanged(*manager, sentence);
                              });
    };
}

Dialog* openFilesChanged(Screen_Manager& manager, const QString& sentence) {
    auto* content = manager.create<Files_Changed>();
    QQuickItem* accept = nullptr;
    // No dialog holds the content yet, so a missing control has to delete it here before the error
    // goes on.
    try {
        setTextOf(need(content->info(), "Files_Changed", "info"), sentence);
        accept = &need(content->yes(), "Files_Changed", "yes");
    } catch (...) {
        delete content;
        throw;
    }
    // Files that do not open whole cannot be accepted as they are: they are repaired.
    RepairReport plan;
    // What cannot be planned (no vault signed in, a file that went) is left to the accept.
    if (signedInVault()) {
        try {
            // When this throws, plan stays empty, repairs is false and the button accepts.
            plan = signedInVault()->repairPlan();
        } catch (const std::exception&) {
        }
    }
    // Repair is offered when an entry would be left out or the credentials are damaged. Damage to
    // another file alone, with no entry lost, can still be accepted.
    const bool repairs =
        !plan.leftOut.empty() || std::find(plan.damaged.begin(), plan.damaged.end(),
                                           std::string(files::Credentials)) != plan.damaged.end();
    content->setRepairs(repairs);
    Dialog* dialog = Dialog::open(content, looks::FilesChanged);
    dialog->connectClose();
    onPress(*accept, content, [&manager, dialog, repairs] {
        // Dismissed first, so that the repair or result dialog does not open on top of this one.
        dialog->dismiss();
        if (repairs) {
            Repair_Vault::open(manager);
            return;
        }
        if (vaultCall(&manager, [] { vault().acceptFilesAsTheyAre(); })) {
            openResultDialog(manager, looks::FilesAccepted,
                             QStringLiteral("Tollivar takes the vault's files as they are now, "
                                            "and from now on checks them against these."));
        }
    });
    return dialog;
}

} // namespace tollivar::ui

namespace {

const QString NotThePassword =
    QStringLiteral("That is not the master password you signed in with. Nothing was repaired.");
const QString NothingToRepair = QStringLiteral(
    "Every file of the vault passes its check and every entry opens: there is nothing to "
    "repair.");

} // namespace

void Repair_Vault::repair() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& input = need(p_, "Repair_Vault", "p");
        std::string password = utf8(textOf(input));
        tollivar::crypto::WipeOnExit wipePassword(password);
        Screen_Manager& manager = requireManager();
        // Checked before anything is written, since the credentials are written anew with this
        // password. A wrong one empties the input and keeps the dialog open for another try.
        if (!vault().isMasterPassword(password)) {
            setReason(NotThePassword);
            clearSecret(input);
            input.forceActiveFocus(Qt::OtherFocusReason);
            return;
        }
        tollivar::RepairReport done;
        const bool repaired = vaultCall(this, [&] { done = vault().repair(password); });
        // The typed password goes from the input whether or not the repair succeeded.
        wipeSecrets();
        // Another dialog may have opened over this one during the call; the check keeps that one
        // from being dismissed in its place.
        if (Dialog* top = manager.topDialog(); top != nullptr && top->content() == this) {
            top->dismiss();
        }
        if (repaired) {
            // The count is filled in before the path: a path holding something like %2 would
            // otherwise be taken for a place to fill. The path is escaped so that brackets in it
            // are not read as markup.
            openResultDialog(
                manager, looks::VaultRepaired,
                QStringLiteral("The vault is written anew with %1 entries. Its files as they "
                               "were are in [color=00abae]%2[/color].")
                    .arg(done.kept)
                    .arg(markup::escape(QString::fromStdString(done.setAside))));
        }
    });
}

// Also runs when the layout has not set the input, hence the test for null.
void Repair_Vault::wipeSecrets() {
    if (p_ != nullptr) {
        tollivar::ui::clearSecret(*p_);
    }
}

void Repair_Vault::open(Screen_Manager& manager) {
    using namespace tollivar::ui;
    tollivar::RepairReport plan;
    // Without a plan there is nothing to show, so a failed call ends here.
    if (!vaultCall(&manager, [&] { plan = vault().repairPlan(); })) {
        return;
    }
    if (!plan.needed()) {
        openResultDialog(manager, looks::VaultRepaired, NothingToRepair);
        return;
    }
    auto* content = manager.create<Repair_Vault>();
    // The plan is set before the dialog opens, so it is there from the first showing.
    content->plan_ = QString::fromStdString(tollivar::repairPlanText(plan, vault().user()));
    emit content->planChanged();
    Dialog* dialog = Dialog::open(content, looks::RepairVault);
    dialog->connectClose();
}
