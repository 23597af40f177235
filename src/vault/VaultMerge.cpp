// Taking in the entries of another copy of this vault: a sync tool's conflict copy, a backup.
#include "vault/Vault.h"

#include "cipher/Alphabet.h"
#include "cipher/CheckKey.h"
#include "cipher/Sealing.h"
#include "entries/Entry.h"
#include "entries/FreeTitles.h"
#include "entries/Rules.h"
#include "formats/CheckFile.h"
#include "formats/RecordFile.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Parallel.h"
#include "platform/Text.h"
#include "vault/Change.h"
#include "vault/VaultLock.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <span>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>

namespace tollivar {

namespace {

namespace fs = std::filesystem;

std::string_view stem(std::string_view name) {
    return name.substr(0, name.size() - 4); // ".dat"
}

// Which vault file a name is a conflict copy of, if any: the vault file's stem and then more
// before ".dat" (every sync tool's form starts so), never the program's own names.
std::optional<std::size_t> copyOf(std::string_view name) {
    if (!name.ends_with(".dat") || isOwnLeftover(name)) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < files::Vault.size(); ++i) {
        const std::string_view own = stem(files::Vault[i]);
        if (name == files::Vault[i] || name == files::Backup[i]) {
            return std::nullopt;
        }
        if (name.size() > own.size() + 4 && name.starts_with(own)) {
            // "Data3x.dat" is not "Data30.dat"'s copy: what follows the stem must not go on
            // with the number.
            const char next = name[own.size()];
            if (next >= '0' && next <= '9') {
                return std::nullopt;
            }
            return i;
        }
    }
    return std::nullopt;
}

// A title without a trailing " (n)", n from 2 up, and the length of what was cut.
std::pair<std::string_view, std::size_t> withoutSuffix(std::string_view title) {
    if (title.size() < 4 || title.back() != ')') {
        return {title, 0};
    }
    const std::size_t open = title.rfind(" (");
    if (open == std::string_view::npos || open + 3 > title.size() - 1) {
        return {title, 0};
    }
    const std::string_view digits = title.substr(open + 2, title.size() - open - 3);
    if (digits.empty() || digits.front() == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {title, 0};
    }
    return {title.substr(0, open), title.size() - open};
}

// Whether two lower-cased titles name one entry: the same, or one of them the other with a
// suffix " (n)", the other cut to make room for it as the title rule's length asks.
bool titlesAlike(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    const auto sameBase = [](std::string_view full, std::string_view other) {
        const auto [base, cut] = withoutSuffix(full);
        if (cut == 0) {
            return false;
        }
        if (base == other) {
            return true;
        }
        // A renamed title was cut to fit: other began so and was too long to keep whole.
        return base.size() + cut == rules::TitleMaximum &&
               other.size() + cut > rules::TitleMaximum && other.starts_with(base);
    };
    if (sameBase(a, b) || sameBase(b, a)) {
        return true;
    }
    // Both renamed apart from one title: "Mail (2)" on one device, "Mail (3)" on the other.
    const auto [baseA, cutA] = withoutSuffix(a);
    const auto [baseB, cutB] = withoutSuffix(b);
    return cutA > 0 && cutB > 0 && baseA == baseB;
}

// What follows the title in a record: user name, password and notes, as stored.
std::string_view contents(std::string_view record) {
    const std::size_t at = record.find(FieldSeparator);
    return at == std::string_view::npos ? std::string_view()
                                        : record.substr(at + FieldSeparator.size());
}

std::string_view titleOfRecord(std::string_view record) {
    return record.substr(0, record.find(FieldSeparator));
}

// What an entry is looked up by: its title in lower case and its contents' hash.
struct Looks {
    std::string title;
    std::size_t contents = 0;
};

// The looks of records, worked out on all the cores; the titles are wiped with them.
class LooksOf {
public:
    explicit LooksOf(std::span<const std::string_view> records) : looks_(records.size()) {
        inParallel(records.size(), [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                looks_[i].title = text::lowerCase(titleOfRecord(records[i]));
                looks_[i].contents = std::hash<std::string_view>{}(contents(records[i]));
            }
        });
    }
    ~LooksOf() {
        for (Looks& looks : looks_) {
            crypto::wipe(looks.title);
        }
    }
    LooksOf(const LooksOf&) = delete;
    LooksOf& operator=(const LooksOf&) = delete;

    Looks& operator[](std::size_t i) { return looks_[i]; }

private:
    std::vector<Looks> looks_;
};

std::vector<std::string_view> viewsOf(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

// The entries held, found by their contents, for the rule of an entry held already. It
// looks at records kept elsewhere.
class HeldEntries {
public:
    // Room for more entries, added without moving those held.
    void reserve(std::size_t more) {
        records_.reserve(records_.size() + more);
        lowered_.texts.reserve(lowered_.texts.size() + more);
        byContents_.reserve(byContents_.size() + more);
    }

    // Whether an entry like record, of those looks, is held.
    bool holds(std::string_view record, const Looks& looks) const {
        const std::string_view wanted = contents(record);
        const auto [from, to] = byContents_.equal_range(looks.contents);
        for (auto it = from; it != to; ++it) {
            if (contents(records_[it->second]) == wanted &&
                titlesAlike(lowered_.texts[it->second], looks.title)) {
                return true;
            }
        }
        return false;
    }

    // Holds record, which must outlive this, from then on; its looks' title is taken.
    void add(std::string_view record, Looks& looks) {
        records_.push_back(record);
        lowered_.texts.push_back(std::move(looks.title));
        byContents_.emplace(looks.contents, records_.size() - 1);
    }

    const std::vector<std::string>& lowerTitles() const { return lowered_.texts; }

private:
    std::vector<std::string_view> records_;
    crypto::WipedTexts lowered_;
    std::unordered_multimap<std::size_t, std::size_t> byContents_;
};

// The records of theirs that ours lack, titled so that each title is free, in their order;
// result says what was added, renamed and skipped.
std::vector<std::string> missingEntries(const std::vector<std::string>& theirs,
                                        const std::vector<std::string>& ours, MergeResult& result) {
    HeldEntries held;
    held.reserve(ours.size());
    const std::vector<std::string_view> ourViews = viewsOf(ours);
    LooksOf ourLooks(ourViews);
    for (std::size_t i = 0; i < ourViews.size(); ++i) {
        held.add(ourViews[i], ourLooks[i]);
    }
    const std::size_t count = theirs.size();
    LooksOf looks(viewsOf(theirs));
    // Which the vault holds, looked up on all the cores: its entries stay as they are.
    std::vector<char> heldHere(count);
    inParallel(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            heldHere[i] = held.holds(theirs[i], looks[i]) ? 1 : 0;
        }
    });
    std::unordered_set<std::string> taken(held.lowerTitles().begin(), held.lowerTitles().end());
    FreeTitles titles(taken);
    HeldEntries added; // the file's own twins are one entry too
    added.reserve(count);
    std::vector<std::string> records;
    records.reserve(count);
    result.added.reserve(count);
    result.renamed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& record = theirs[i];
        if (heldHere[i] != 0 || added.holds(record, looks[i])) {
            ++result.skipped;
            continue;
        }
        added.add(record, looks[i]);
        const std::string_view wanted = titleOfRecord(record);
        std::string title = titles.give(wanted, added.lowerTitles().back());
        if (title != wanted) {
            result.renamed.push_back({i + 1, std::string(wanted), title});
        }
        result.added.push_back(title);
        // Made at its full size, never moved, so that its wipe takes every copy.
        std::string& line = records.emplace_back();
        line.reserve(title.size() + record.size() - wanted.size());
        line += title;
        line.append(record, wanted.size());
    }
    return records;
}

// Where a key list of the time a copy was made may be, for a copy from before a change of
// master password: the backup's name beside it (not in the data folder, where it would be
// the vault's own), and conflict copies of Data2.dat beside it.
std::vector<std::string> keyListsBeside(const std::string& path, const std::string& dataFolder) {
    const fs::path folder = fs::path(path).parent_path();
    std::vector<std::string> found;
    if (folder != fs::path(dataFolder) && isRegularFile(folder / files::Backup[1])) {
        found.push_back(folder / files::Backup[1]);
    }
    std::vector<std::string> copies;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (copyOf(it->path().filename().string()) == 1 && it->is_regular_file(error)) {
            copies.push_back(it->path().string());
        }
    }
    std::sort(copies.begin(), copies.end());
    found.insert(found.end(), copies.begin(), copies.end());
    return found;
}

// The check file a copy to merge was written with, if it can have one: the sync tool's copy
// of tollivar.check from the same conflict beside a conflict copy (the conflict's mark the
// same), the backup set's beside the backup file, tollivar.check beside another Data3.dat.
std::optional<std::string> checkFileOf(const std::string& path) {
    const fs::path file(path);
    const std::string name = file.filename().string();
    const fs::path folder = file.parent_path();
    if (name == files::Backup[2]) {
        return (folder / files::BackupCheck).string();
    }
    if (name == files::Entries) {
        return (folder / files::Check).string();
    }
    if (copyOf(name) != 2) {
        return std::nullopt;
    }
    const std::string_view checkStem = files::Check.substr(0, files::Check.find('.'));
    const std::string mark =
        name.substr(stem(files::Entries).size(), name.size() - stem(files::Entries).size() - 4);
    return (folder / (std::string(checkStem) + mark + ".check")).string();
}

// Refuses a copy that does not match the check file it was written with, read under the
// check key of the key it opens under; nothing is merged from it.
void requireMatchesItsCheckFile(const std::string& path, std::string_view bytes,
                                const std::string& checkPath, const Key& key) {
    const ReadCheckFile read = readCheckFileAt(checkPath, CheckKey(key)).value_or(ReadCheckFile{});
    const auto refused = [&](const std::string& why) {
        return VaultError("The file " + path + " is not merged: " + why +
                          " Nothing was merged from it.");
    };
    if (read.state != CheckFileState::Whole) {
        throw refused("its check file " + checkPath +
                      " is damaged, or belongs to files under another master password.");
    }
    const std::vector<CheckValue>& values = read.values.of(CheckedFile::Entries);
    const CheckKey checkKey(key);
    if (std::none_of(values.begin(), values.end(), [&](const CheckValue& value) {
            return matches(checkKey, CheckedFile::Entries, bytes, value);
        })) {
        throw refused("it fails its check against " + checkPath +
                      ": it changed after it was written, or it is damaged.");
    }
}

// Of the records of a copy without a check file, those that open to four fields keeping the
// storage rules; the numbers of the others go to leftOut.
std::vector<std::string> storableOnly(std::vector<std::string> records,
                                      std::vector<std::size_t>& leftOut,
                                      const std::vector<std::size_t>& unreadable) {
    std::vector<std::size_t> numbers; // each record's number in the file
    for (std::size_t n = 1, u = 0; numbers.size() < records.size(); ++n) {
        if (u < unreadable.size() && unreadable[u] == n) {
            ++u;
            continue;
        }
        numbers.push_back(n);
    }
    leftOut = unreadable;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const crypto::WipedTexts fields{splitFields(records[i])};
        if (fields.texts.size() == 4 && rules::storableEntryRule(fields.texts).ok()) {
            kept.push_back(std::move(records[i]));
        } else {
            leftOut.push_back(numbers[i]);
            crypto::wipe(records[i]);
        }
    }
    std::sort(leftOut.begin(), leftOut.end());
    return kept;
}

std::string sentenceOfForeignFile(const std::string& path, bool withPassword) {
    if (withPassword) {
        return "The file " + path +
               " does not open under the master password given for it with this vault's key "
               "list. A copy made before a change of master password opens with the key list "
               "of that time: put that Data2.dat beside it as Data2_backup.dat (outside the "
               "data folder) and merge again.";
    }
    return "The file " + path +
           " does not open under this vault's master password: it is not a copy of this "
           "vault, or it was made before a change of master password (then give the master "
           "password it was made with).";
}

} // namespace

MergeResult Vault::mergeEntriesFile(const std::string& path, bool dryRun,
                                    std::optional<std::string_view> passwordOfFile,
                                    bool unchecked) {
    if (!isRegularFile(path)) {
        throw VaultError("The file " + path + " is not there, or is not a file.");
    }
    const std::string name = fs::path(path).filename().string();
    const std::optional<std::size_t> of = copyOf(name);
    if (of && *of != 2) {
        throw VaultError("The file " + path + " is a copy of " + std::string(files::Vault[*of]) +
                         ": the two devices signed up, restored a backup or changed the master "
                         "password apart, so their vaults do not share a key. Nothing was "
                         "merged: sign in on the other device and export its entries instead.");
    }

    // What opens the file: this vault's key and key list, or those of the time it was made.
    const std::optional<Key> ownKey =
        passwordOfFile ? std::optional<Key>(DeriveKey(*passwordOfFile)) : std::nullopt;
    const Key& fileKey = ownKey ? *ownKey : key();
    // A copy is merged as it was written, checked against its check file; a conflict copy
    // that came without one only on the user's word, and then only what opens and is storable.
    const std::optional<std::string> checkPath = checkFileOf(path);
    const bool withoutCheck = checkPath && !pathExists(*checkPath) && of.has_value();
    // Once the file is known to open under the key: first what opens it is said.
    const auto requireChecked = [&](std::string_view bytes) {
        if (checkPath && pathExists(*checkPath)) {
            requireMatchesItsCheckFile(path, bytes, *checkPath, fileKey);
        } else if (withoutCheck && !unchecked) {
            throw UncheckedCopy(
                "The conflict copy " + path + " came without the copy of " +
                std::string(files::Check) + " that its sync left beside it (" + *checkPath +
                "), so Tollivar cannot tell that it is as it was written. Nothing was merged "
                "from it; merge it anyway only if you trust it, and then only its entries that "
                "open whole and keep the storage rules are taken.");
        }
    };
    std::vector<std::size_t> leftOut;
    const auto readTheirs = [&](KeyListCiphers& vaultKeys) {
        std::optional<KeyListCiphers> keysOfThen;
        if (ownKey) {
            for (const std::string& beside : keyListsBeside(path, paths_.dataFolder())) {
                try {
                    keysOfThen.emplace(openKeyList(beside, fileKey));
                    break;
                } catch (const Error&) {
                    keysOfThen.reset(); // not of that time: another, or this vault's, may open it
                }
            }
        }
        // Read once, for its records and for its check.
        const std::string sealed = readWholeFile(path);
        crypto::WipedTexts read;
        try {
            KeyListCiphers& keys = keysOfThen ? *keysOfThen : vaultKeys;
            std::vector<std::size_t> unreadable;
            if (withoutCheck) {
                read.texts =
                    openRecords(sealed, fileKey, keys, RecordPart::Whole, name, &unreadable);
            }
            if (read.texts.empty()) {
                unreadable.clear();
                // Nothing opens: opened whole, it says why.
                read.texts = openRecords(sealed, fileKey, keys, RecordPart::Whole, name);
            } else {
                read.texts = storableOnly(std::move(read.texts), leftOut, unreadable);
            }
        } catch (const CipherError&) {
            throw VaultError(sentenceOfForeignFile(path, ownKey.has_value()));
        } catch (const Error&) {
            if (!pathExists(path)) {
                throw;
            }
            if (ownKey) {
                throw VaultError(sentenceOfForeignFile(path, true));
            }
            throw VaultError("The file " + path +
                             " opens under your master password but not with this vault's key "
                             "list: the two devices signed up, restored a backup or changed the "
                             "master password apart. Nothing was merged.");
        }
        requireChecked(sealed);
        std::vector<std::string> records = std::move(read.texts);
        return records;
    };

    MergeResult result;
    if (dryRun) {
        const VaultLock lock(paths_, LockMode::Shared);
        SetChecks checks = vaultChecks(Use::Changing);
        KeyListCiphers keys = keyList(checks, Use::Changing);
        crypto::WipedTexts ours{openEntries(checks, keys, RecordPart::Whole, Use::Reading)};
        crypto::WipedTexts theirs{readTheirs(keys)};
        const crypto::WipedTexts unused{missingEntries(theirs.texts, ours.texts, result)};
    } else {
        Change change(*this);
        const std::vector<std::string>& ours = change.recordsToAppendTo();
        crypto::WipedTexts theirs{readTheirs(change.keys())};
        const crypto::WipedTexts added{missingEntries(theirs.texts, ours, result)};
        change.append(added.texts);
    }
    result.leftOut = std::move(leftOut);
    return result;
}

void Vault::watchConflictCopies(ConflictWatch watch) {
    conflictWatch_ = std::move(watch);
}

namespace {

void countAsTold(std::set<std::string>& told, const std::vector<ConflictCopy>& copies) {
    for (const ConflictCopy& copy : copies) {
        told.insert(copy.path);
    }
}

} // namespace

std::vector<ConflictCopy> Vault::conflictCopiesToTell() {
    std::vector<ConflictCopy> found = conflictCopies();
    countAsTold(*toldCopies_, found);
    return found;
}

VaultLock Vault::lockForChange() {
    if (conflictWatch_) {
        const std::vector<ConflictCopy> found = conflictCopies();
        // A copy merged and removed is forgotten: one of that name again is another.
        std::erase_if(*toldCopies_, [&](const std::string& path) {
            return std::none_of(found.begin(), found.end(),
                                [&](const ConflictCopy& copy) { return copy.path == path; });
        });
        const bool anyNew = std::any_of(found.begin(), found.end(), [&](const ConflictCopy& copy) {
            return !toldCopies_->contains(copy.path);
        });
        if (anyNew) {
            countAsTold(*toldCopies_, found);
            conflictWatch_(found);
        }
    }
    return VaultLock(paths_, LockMode::Exclusive);
}

std::vector<ConflictCopy> Vault::conflictCopies() const {
    std::vector<ConflictCopy> found;
    const std::string folder = paths_.dataFolder();
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::optional<std::size_t> of = copyOf(name);
        // lstat: a link is never taken, wherever it points.
        struct stat info {};
        if (!of || ::lstat(it->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        const std::optional<std::string> check = checkFileOf(it->path().string());
        found.push_back(
            {it->path().string(), *of, check && isRegularFile(*check) ? *check : std::string()});
    }
    std::sort(found.begin(), found.end(),
              [](const ConflictCopy& a, const ConflictCopy& b) { return a.path < b.path; });
    return found;
}

} // namespace tollivar
