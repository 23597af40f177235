#include "vault/FileChecks.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"

namespace tollivar {

namespace {

constexpr std::array<std::string_view, CheckedFileCount> FileKinds{"credentials file", "key list",
                                                                   "entries file"};

std::string kindOf(CheckedFile file) {
    return std::string(FileKinds[static_cast<std::size_t>(file)]);
}

std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// The check file at path; nullopt when nothing is there. One too large to be a check file, or
// not an ordinary file, is damaged.
std::optional<ReadCheckFile> readCheckFileAt(const std::string& path, const CheckKey& key) {
    if (!pathExists(path)) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> size = fileSize(path);
    if (!size || *size > CheckFileLimit || !isRegularFile(path)) {
        return ReadCheckFile{};
    }
    return parseCheckFile(readWholeFile(path), key);
}

} // namespace

std::string checkFileFor(const std::array<std::string, CheckedFileCount>& files,
                         const CheckKey& key) {
    CheckValues values;
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        values.accepted[i] = {freshValue(key, static_cast<CheckedFile>(i), files[i])};
    }
    return checkFileText(values, key);
}

void writeVaultCheckFile(const VaultPaths& paths, const Key& key) {
    const SetChecks checks(paths, CheckedSet::Vault, key);
    CheckValues values;
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        const auto file = static_cast<CheckedFile>(i);
        if (const std::optional<std::string> bytes = checks.read(file)) {
            values.of(file) = {freshValue(checks.key(), file, *bytes)};
        }
    }
    writeFileAtomically(paths.checkFile(), checks.textFor(values));
}

SetChecks::SetChecks(const VaultPaths& paths, CheckedSet set, const Key& key)
    : paths_(paths), set_(set), key_(key),
      files_(set == CheckedSet::Vault ? paths.vaultFiles() : paths.backupFiles()),
      checkPath_(set == CheckedSet::Vault ? paths.checkFile() : paths.backupCheckFile()) {
    readCheckFile();
}

void SetChecks::readCheckFile() {
    values_ = {};
    std::optional<ReadCheckFile> read = readCheckFileAt(checkPath_, key_);
    if (!read) {
        own_ = Own::None;
        return;
    }
    switch (read->state) {
    case CheckFileState::Whole:
        own_ = Own::Whole;
        values_ = std::move(read->values);
        break;
    case CheckFileState::OtherKey:
        own_ = Own::OtherKey;
        break;
    case CheckFileState::Damaged:
        own_ = Own::Damaged;
        break;
    }
}

std::optional<CheckValue> SetChecks::newest(CheckedFile file) const {
    if (!checks(file)) {
        return std::nullopt;
    }
    return values_.of(file).back();
}

std::optional<std::string> SetChecks::read(CheckedFile file) const {
    if (!pathExists(path(file))) {
        return std::nullopt;
    }
    return readWholeFile(path(file)); // says what stands there, if not a file
}

const std::vector<CheckValue>& SetChecks::backupOf(CheckedFile file) {
    if (!backupValues_) {
        std::optional<ReadCheckFile> read;
        if (set_ == CheckedSet::Vault) {
            read = readCheckFileAt(paths_.backupCheckFile(), key_);
        }
        backupValues_ =
            read && read->state == CheckFileState::Whole ? std::move(read->values) : CheckValues();
    }
    return backupValues_->of(file);
}

std::optional<CheckValue> SetChecks::matching(CheckedFile file, std::string_view bytes) {
    const std::vector<CheckValue>& own = values_.of(file);
    for (const std::vector<CheckValue>* values : {&own, &backupOf(file)}) {
        for (const CheckValue& value : *values) {
            if (matches(key_, file, bytes, value)) {
                return value;
            }
        }
    }
    return std::nullopt;
}

Judged SetChecks::judge(CheckedFile file, const std::optional<std::string>& bytes) {
    if (!bytes) {
        // A file that was there when the check file was written is missing.
        return {checks(file) ? FileState::Missing : FileState::Absent, std::nullopt};
    }
    if (!checks(file)) {
        return {FileState::Unchecked, freshValue(key_, file, *bytes)};
    }
    if (std::optional<CheckValue> match = matching(file, *bytes)) {
        return {FileState::Ok, match};
    }
    readCheckFile();
    if (checks(file)) {
        if (std::optional<CheckValue> match = matching(file, *bytes)) {
            return {FileState::Ok, match};
        }
    }
    return {FileState::Damaged, std::nullopt};
}

Judged SetChecks::judge(CheckedFile file, FileTally& tally) {
    tally.finish();
    if (!checks(file)) {
        return {FileState::Unchecked, tally.fresh()};
    }
    if (tally.matched()) {
        return {FileState::Ok, newest(file)};
    }
    return judge(file);
}

std::string SetChecks::sentence(CheckedFile file, FileState state) const {
    const std::string& filePath = path(file);
    const std::string name = nameOf(filePath);
    const std::string where = " in " + folderOf(filePath);
    const std::size_t i = static_cast<std::size_t>(file);
    const std::string backupName(files::Backup[i]);
    const std::string vaultName(files::Vault[i]);
    if (state == FileState::Missing) {
        if (set_ == CheckedSet::Backup) {
            return "The backup file " + name + where + " is missing.";
        }
        return "The " + kindOf(file) + " " + name + where + " is missing. Restore the vault from " +
               "the backup, or copy " + backupName + " from " + paths_.backupFolder() +
               " into that folder as " + vaultName + ".";
    }
    if (state != FileState::Damaged) {
        return {};
    }
    if (set_ == CheckedSet::Backup) {
        return "The backup file " + name + where +
               " changed outside Tollivar or is damaged: it is not the file the last backup "
               "wrote.";
    }
    std::string told = "The " + kindOf(file) + " " + name + where +
                       " changed outside Tollivar or is damaged: it is not the file Tollivar "
                       "last wrote";
    if (file == CheckedFile::Entries) {
        return told + ", and entries read from it may be wrong. Restore the vault from the backup "
                      "(changes made since it are lost), or, if the change was yours, accept the "
                      "files as they are.";
    }
    return told + ". Copy " + backupName + " from " + paths_.backupFolder() +
           " into that folder as " + vaultName +
           " (it is the same file unless the backup is older than your master password), or "
           "restore the vault from the backup; if the change was yours, accept the files as "
           "they are.";
}

std::string SetChecks::checkFileSentence() const {
    const std::string what = set_ == CheckedSet::Vault ? "vault" : "backup";
    const std::string told =
        "The check file " + nameOf(checkPath_) + " in " + folderOf(checkPath_) +
        (own_ == Own::OtherKey ? " is damaged, or belongs to files under another master password"
                               : " is damaged") +
        ", so Tollivar cannot tell whether the " + what + " files are the ones it wrote.";
    if (set_ == CheckedSet::Backup) {
        return told +
               " Make a new backup once the vault is as it should be. To restore this "
               "backup all the same, delete " +
               nameOf(checkPath_) +
               " first: a backup without a check file is restored when it opens as your "
               "account's.";
    }
    return told + " If the vault opens as it should, accept the files as they are.";
}

} // namespace tollivar
