/*
 * Tells whether the three files of a vault or backup set are the ones last written, by matching
 * their bytes against keyed values in the set's check file. A SetChecks reads that check file when
 * it is constructed and then judges files one at a time, falling back on the backup set's values
 * and on what this computer has seen of the vault. Those two are read on first need and kept. The
 * same object makes the text of the next check file, so it has to exist before the old one is
 * replaced. The sentence functions turn a state into advice for the user.
 */
#include "vault/FileChecks.h"

#include <algorithm>

#include "cipher/Sealing.h"
#include "formats/RecordLine.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"

namespace tollivar {

namespace {

// In the order of CheckedFile's values, which kindOf uses as the index.
constexpr std::array<std::string_view, CheckedFileCount> FileKinds{"credentials file", "key list",
                                                                   "entries file"};

std::string kindOf(CheckedFile file) {
    return std::string(FileKinds[static_cast<std::size_t>(file)]);
}

// A path with no slash comes back whole, since rfind then gives npos.
std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

} // namespace

// Nothing there and something unusable there are kept apart: nullopt leaves the set without a
// check file, while a default ReadCheckFile counts as a damaged one.
std::optional<ReadCheckFile> readCheckFileAt(const std::string& path, const CheckKey& key) {
    if (!pathExists(path)) {
        return std::nullopt;
    }
    const std::optional<std::uint64_t> size = fileSize(path);
    // Tested before the read, so that an oversized file is never loaded into memory.
    if (!size || *size > CheckFileLimit || !isRegularFile(path)) {
        return ReadCheckFile{};
    }
    return parseCheckFile(readWholeFile(path), key);
}

// The files must come in CheckedFile order, as the index is what ties each value to its file. Each
// gets exactly one accepted value, and the generation is 1 whatever came before.
std::string checkFileFor(const std::array<std::string, CheckedFileCount>& files,
                         const CheckKey& key) {
    CheckValues values;
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        values.accepted[i] = {freshValue(key, static_cast<CheckedFile>(i), files[i])};
    }
    values.generation = 1;
    return checkFileText(values, key);
}

// The generation is left at 0 here, so textFor gives the one after the old check file's, which the
// constructor has read. A file that is not there keeps an empty list, and a later check then calls
// it Absent, not Missing.
void writeVaultCheckFile(const VaultPaths& paths, const Key& key) {
    SetChecks checks(paths, CheckedSet::Vault, key);
    CheckValues values;
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        const auto file = static_cast<CheckedFile>(i);
        if (const std::optional<std::string> bytes = checks.read(file)) {
            values.of(file) = {freshValue(checks.key(), file, *bytes)};
        }
    }
    writeFileAtomically(paths.checkFile(), checks.textFor(values));
}

// Keeps a reference to paths, which must outlive this object. The check file is read last because
// that needs both key_ and checkPath_.
SetChecks::SetChecks(const VaultPaths& paths, CheckedSet set, const Key& key)
    : paths_(paths), set_(set), key_(key),
      files_(set == CheckedSet::Vault ? paths.vaultFiles() : paths.backupFiles()),
      checkPath_(set == CheckedSet::Vault ? paths.checkFile() : paths.backupCheckFile()) {
    readCheckFile();
}

// For example, with accepted lengths 1000 and 1040 and a file of 1025 bytes, the last 25 bytes are
// unsealed and examined, and the file is cut to 1000 if they look like the start of the append and
// the first 1000 match the older value.
void SetChecks::takeBackCutShortAppend(const Key& key) const {
    // An append in place writes the check file first, accepting the entries file as it was
    // and as it is to be; a kill while the new bytes were written leaves it in between.
    const std::vector<CheckValue>& values = values_.of(CheckedFile::Entries);
    // Two accepted values are the mark of an append under way; with any other count there is
    // nothing to take back.
    if (set_ != CheckedSet::Vault || own_ != Own::Whole || values.size() != 2) {
        return;
    }
    const CheckValue& before = values[0];
    const std::uint64_t from = before.end();
    const std::uint64_t to = values[1].end();
    const std::string& entries = path(CheckedFile::Entries);
    const std::optional<std::uint64_t> size = fileSize(entries);
    // Both ends are excluded: at the old length nothing was added, and at the new length the
    // append is complete. This also keeps the substr below within the bytes.
    if (!size || *size <= from || *size >= to) {
        return;
    }
    // Only what the append added goes: the bytes before must be the file as it was, and
    // those after the start of record lines, sealed at their place.
    std::string bytes;
    try {
        bytes = readWholeFile(entries);
    } catch (const VaultError&) {
        return;
    }
    std::string tail = bytes.substr(static_cast<std::size_t>(from));
    // Set up before the tail is unsealed, so that the plain record text is wiped on every way out.
    const crypto::WipeOnExit wipeTail(tail);
    bytes.resize(static_cast<std::size_t>(from));
    // The stream has to start at from, the tail's offset in the file, or the bytes would not
    // unseal to text.
    SealStream(key, from).apply(tail.data(), tail.size());
    // An append to a file that has content begins with the newline ending the last record; an
    // empty file gets its first record without one.
    const bool lineStart = from == 0 || (!tail.empty() && tail.front() == '\n');
    // The newline was tested by lineStart, so it is skipped here. For a nonzero from, lineStart
    // also proves that the tail is not empty, which keeps substr(1) in range.
    if (!matches(key_, CheckedFile::Entries, bytes, before) || !lineStart ||
        !onlyRecordSymbols(std::string_view(tail).substr(from == 0 ? 0 : 1))) {
        return; // damaged otherwise: its check says so
    }
    try {
        cutBackTo(entries, from);
    } catch (const VaultError&) {
        // Where it cannot be cut (storage that cannot be written), it fails its check.
    }
}

void SetChecks::readCheckFile() {
    // Cleared first, so that values are held only while own_ is Whole. check() relies on this when
    // it reads the file a second time.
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

// With 7 in the check file and 9 seen on this computer the result is 10, so an older check file
// put back does not cause a generation to be used twice. With neither, it is 1.
std::uint64_t SetChecks::nextGeneration() {
    const std::uint64_t seenHere = seen() ? seen()->generation : 0;
    return std::max(generation(), seenHere) + 1;
}

const std::optional<Seen>& SetChecks::seen() {
    if (!seen_) {
        // emplace fills the outer optional even when the inner one is empty, so finding nothing is
        // remembered too and not looked up again.
        seen_.emplace(set_ == CheckedSet::Vault ? readSeen(paths_, key_) : std::nullopt);
    }
    return *seen_;
}

// A generation of 0 means that the caller gave none.
std::string SetChecks::textFor(CheckValues values) {
    if (values.generation == 0) {
        values.generation = nextGeneration();
    }
    return checkFileText(values, key_);
}

std::optional<CheckValue> SetChecks::newest(CheckedFile file) const {
    if (!checks(file)) {
        return std::nullopt;
    }
    // Values run from oldest to newest, so during an append this is the file as it is to be.
    return values_.of(file).back();
}

std::optional<std::string> SetChecks::read(CheckedFile file) const {
    if (!pathExists(path(file))) {
        return std::nullopt;
    }
    return readWholeFile(path(file)); // says what stands there, if not a file
}

// Empty for a backup set, whose own values are already searched, and when the backup's check file
// is absent or not whole. The result is kept either way.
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

// Any accepted value will do, not just the newest, and the set's own are tried before the
// backup's. The one returned is what the next check file keeps.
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

FileCheck SetChecks::check(CheckedFile file) {
    const std::optional<std::string> bytes = read(file);
    if (!bytes) {
        // A file that was there when the check file was written is missing.
        return {checks(file) ? FileState::Missing : FileState::Absent, std::nullopt};
    }
    return check(file, *bytes);
}

// A check file that is damaged or under another key also leads to Unchecked here, since checks()
// is then false; callers learn of that from checkFileFails().
FileCheck SetChecks::check(CheckedFile file, std::string_view bytes) {
    if (!checks(file)) {
        return {FileState::Unchecked, freshValue(key_, file, bytes)};
    }
    if (std::optional<CheckValue> match = matching(file, bytes)) {
        return {FileState::Ok, match};
    }
    // Replaces own_, values_ and the generation, so the tests below use the check file as it is
    // now.
    readCheckFile();
    if (checks(file)) {
        if (std::optional<CheckValue> match = matching(file, bytes)) {
            return {FileState::Ok, match};
        }
    }
    // An entries file this computer saw: the one replaced put back, or the newest still here
    // while its successor's check file has come.
    if (file == CheckedFile::Entries && seen()) {
        // seen() is empty for a backup set, so Earlier and Arriving arise for the vault alone.
        const Seen& was = *seen();
        if (was.replaced && matches(key_, file, bytes, *was.replaced)) {
            return {FileState::Earlier, std::nullopt};
        }
        // If generation 4 was seen here and the check file now says 5, bytes matching the newest
        // entries seen are those of 4, with the file for 5 still to come.
        if (was.newest && generation() > was.generation &&
            matches(key_, file, bytes, *was.newest)) {
            return {FileState::Arriving, std::nullopt};
        }
    }
    return {FileState::Damaged, std::nullopt};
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
               "the backup or, if the backup was made since the last change of master "
               "password, copy " +
               backupName + " from " + paths_.backupFolder() + " into that folder as " + vaultName +
               ".";
    }
    if (state == FileState::Earlier) {
        return "The entries file " + name + where +
               " is an earlier copy, one this computer saw replaced, put back: entries changed "
               "since may be missing. Merge a backup that holds them, or, to go on with this "
               "copy, accept the files as they are.";
    }
    if (state == FileState::Arriving) {
        return "The entries file " + name + where +
               " is older than its check file: a sync is still delivering the newer one. Reads "
               "go on with the copy here; changes wait until it has come.";
    }
    // OtherKey gets no sentence here either; checkFileSentence covers that case.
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
    // Copying the one file back is not offered for entries, as the backup's copy may lack later
    // changes; the other two files change with the master password.
    if (file == CheckedFile::Entries) {
        return told + ", and entries read from it may be wrong. Restore the vault from the backup "
                      "(changes made since it are lost), or, if the change was yours, accept the "
                      "files as they are.";
    }
    return told + ". Copy " + backupName + " from " + paths_.backupFolder() +
           " into that folder as " + vaultName +
           " (it is the same file unless the backup was made before the last change of master "
           "password), or "
           "restore the vault from the backup; if the change was yours, accept the files as "
           "they are.";
}

// Meant for a check file that fails or is missing: a whole one would be described as damaged, and
// the text for None speaks of the vault only.
std::string SetChecks::checkFileSentence() const {
    const std::string what = set_ == CheckedSet::Vault ? "vault" : "backup";
    if (own_ == Own::None) {
        return "The check file " + nameOf(checkPath_) + " in " + folderOf(checkPath_) +
               " is missing, so Tollivar cannot tell whether the vault files are the ones it "
               "wrote: it was deleted, or the vault was made before Tollivar kept check files. "
               "Nothing can be changed until you accept the files as they are; do so if the "
               "vault opens as it should, or restore the vault from a backup.";
    }
    const std::string told =
        "The check file " + nameOf(checkPath_) + " in " + folderOf(checkPath_) +
        (own_ == Own::OtherKey ? " is damaged, or belongs to files under another master password"
                               : " is damaged") +
        ", so Tollivar cannot tell whether the " + what + " files are the ones it wrote.";
    // Deleting the check file works because own_ is then None, which checkFileFails() does not
    // count as a failure.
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
