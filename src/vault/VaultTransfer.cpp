// What leaves the vault and comes into it: share files, and the backup set.
#include "vault/Vault.h"

#include "cipher/Sealing.h"
#include "formats/ShareFile.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/Backup.h"
#include "vault/Change.h"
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

    // Titles are compared with the vault's only: entries repeating a title within the share
    // file are all added.
    const crypto::WipedTexts shared{std::move(entries)};
    Change change(*this);
    const std::vector<std::string>& titles = change.titles();
    const std::unordered_set<std::string_view> present(titles.begin(), titles.end());
    crypto::WipedTexts added;
    for (const std::string& entry : shared.texts) {
        if (present.contains(titleOf(entry))) {
            result.skipped.emplace_back(titleOf(entry));
        } else {
            added.texts.push_back(entry);
        }
    }
    change.append(added.texts);
    result.added = added.texts.size();
    return result;
}

namespace {

// Only a vault that opens is worth keeping, and only a backup that opens is worth putting in
// its place: each is checked whole first, under the lock, so that nothing changes between.
void requireWhole(const VaultFileSet& files, const Key& key, std::string_view user,
                  std::string_view what, std::string_view otherwise) {
    try {
        requireOpens(files, key, user, what);
    } catch (const VaultError& fault) {
        throw VaultError(std::string(fault.what()) + " " + std::string(otherwise));
    }
}

// A set's three files, read once for their check values and for the copy, each one passing
// its check; what fails stops the copy, naming the file. The check text is for the copy.
SetBytes checkedSet(SetChecks& checks, std::string_view otherwise) {
    std::string after(" ");
    after += otherwise;
    if (checks.checkFileFails()) {
        throw VaultError(checks.checkFileSentence() + after);
    }
    SetBytes set;
    CheckValues values;
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        const auto file = static_cast<CheckedFile>(i);
        std::optional<std::string> bytes =
            readWholeFile(checks.path(file)); // or says what is wrong
        const FileCheck checked = checks.check(file, bytes);
        if (checked.fails()) {
            throw VaultError(checks.sentence(file, checked.state) + after);
        }
        values.of(file) = {*checked.value};
        set.files[i] = std::move(*bytes);
    }
    set.check = checks.textFor(values);
    return set;
}

} // namespace

void Vault::backup() const {
    const VaultLock lock(paths_, LockMode::Exclusive);
    requireOwnFolder(paths_.backupFolder(), "Backup");
    constexpr std::string_view otherwise = "No backup was made; the backup set is as it was.";
    SetChecks checks = currentChecks();
    SetBytes set = checkedSet(checks, otherwise);
    requireWhole(paths_.vaultFiles(), key(), user_, "The vault", otherwise);
    // A checked vault's backup is a byte copy of its four files; one made before check files
    // gets its first check file with the backup.
    const bool checked = checks.own() == SetChecks::Own::Whole;
    if (checked) {
        set.check = readWholeFile(paths_.checkFile());
    }
    writeBackupSet(paths_, std::move(set), !checked);
}

void Vault::restore(std::optional<std::string_view> backupPassword) {
    const VaultLock lock = lockForChange();
    requireOwnFolder(paths_.backupFolder(), "Backup");
    constexpr std::string_view otherwise = "Nothing was restored; the vault is as it was.";
    const Key backupKey = backupPassword ? DeriveKey(*backupPassword) : key();
    SetChecks checks(paths_, CheckedSet::Backup, backupKey);
    // Without a check file of the backup's key (another key's, or none in a set from before
    // check files), the files themselves tell whether they are another master password's, or
    // this one's beside a damaged check file (which checkedSet names) or a damaged file.
    if (checks.own() != SetChecks::Own::Whole &&
        sealedUnderAnotherKey(paths_.backupFiles(), backupKey)) {
        throw BackupOfAnotherPassword(
            "The backup file " + std::string(files::Backup[0]) + " cannot be used: the backup in " +
            paths_.backupFolder() + " was made under another master password " +
            (backupPassword ? "than the one given for it"
                            : "(by another account, or before a change of master password)") +
            ", and only that password can restore it. " + std::string(otherwise));
    }
    SetBytes set = checkedSet(checks, otherwise);
    // The backup's credentials must be this account's with the backup's master password,
    // whole: a damaged password part would lock the user out once in place.
    requireWhole(paths_.backupFiles(), backupKey, user_, "The backup", otherwise);
    writeVaultSet(paths_, std::move(set));
    if (backupPassword && !(backupKey == masterKey_)) {
        masterKey_ = backupKey;
        const std::string_view userWords[] = {user_};
        masterScore_ = strength::estimate(*backupPassword, userWords).score;
    }
}

VerifyReport Vault::verify() const {
    const VaultLock lock(paths_, LockMode::Shared);
    VerifyReport report;
    for (const CheckedSet set : {CheckedSet::Vault, CheckedSet::Backup}) {
        SetChecks checks =
            set == CheckedSet::Vault ? currentChecks() : SetChecks(paths_, set, key());
        std::vector<FileReport>& files = set == CheckedSet::Vault ? report.vault : report.backup;
        if (checks.checkFileFails()) {
            files.push_back({checks.checkPath(), FileState::Damaged});
            report.sentences.push_back(checks.checkFileSentence());
        }
        for (std::size_t i = 0; i < CheckedFileCount; ++i) {
            const auto file = static_cast<CheckedFile>(i);
            const FileState state = checks.check(file).state;
            files.push_back({checks.path(file), state});
            if (const std::string told = checks.sentence(file, state); !told.empty()) {
                report.sentences.push_back(told);
            }
        }
    }
    return report;
}

void Vault::acceptFilesAsTheyAre() {
    const VaultLock lock = lockForChange();
    requireWhole(paths_.vaultFiles(), key(), user_, "The vault",
                 "Its files were not accepted; restore the vault from the backup instead.");
    writeVaultCheckFile(paths_, key());
}

} // namespace tollivar
