#pragma once

#include "cipher/CheckKey.h"
#include "cipher/Key.h"
#include "formats/CheckFile.h"
#include "platform/Crypto.h"
#include "vault/VaultPaths.h"

#include <array>
#include <optional>
#include <string>

// Whether the vault's files, and the backup set's, are the ones Tollivar wrote: each set has a
// check file of keyed check values (CheckFile.h) beside its three files, written in the same
// all-or-nothing step as they are. A set without one, made before checks were kept, is
// unchecked and works as ever; it gets one at its next write.
namespace tollivar {

// What a check says of one file.
enum class FileState {
    Ok,        // the file Tollivar last wrote, or the backup set's copy of it, put back by hand
    Unchecked, // no check value for it
    Damaged,   // changed outside Tollivar, or damaged
    Missing,
};

enum class CheckedSet { Vault, Backup };

// The check file's text for a set of three files' bytes, in the vault's order.
std::string checkFileFor(const std::array<std::string, CheckedFileCount>& files,
                         const CheckKey& key);

// Writes the vault's check file for its files as they are now; a file that is not there gets
// no value. Takes no lock: the caller holds the exclusive one.
void writeVaultCheckFile(const VaultPaths& paths, const Key& key);

// One set's check file, read for one operation; each file is judged by the value of its bytes,
// computed while the operation reads them.
class SetChecks {
public:
    SetChecks(const VaultPaths& paths, CheckedSet set, const Key& key);

    CheckedSet set() const noexcept { return set_; }
    const std::string& path(CheckedFile file) const {
        return files_[static_cast<std::size_t>(file)];
    }
    const std::string& checkPath() const noexcept { return checkPath_; }
    const CheckKey& key() const noexcept { return key_; }

    // The check file itself: none (an unchecked set), whole, written under another master
    // password, or damaged.
    enum class Own { None, Whole, OtherKey, Damaged };
    Own own() const noexcept { return own_; }
    // Whether the set's files can be told good or bad: a check file there that is not whole
    // means that they cannot, which is itself a failure.
    bool checkFileFails() const noexcept { return own_ == Own::OtherKey || own_ == Own::Damaged; }

    crypto::HmacSha256 begin(CheckedFile file) const { return beginFileCheck(key_, file); }
    // The value of a file read whole here, for the small files; nullopt when it is missing.
    // bytes, when given, gets what was read.
    std::optional<crypto::Digest> valueOf(CheckedFile file, std::string* bytes = nullptr) const;

    // The state of file, whose bytes have value. Before it says Damaged it reads the check file
    // again: a sync tool may deliver it just after the file it covers.
    FileState judge(CheckedFile file, const std::optional<crypto::Digest>& value);
    // The same, reading the file here.
    FileState judge(CheckedFile file) { return judge(file, valueOf(file)); }

    // What to tell the user of a file in that state: which file, what happened, and the way
    // back. Empty for Ok and Unchecked.
    std::string sentence(CheckedFile file, FileState state) const;
    // The same for a check file that fails.
    std::string checkFileSentence() const;

    std::string textFor(const CheckValues& values) const { return checkFileText(values, key_); }

private:
    void readCheckFile();
    bool acceptedByBackup(CheckedFile file, const crypto::Digest& value);

    const VaultPaths& paths_;
    CheckedSet set_;
    CheckKey key_;
    std::array<std::string, CheckedFileCount> files_;
    std::string checkPath_;
    Own own_ = Own::None;
    CheckValues values_;
    // The backup set's values, for a vault file copied back from it by hand; read when first
    // needed.
    std::optional<CheckValues> backupValues_;
};

} // namespace tollivar
