// Taking in the entries of another copy of this vault: a sync tool's conflict copy, a backup.
#include "vault/Vault.h"

#include "cipher/Alphabet.h"
#include "cipher/Sealing.h"
#include "entries/Rules.h"
#include "formats/CsvEntries.h"
#include "formats/RecordFile.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Text.h"
#include "vault/VaultLock.h"

#include <algorithm>
#include <filesystem>
#include <functional>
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

// The entries held, found by their contents, for the rule of an entry held already.
class HeldEntries {
public:
    void add(std::string_view record) {
        lowered_.texts.push_back(text::lowerCase(titleOfRecord(record)));
        records_.texts.emplace_back(record);
        byContents_.emplace(std::hash<std::string_view>{}(contents(record)),
                            records_.texts.size() - 1);
    }
    bool holds(std::string_view record) const {
        const std::string_view wanted = contents(record);
        std::string title = text::lowerCase(titleOfRecord(record));
        const crypto::WipeOnExit wipeTitle(title);
        const auto [from, to] = byContents_.equal_range(std::hash<std::string_view>{}(wanted));
        for (auto it = from; it != to; ++it) {
            if (contents(records_.texts[it->second]) == wanted &&
                titlesAlike(lowered_.texts[it->second], title)) {
                return true;
            }
        }
        return false;
    }
    const std::vector<std::string>& lowerTitles() const { return lowered_.texts; }

private:
    crypto::WipedTexts records_;
    crypto::WipedTexts lowered_;
    std::unordered_multimap<std::size_t, std::size_t> byContents_;
};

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
                                    std::optional<std::string_view> passwordOfFile) {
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

    // The file's entries, opened before the vault is locked for the write.
    crypto::WipedTexts theirs;
    {
        const std::optional<Key> ownKey =
            passwordOfFile ? std::optional<Key>(DeriveKey(*passwordOfFile)) : std::nullopt;
        const Key& fileKey = ownKey ? *ownKey : key();
        const VaultLock lock(paths_, LockMode::Shared);
        SetChecks checks = vaultChecks(Use::Changing);
        std::optional<KeyListCiphers> keys;
        if (ownKey) {
            for (const std::string& beside : keyListsBeside(path, paths_.dataFolder())) {
                try {
                    keys.emplace(openKeyList(beside, fileKey));
                    break;
                } catch (const Error&) {
                    keys.reset(); // not of that time: another, or this vault's, may open it
                }
            }
        }
        if (!keys) {
            keys.emplace(keyList(checks, Use::Changing));
        }
        try {
            theirs.texts = readRecordTexts(path, fileKey, *keys);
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
    }

    MergeResult result;
    HeldEntries held;
    const auto settle = [&] {
        const std::size_t ours = held.lowerTitles().size();
        CsvImportPlan plan;
        std::size_t row = 0;
        for (const std::string& record : theirs.texts) {
            ++row;
            if (held.holds(record)) {
                ++result.skipped;
                continue;
            }
            held.add(record); // the file's own twins are one entry too
            CsvEntry entry;
            entry.row = row;
            entry.fields = splitFields(record);
            entry.sourceTitle = entry.fields[0];
            plan.entries.push_back(std::move(entry));
        }
        std::unordered_set<std::string> taken(held.lowerTitles().begin(),
                                              held.lowerTitles().begin() +
                                                  static_cast<std::ptrdiff_t>(ours));
        std::vector<std::string> records = settleCsvTitles(plan, taken, result.renamed);
        for (const std::string& record : records) {
            result.added.emplace_back(titleOfRecord(record));
        }
        return records; // the append wipes them once written
    };
    if (dryRun) {
        const VaultLock lock(paths_, LockMode::Shared);
        {
            const crypto::WipedTexts ours{records()};
            for (const std::string& record : ours.texts) {
                held.add(record);
            }
        }
        const crypto::WipedTexts unused{settle()};
    } else {
        appendEntries([&](std::string_view record) { held.add(record); }, settle, true);
    }
    return result;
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
        found.push_back({it->path().string(), *of});
    }
    std::sort(found.begin(), found.end(),
              [](const ConflictCopy& a, const ConflictCopy& b) { return a.path < b.path; });
    return found;
}

} // namespace tollivar
