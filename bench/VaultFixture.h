#pragma once

#include "account/Account.h"
#include "cipher/Sealing.h"
#include "entries/Entry.h"
#include "formats/RecordFile.h"
#include "modules/FileHandling.h"
#include "modules/PassGen.h"
#include "platform/FileIO.h"
#include "platform/HomeFolder.h"
#include "platform/Memory.h"
#include "support/CurrentVaultRecords.h"
#include "vault/VaultPaths.h"

#include "support/TempFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace tollivar::bench {

inline constexpr const char* User = "benchmark user";
inline constexpr const char* Password = "benchmark master password";

inline std::string title(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "site-%05d", i);
    return text;
}

inline FieldList entry(int i) {
    return {title(i), "user" + std::to_string(i) + "@example.org", "Xk3!pQ9#mZ2$wL7&",
            "a short note"};
}

// Passwords as a vault of many years holds them: most generated, 16 characters each of its
// own; every 10th a word with digits, every 25th the one shared by all of them, every 50th
// the title with a digit.
inline FieldList mixedEntry(int i) {
    FieldList made = entry(i);
    if (i % 50 == 0) {
        made[2] = made[0] + "1";
    } else if (i % 25 == 0) {
        made[2] = "Summer2023!";
    } else if (i % 10 == 0) {
        made[2] = "sunshine" + std::to_string(i % 1000);
    } else {
        made[2] = PassGen::PasswordGen(16);
    }
    return made;
}

// A signed-up vault of n entries in a folder of its own on the real disk. Building one
// takes a while, so each size is built once per run and its files kept for resetting.
class Vault {
public:
    using Maker = FieldList (*)(int);

    // Without checks, the vault is one made before check files were kept.
    enum class Checks { Kept, None };

    explicit Vault(int n, Maker make = entry, Checks checks = Checks::Kept)
        : key_(DeriveKey(Password)) {
        setHomeFolderOverride(dir_.path());
        account::signUp(User, Password, Password);
        std::vector<std::string> records;
        for (int i = 0; i < n; ++i) {
            records.push_back(joinFields(make(i)));
        }
        rewriteRecords(FileHandling::HomeDir("Data3.dat"), records, key_);
        entries_ = readWholeFile(FileHandling::HomeDir("Data3.dat"));
        credentials_ = readWholeFile(FileHandling::HomeDir("Data1.dat"));
        keyList_ = readWholeFile(FileHandling::HomeDir("Data2.dat"));
        const std::string check = VaultPaths::current().checkFile();
        if (checks == Checks::None) {
            std::remove(check.c_str());
        }
        check_ = pathExists(check) ? readWholeFile(check) : std::string();
    }

    static Vault& of(int n, Maker make = entry, Checks checks = Checks::Kept) {
        static const bool asThePrograms = (keepFreedMemory(), true); // they do it at start
        (void)asThePrograms;
        static std::map<std::tuple<int, Maker, Checks>, std::unique_ptr<Vault>> vaults;
        auto& vault = vaults[{n, make, checks}];
        if (!vault) {
            vault = std::make_unique<Vault>(n, make, checks);
        }
        setHomeFolderOverride(vault->dir_.path());
        return *vault;
    }

    // Puts the entries file back as it was built (with credentials, the credentials and key
    // list files too, as after a change of master password), with the check file that goes with it:
    // an older entries file under a newer check file would be read twice, as one that failed.
    void reset(bool entries = true, bool credentials = false) {
        // What this computer saw goes with the files put back, which are older.
        std::filesystem::remove_all(dir_.path() + "/.local/state/tollivar");
        if (credentials) {
            writeFileAtomically(FileHandling::HomeDir("Data1.dat"), credentials_);
            writeFileAtomically(FileHandling::HomeDir("Data2.dat"), keyList_);
        }
        if (entries) {
            writeFileAtomically(FileHandling::HomeDir("Data3.dat"), entries_);
        }
        if (!check_.empty()) {
            writeFileAtomically(VaultPaths::current().checkFile(), check_);
        } else {
            std::remove(VaultPaths::current().checkFile().c_str());
        }
        // The file system writes the old file's freed blocks out here, not in the next timed
        // flush.
        if (const int folder = ::open(VaultPaths::current().dataFolder().c_str(), O_RDONLY);
            folder >= 0) {
            ::syncfs(folder);
            ::close(folder);
        }
    }

    // The same after an append, which left the file's bytes as built before its own: cut back
    // to them, so that no large file is replaced (and let go of in the background while the
    // next append is timed).
    void resetAfterAppend() {
        ::truncate(FileHandling::HomeDir("Data3.dat").c_str(), static_cast<off_t>(entries_.size()));
        reset(false);
    }

    const Key& key() const { return key_; }
    std::size_t entriesFileSize() const { return entries_.size(); }

private:
    tollivar::testing::TempFolder dir_;
    Key key_;
    std::string entries_;
    std::string credentials_;
    std::string keyList_;
    std::string check_;
};

} // namespace tollivar::bench
