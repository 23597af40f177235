// The backup set: made, restored, and checked with the vault; and files accepted as they are.
#include "vault/Vault.h"

#include "cipher/Sealing.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/Backup.h"
#include "vault/SeenState.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

namespace tollivar {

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
SetBytes checkedSet(SetChecks& checks, std::string_view otherwise, std::uint64_t generation = 0) {
    std::string after(" ");
    after += otherwise;
    if (checks.checkFileFails()) {
        throw VaultError(checks.checkFileSentence() + after);
    }
    SetBytes set;
    CheckValues values;
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        const auto file = static_cast<CheckedFile>(i);
        std::string bytes = readWholeFile(checks.path(file)); // or says what is wrong
        const FileCheck checked = checks.check(file, bytes);
        if (checked.fails()) {
            throw VaultError(checks.sentence(file, checked.state) + after);
        }
        values.of(file) = {*checked.value};
        set.files[i] = std::move(bytes);
    }
    values.generation = generation;
    set.check = checks.textFor(values);
    return set;
}

} // namespace

void Vault::backup() const {
    const VaultLock lock(paths_, LockMode::Exclusive);
    requireOwnFolder(paths_.backupFolder(), "Backup");
    constexpr std::string_view otherwise = "No backup was made; the backup set is as it was.";
    SetChecks checks = currentChecks();
    if (checks.checkFileMissing()) {
        throw VaultError(checks.checkFileSentence() + " " + std::string(otherwise));
    }
    SetBytes set = checkedSet(checks, otherwise);
    requireWhole(paths_.vaultFiles(), key(), user_, "The vault", otherwise);
    // A byte copy of the vault's four files: only a checked vault is backed up.
    set.check = readWholeFile(paths_.checkFile());
    writeBackupSet(paths_, std::move(set));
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
    // Put back by the user's own hand: of a generation after every one this computer saw, so
    // that it is not said to be an earlier copy.
    SetBytes set = checkedSet(checks, otherwise, currentChecks().nextGeneration());
    // The backup's credentials must be this account's with the backup's master password,
    // whole: a damaged password part would lock the user out once in place.
    requireWhole(paths_.backupFiles(), backupKey, user_, "The backup", otherwise);
    writeVaultSet(paths_, std::move(set));
    recordWritten(backupKey);
    if (backupPassword && !(backupKey == masterKey_)) {
        masterKey_ = backupKey;
        const std::string_view userWords[] = {user_};
        masterScore_ = strength::estimate(*backupPassword, userWords).score;
    }
}

VerifyReport Vault::verify(std::optional<std::string_view> backupPassword) const {
    const VaultLock lock(paths_, LockMode::Shared);
    VerifyReport report;
    for (const CheckedSet set : {CheckedSet::Vault, CheckedSet::Backup}) {
        const bool ownKey = set == CheckedSet::Vault || !backupPassword;
        SetChecks checks =
            set == CheckedSet::Vault
                ? currentChecks()
                : SetChecks(paths_, set, ownKey ? key() : DeriveKey(*backupPassword));
        std::vector<FileReport>& files = set == CheckedSet::Vault ? report.vault : report.backup;
        if (set == CheckedSet::Backup && ownKey && checks.own() == SetChecks::Own::OtherKey &&
            sealedUnderAnotherKey(paths_.backupFiles(), key())) {
            // Made before a change of master password: only that password checks it.
            for (std::size_t i = 0; i < CheckedFileCount; ++i) {
                files.push_back({checks.path(static_cast<CheckedFile>(i)), FileState::OtherKey});
            }
            report.sentences.push_back(
                "The backup in " + paths_.backupFolder() +
                " was made under another master password, before a change of master password: "
                "it is checked with that password (tollivar-cli verify --backup-password), and a "
                "restore of it asks for that password too.");
            continue;
        }
        if (checks.checkFileFails() || checks.checkFileMissing()) {
            files.push_back({checks.checkPath(),
                             checks.checkFileMissing() ? FileState::Missing : FileState::Damaged});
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
    recordWritten(key());
}

void Vault::recordWritten(const Key& key) const {
    SetChecks checks(paths_, CheckedSet::Vault, key);
    if (const std::optional<CheckValue> entries = checks.newest(CheckedFile::Entries);
        entries && checks.generation() > 0) {
        recordSeen(paths_, checks.key(), checks.generation(), *entries);
    }
}

} // namespace tollivar
