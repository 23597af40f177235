/*
 * Tells whether a vault exists and creates a new one. Sign-up goes from checks that touch nothing,
 * through folders and an exclusive lock, to one set of sealed files written together with their
 * check file. The test for leftover vault files is shared: callers can ask it alone, and sign-up
 * asks it before and after taking the lock.
 */
#include "account/Account.h"

#include "cipher/Alphabet.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "vault/Backup.h"
#include "vault/FileChecks.h"
#include "vault/FileSet.h"
#include "vault/Vault.h"
#include "vault/VaultLock.h"

namespace tollivar::account {

bool exists() {
    const VaultPaths paths = VaultPaths::current();
    // A sign-up cut short by a kill is finished first.
    if (setUnderWay(paths)) {
        // Taking the lock is what finishes the interrupted set; it is released at the closing
        // brace, before the credentials file is looked for.
        const VaultLock lock(paths, LockMode::Shared);
    }
    return isRegularFile(paths.credentials());
}

// Any one vault file is enough to refuse, even where exists() says no because only the credentials
// are gone. The names found are joined with commas for the message.
rules::Verdict signUpPossible() {
    const VaultPaths paths = VaultPaths::current();
    std::string found;
    for (std::size_t i = 0; i < files::Vault.size(); ++i) {
        // Both lists are read with the same index, so they must keep the same order.
        if (pathExists(paths.vaultFiles()[i])) {
            found += (found.empty() ? "" : ", ") + std::string(files::Vault[i]);
        }
    }
    if (found.empty()) {
        return {};
    }
    return {rules::Reason::VaultFilesExist, found,
            "Files of an earlier vault are in " + paths.dataFolder() + ": " + found +
                ". Signing up would replace them. Move them away to start afresh, or copy " +
                std::string(files::Backup[0]) + " from your backup there as " +
                std::string(files::Credentials) + " and sign in."};
}

rules::Verdict signUp(std::string_view user, std::string_view p1, std::string_view p2) {
    // Checked before anything is created, so that a refusal leaves no trace.
    for (const rules::Verdict& verdict :
         {rules::signUpRule(user, p1, p2), rules::storableRule("user name", user, false),
          rules::storableRule("master password", p1, true)}) {
        // The first rule broken is the one reported.
        if (!verdict.ok()) {
            return verdict;
        }
    }

    const VaultPaths paths = VaultPaths::current();
    if (rules::Verdict possible = signUpPossible(); !possible.ok()) {
        return possible;
    }
    createFolder(paths.dataFolder());
    const VaultLock lock(paths, LockMode::Exclusive);
    // Asked again under the lock: another window or command may have signed up meanwhile.
    if (rules::Verdict possible = signUpPossible(); !possible.ok()) {
        return possible;
    }
    for (const std::string& folder :
         {paths.exportFolder(), paths.importFolder(), paths.backupFolder()}) {
        createFolder(folder);
    }

    const Key key = DeriveKey(p1);
    std::string keyListText = newUserKeyListText();
    KeyListCiphers keys(parseUserKeyList(keyListText));
    std::string credentials = std::string(user) + std::string(FieldSeparator) + std::string(p1);
    // With the key list, the line gives the password back: it is wiped too.
    std::string credentialsLine = makeRecordLine(credentials, keys);
    crypto::wipe(credentials);

    SetBytes vault;
    // The order is credentials, key list, entries. The entries file starts as zero bytes, not as a
    // sealed empty text. Sealing must come before the two wipes below, which destroy its input.
    vault.files = {SealText(key, credentialsLine), SealText(key, keyListText), std::string()};
    crypto::wipe(keyListText);
    crypto::wipe(credentialsLine);
    // Computed over the sealed bytes, and before the set is moved away in the next call.
    vault.check = checkFileFor(vault.files, CheckKey(key));
    writeVaultSet(paths, std::move(vault));
    return {};
}

} // namespace tollivar::account
