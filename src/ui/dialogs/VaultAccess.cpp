/*
 * Gives the screens and dialogs the signed-in user's vault and turns failures into result dialogs.
 * vault() throws when nobody is signed in, and the generator functions go through it to find the
 * remembered options; inside vaultCall() such a throw ends as a dialog and a false. storable()
 * checks an entry beforehand and shares its refusal dialog with reportNotStorable().
 */
#include "ui/dialogs/VaultAccess.h"

#include "entries/PasswordGenerator.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/Widgets.h"
#include "vault/GeneratorState.h"

namespace tollivar::ui {

namespace {

Screen_Manager& shellOf(const QObject* where) {
    Screen_Manager* manager = managerOf(where);
    if (manager == nullptr) {
        throw LayoutError("A vault action ran outside the screen manager.");
    }
    return *manager;
}

} // namespace

Vault& vault() {
    if (!signedInVault()) {
        throw Error("Nobody is signed in. Sign in again to reach the vault.");
    }
    return *signedInVault();
}

void generateInto(QQuickItem& input) {
    // Both calls that can refuse come before the input is touched, so it keeps its text when they
    // throw.
    std::string password = generatePassword(rememberedGenerator(vault().paths()));
    setTextOf(input, QString::fromStdString(password));
    crypto::wipe(password);
}

int generatorLength() {
    return rememberedGenerator(vault().paths()).length;
}

void rememberGeneratorLength(int length) {
    // Qualified because this function's own name hides the outer one in ordinary lookup.
    tollivar::rememberGeneratorLength(vault().paths(), length);
}

bool vaultCall(const QObject* where, const std::function<void()>& body) {
    try {
        body();
        return true;
    } catch (const CipherError& failure) {
        // Files this key does not open at all: sealed under another master password.
        const QString message =
            markup::escape(QString::fromUtf8(failure.what())) +
            QStringLiteral("\n\nSign out and sign in again with the master password these "
                           "files were sealed under.");
        // If shellOf() throws here, the LayoutError leaves vaultCall(): the next handler does not
        // cover this one.
        openResultDialog(shellOf(where), looks::VaultError, message);
        return false;
    } catch (const Error& failure) {
        // The message names the file and what to do.
        openFailureDialog(shellOf(where), looks::VaultError, QString(), failure);
        return false;
    }
}

bool storable(const QObject* where, const FieldList& entry, const FieldList* stored) {
    const rules::Verdict verdict = rules::storableEntryRule(entry, stored);
    if (!verdict.ok()) {
        reportNotStorable(where, verdict);
    }
    return verdict.ok();
}

void reportNotStorable(const QObject* where, const rules::Verdict& verdict) {
    // The text promises that nothing was changed, so call this only before any part of the change
    // is stored.
    openResultDialog(
        shellOf(where), looks::EntryNotStored,
        markup::escape(QString::fromStdString(rules::message(verdict) + " Nothing was changed.")));
}

} // namespace tollivar::ui
