#pragma once

#include "cipher/CheckKey.h"
#include "cipher/Key.h"
#include "formats/CheckFile.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "vault/SeenState.h"
#include "vault/VaultPaths.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Whether the vault's files, and the backup set's, are the ones Tollivar wrote: each set has a
// check file of keyed check values (CheckFile.h) beside its three files, written in the same
// all-or-nothing step as they are. A backup set without one, made before checks were kept, is
// unchecked and works as ever; a vault without one is read, and changed by a signed-in user
// only once the user accepts its files.
namespace tollivar {

// What a check says of one file.
enum class FileState {
    Ok,        // the file Tollivar last wrote, or the backup set's copy of it, put back by hand
    Unchecked, // no check value for it
    Damaged,   // changed outside Tollivar, or damaged
    Missing,   // not there, though the check file has a value for it
    Absent,    // not there, and nothing says it should be (a backup never made)
    OtherKey,  // a backup set's, checked under another master password: not checked here
    Earlier,   // an earlier copy, one this computer saw replaced, put back
    Arriving,  // the copy before its check file, which a sync delivered first
};

// Whether a file in that state is not the one to read and change as it is.
inline bool failing(FileState state) noexcept {
    return state == FileState::Damaged || state == FileState::Missing ||
           state == FileState::Earlier || state == FileState::Arriving;
}

enum class CheckedSet { Vault, Backup };

// The check file at path; nullopt when nothing is there. One too large to be a check file, or
// not an ordinary file, is damaged.
std::optional<ReadCheckFile> readCheckFileAt(const std::string& path, const CheckKey& key);

// The check file's text for a set of three files' bytes, in the vault's order.
std::string checkFileFor(const std::array<std::string, CheckedFileCount>& files,
                         const CheckKey& key);

// Writes the vault's check file for its files as they are now; a file that is not there gets
// no value. Takes no lock: the caller holds the exclusive one.
void writeVaultCheckFile(const VaultPaths& paths, const Key& key);

// What a check says of one file, and the value a new check file is to keep for it: the one it
// matched, or a fresh one for an unchecked file; none for a file that failed or is not there.
struct FileCheck {
    FileState state = FileState::Unchecked;
    std::optional<CheckValue> value;

    bool fails() const noexcept { return failing(state); }
};

// One set's check file, read for one operation; each file is judged by its bytes, checked
// while the operation reads them.
class SetChecks {
public:
    SetChecks(const VaultPaths& paths, CheckedSet set, const Key& key);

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
    // Whether the vault's check file is missing: a deleted one and a vault made before check
    // files look alike, so either is said, and a signed-in user's changes wait for the user's
    // word (the specified functions, signed in by key alone, go on without one).
    bool checkFileMissing() const noexcept {
        return own_ == Own::None && set_ == CheckedSet::Vault;
    }

    // Whether the check file has a value for file, and the newest it has: the one a file
    // read as it goes through is checked against.
    bool checks(CheckedFile file) const { return own_ == Own::Whole && !values_.of(file).empty(); }
    std::optional<CheckValue> newest(CheckedFile file) const;
    // Every value it has for file, oldest first.
    const std::vector<CheckValue>& values(CheckedFile file) const { return values_.of(file); }

    // A file's bytes, read whole; nullopt when nothing is there.
    std::optional<std::string> read(CheckedFile file) const;

    // A file's state from its bytes (nullopt: not there). Before it says Damaged it reads the
    // check file again: a sync tool may deliver it just after the file it covers.
    FileCheck check(CheckedFile file, std::string_view bytes);
    // The same for the file as it stands now, there or not.
    FileCheck check(CheckedFile file);

    // What to tell the user of a file in that state: which file, what happened, and the way
    // back. Empty for Ok, Unchecked and Absent.
    std::string sentence(CheckedFile file, FileState state) const;
    // The same for a check file that fails or is missing.
    std::string checkFileSentence() const;

    // The generation its check file gives (0 for earlier builds'), and the one the next write
    // takes: above it and above every one this computer saw.
    std::uint64_t generation() const noexcept { return values_.generation; }
    std::uint64_t nextGeneration();
    // What this computer saw of the vault (SeenState.h); none for a backup set.
    const std::optional<Seen>& seen();
    // The check file's text for values, of the next generation unless they give one.
    std::string textFor(CheckValues values);

    // Cuts the vault's entries file back to its length before an append in place that a kill
    // cut short, which its check file tells; see Change::append. Every operation on the vault
    // does it first, under the lock.
    void takeBackCutShortAppend(const Key& key) const;

private:
    void readCheckFile();
    std::optional<CheckValue> matching(CheckedFile file, std::string_view bytes);
    const std::vector<CheckValue>& backupOf(CheckedFile file);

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
    std::optional<std::optional<Seen>> seen_; // read when first needed
};

} // namespace tollivar
