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
        crypto::HmacSha256 mac = beginFileCheck(key, static_cast<CheckedFile>(i));
        mac.update(files[i]);
        values.accepted[i] = {mac.finish()};
    }
    return checkFileText(values, key);
}

void writeVaultCheckFile(const VaultPaths& paths, const Key& key) {
    const SetChecks checks(paths, CheckedSet::Vault, key);
    CheckValues values;
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        const auto file = static_cast<CheckedFile>(i);
        if (const std::optional<crypto::Digest> value = checks.valueOf(file)) {
            values.of(file) = {*value};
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

std::optional<crypto::Digest> SetChecks::valueOf(CheckedFile file, std::string* bytes) const {
    if (!pathExists(path(file))) {
        return std::nullopt;
    }
    std::string read = readWholeFile(path(file));
    crypto::HmacSha256 mac = begin(file);
    mac.update(read);
    if (bytes != nullptr) {
        *bytes = std::move(read);
    }
    return mac.finish();
}

bool SetChecks::acceptedByBackup(CheckedFile file, const crypto::Digest& value) {
    if (set_ != CheckedSet::Vault) {
        return false;
    }
    if (!backupValues_) {
        std::optional<ReadCheckFile> read = readCheckFileAt(paths_.backupCheckFile(), key_);
        backupValues_ =
            read && read->state == CheckFileState::Whole ? std::move(read->values) : CheckValues();
    }
    return backupValues_->accepts(file, value);
}

FileState SetChecks::judge(CheckedFile file, const std::optional<crypto::Digest>& value) {
    const bool checked = own_ == Own::Whole && !values_.of(file).empty();
    if (!value) {
        // A file that was there when the check file was written.
        return checked ? FileState::Missing : FileState::Unchecked;
    }
    if (!checked) {
        return FileState::Unchecked;
    }
    if (values_.accepts(file, *value) || acceptedByBackup(file, *value)) {
        return FileState::Ok;
    }
    readCheckFile();
    if (own_ == Own::Whole && values_.accepts(file, *value)) {
        return FileState::Ok;
    }
    return FileState::Damaged;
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
        (own_ == Own::OtherKey ? " was written under another master password" : " is damaged") +
        ", so Tollivar cannot tell whether the " + what + " files are the ones it wrote.";
    if (set_ == CheckedSet::Backup) {
        return told + " Make a new backup once the vault is as it should be.";
    }
    return told + " If the vault opens as it should, accept the files as they are.";
}

} // namespace tollivar
