// What leaves the vault and comes into it: share files, and the backup set.
#include "vault/Vault.h"

#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "formats/ShareFile.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/Backup.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tollivar {

namespace {

// The exchange folder is made when missing, its sub-folders only by sign-up.
void requireExchangeFolder(const VaultPaths& paths) {
    createFolder(paths.exchangeFolder());
}

void writeShareFile(const VaultPaths& paths, const std::vector<std::string>& entries,
                    const std::vector<std::string>& recipients, std::string_view commonPassword) {
    requireExchangeFolder(paths);
    requireOwnFolder(paths.exportFolder(), "Export");
    if (!isFolder(paths.exportFolder())) {
        throw VaultError("The Export folder \"" + paths.exportFolder() +
                         "\" is missing. No share file was written.");
    }
    const Key shareKey = DeriveKey(commonPassword);
    // Sealed and written piece by piece into a temporary file that replaces the old share
    // file only once all of it is there.
    AtomicFileWriter writer(paths.exportFile());
    SealStream stream(shareKey);
    share::emitShareText(entries, recipients, 1024 * 1024, [&](std::string& piece) {
        stream.apply(piece.data(), piece.size());
        writer.write(piece);
    });
    writer.commit();
}

} // namespace

void Vault::shareChosen(const std::vector<std::string>& recipients, std::string_view commonPassword,
                        const std::vector<std::string>& titles) const {
    const VaultLock lock(paths_, LockMode::Shared);
    std::vector<std::string> all = records();
    // Records by title, in file order: one pass over the vault, whatever the requests.
    std::unordered_map<std::string_view, std::vector<std::size_t>> byTitle;
    for (std::size_t i = 0; i < all.size(); ++i) {
        byTitle[titleOf(all[i])].push_back(i);
    }
    std::vector<std::string> selection;
    for (const std::string& title : titles) {
        if (const auto found = byTitle.find(title); found != byTitle.end()) {
            for (std::size_t i : found->second) {
                selection.push_back(all[i]);
            }
        }
    }
    try {
        writeShareFile(paths_, selection, recipients, commonPassword);
    } catch (...) {
        crypto::wipe(selection);
        crypto::wipe(all);
        throw;
    }
    crypto::wipe(selection);
    crypto::wipe(all);
}

void Vault::shareAll(const std::vector<std::string>& recipients,
                     std::string_view commonPassword) const {
    const VaultLock lock(paths_, LockMode::Shared);
    std::vector<std::string> all = records();
    try {
        writeShareFile(paths_, all, recipients, commonPassword);
    } catch (...) {
        crypto::wipe(all);
        throw;
    }
    crypto::wipe(all);
}

namespace {

// A shared entry is four fields, as every entry the program stores: any other count means a
// damaged or foreign file, refused whole. An entry with U+001F where only notes may hold it
// is left out, its title said.
void leaveOutUnstorable(std::vector<std::string>& entries, std::vector<std::string>& leftOut) {
    crypto::WipedTexts kept;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const crypto::WipedTexts fields{splitFields(entries[i])};
        if (fields.texts.size() != 4) {
            throw VaultError("The share file is damaged: its entry " + std::to_string(i + 1) +
                             " has " + std::to_string(fields.texts.size()) +
                             " fields, not four. Nothing was imported; ask its sender for a "
                             "new one.");
        }
        const bool unstorable = std::any_of(
            fields.texts.begin(), fields.texts.begin() + 3, [](const std::string& field) {
                return field.find(StoredLineBreak) != std::string::npos;
            });
        if (unstorable) {
            leftOut.emplace_back(titleOf(entries[i]));
        } else {
            kept.texts.push_back(std::move(entries[i]));
        }
    }
    crypto::wipe(entries);
    std::swap(entries, kept.texts);
}

} // namespace

ImportResult Vault::importShare(std::string_view commonPassword, std::string_view user) {
    requireExchangeFolder(paths_);
    requireOwnFolder(paths_.importFolder(), "Import");
    std::string text = UnsealText(DeriveKey(commonPassword), readWholeFile(paths_.importFile()));
    const crypto::WipeOnExit wipeText(text);
    const share::ShareText share(text);
    const std::vector<std::string> recipients = share.recipients();
    ImportResult result;
    if (std::find(recipients.begin(), recipients.end(), user) == recipients.end()) {
        return result;
    }
    result.addressed = true;
    std::vector<std::string> entries = share.entries();
    try {
        leaveOutUnstorable(entries, result.unstorable);
    } catch (...) {
        crypto::wipe(entries);
        throw;
    }

    const VaultLock lock(paths_, LockMode::Exclusive);
    KeyListCiphers keys = keyList();
    // The titles present are taken once, as the file is read: entries repeating a title
    // within the share file are all added.
    std::unordered_set<std::string> present;
    std::vector<std::string> added;
    try {
        opening(paths_.entries(), [&] {
            appendRecords(
                paths_.entries(), key(), keys,
                [&](std::string_view title) { present.emplace(title); },
                [&] {
                    for (std::string& entry : entries) {
                        if (present.contains(std::string(titleOf(entry)))) {
                            result.skipped.emplace_back(titleOf(entry));
                        } else {
                            added.push_back(std::move(entry));
                        }
                    }
                    return added;
                });
        });
    } catch (...) {
        crypto::wipe(added);
        crypto::wipe(entries);
        throw;
    }
    result.added = added.size();
    crypto::wipe(added);
    crypto::wipe(entries);
    return result;
}

namespace {

// Only a vault that opens is worth keeping, and only a backup that opens is worth putting in
// its place: each is checked whole first, under the lock, so that nothing changes between.
void requireWhole(const VaultPaths& paths, const VaultFileSet& files, const Key& key,
                  std::string_view user, std::string_view what, std::string_view otherwise,
                  const std::string* credentials = nullptr) {
    requireOwnFolder(paths.backupFolder(), "Backup");
    try {
        requireOpens(files, key, user, what, credentials);
    } catch (const VaultError& fault) {
        throw VaultError(std::string(fault.what()) + " " + std::string(otherwise));
    }
}

} // namespace

void Vault::backup() const {
    const VaultLock lock(paths_, LockMode::Exclusive);
    requireWhole(paths_, paths_.vaultFiles(), key(), user_, "The vault",
                 "No backup was made; the backup folder is as it was.");
    copyVaultToBackup(paths_);
}

void Vault::restore() {
    const VaultLock lock(paths_, LockMode::Exclusive);
    // The credentials record the user signed in with: a backup's must be the same, whole, or
    // its password part could differ and lock the user out. Where the vault's own no longer
    // reads, the user name alone is compared, as the vault may be what is being mended.
    crypto::WipedTexts credentials;
    try {
        KeyListCiphers keys = keyList();
        credentials.texts = readRecordTexts(paths_.credentials(), key(), keys);
    } catch (const Error&) {
        credentials.clear();
    }
    requireWhole(paths_, paths_.backupFiles(), key(), user_, "The backup",
                 "Nothing was restored; the vault is as it was.",
                 credentials.texts.size() == 1 ? &credentials.texts.front() : nullptr);
    copyBackupToVault(paths_);
}

} // namespace tollivar
