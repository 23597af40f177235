// Vault, backup and share files written once by an earlier build and kept unchanged in
// tests/fixtures/stored (its README.md says how they were made and what they hold): every
// later build must open them to the same entries.

#include "account/Account.h"
#include "entries/Entry.h"
#include "platform/Errors.h"
#include "platform/HomeFolder.h"
#include "support/TempFolder.h"
#include "vault/FileChecks.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using tollivar::FieldList;
using tollivar::FileReport;
using tollivar::FileState;
using tollivar::SignInResult;
using tollivar::Vault;

namespace {

const fs::path Stored = TOLLIVAR_STORED_FIXTURES;

constexpr const char* User = "fixture-user";
constexpr const char* MasterPassword = "Amber kettle 42!";
constexpr const char* CommonPassword = "shared secret 2026";
constexpr const char* OtherRecipient = "other-recipient";

// Every entry of the stored vault, in stored order, its notes with their line breaks.
const std::vector<FieldList> Entries = {
    {"Mail account", "fixture.user@example.com", "mail-Pass-01", "Primary mail"},
    {"Bank", "fx123456", "Kx9#mQ2$vT-2", "Card PIN is in the top drawer"},
    {"Generated one", "gen-user", "[_}^_5U%.o=o-zZd:3C\"", ""},
    {"No user name", "", "lonely-pass-7", "Only a password here"},
    {"Punct: {a} & [b]?!", "o'hara \"q\" ~x|y", "p@ss w0rd; ,.<>/\\",
     "50% off! (really) `tick` ^_^ #1 $5 =+*"},
    {"Home router", "wifi-admin", "Router pw 9",
     "first line\nsecond line, with \"quotes\"\n\nfourth line"},
    {"Cafe login", "cafe-user", "latte-2026", ""},
};

// The vault in checked/, whose check file holds the entries file's value with appended parts.
constexpr const char* CheckedUser = "fixture-checked";
constexpr const char* CheckedPassword = "Copper lantern 73?";

const std::vector<FieldList> CheckedEntries = {
    {"Work mail", "checked.user@example.com", "first-Pass-1", "Added first"},
    {"Train tickets", "rail-4411", "Tr41n#pass", ""},
    {"Library", "", "library-card-9", "Card number on the back"},
    {"Gym locker", "locker-17", "Gym pw 2027!", "Code changes in March"},
    {"Fifth entry", "fifth", "last-one-5", ""},
};

// Where the appended parts of the checked entries file end, as its check file says; the
// value before them covers the empty file that signup wrote.
const std::vector<std::uintmax_t> CheckedPartEnds = {798, 1573, 2360, 3155, 3924};

// The vault's entries as the user sees them: four fields, line breaks in the notes.
std::vector<FieldList> entriesOf(const Vault& vault) {
    std::vector<FieldList> entries;
    for (const std::string& record : vault.records()) {
        FieldList fields = tollivar::splitFields(record);
        if (fields.size() == 4) {
            fields[3] = tollivar::notesShown(fields[3]);
        }
        entries.push_back(std::move(fields));
    }
    return entries;
}

Vault signIn(const std::string& user, const std::string& password) {
    tollivar::SignInAttempt attempt = Vault::signIn(user, password);
    if (attempt.result != SignInResult::SignedIn || !attempt.vault) {
        throw std::runtime_error("\"" + user + "\" could not sign in");
    }
    return std::move(*attempt.vault);
}

} // namespace

class StoredVaultFiles : public ::testing::Test {
protected:
    void TearDown() override { tollivar::setHomeFolderOverride(std::nullopt); }

    // A new, empty home folder that the program works in from now on.
    fs::path freshHome() {
        const std::string& folder =
            homes_.emplace_back(std::make_unique<tollivar::testing::TempFolder>())->path();
        tollivar::setHomeFolderOverride(folder);
        return folder;
    }

    // A fresh home folder holding the stored vault and its backup set.
    fs::path homeWithStoredVault() {
        const fs::path home = freshHome();
        for (const char* name : {"Data1.dat", "Data2.dat", "Data3.dat"}) {
            place(Stored / "vault" / name, home / "AppData/Roaming/Tollivar");
        }
        for (const char* name : {"Data1_backup.dat", "Data2_backup.dat", "Data3_backup.dat"}) {
            place(Stored / "backup" / name, home / "Desktop/Tollivar Files/Backup");
        }
        return home;
    }

    // A fresh home folder holding the checked vault, its check file included; no backup set.
    fs::path homeWithCheckedVault() {
        const fs::path home = freshHome();
        for (const char* name : {"Data1.dat", "Data2.dat", "Data3.dat", "tollivar.check"}) {
            place(Stored / "checked" / name, home / "AppData/Roaming/Tollivar");
        }
        return home;
    }

    static void place(const fs::path& file, const fs::path& folder) {
        fs::create_directories(folder);
        fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
    }

private:
    std::vector<std::unique_ptr<tollivar::testing::TempFolder>> homes_;
};

TEST_F(StoredVaultFiles, TheVaultOpensToEveryEntryInStoredOrder) {
    homeWithStoredVault();
    EXPECT_EQ(entriesOf(signIn(User, MasterPassword)), Entries);
}

TEST_F(StoredVaultFiles, OtherCredentialsAreRefused) {
    homeWithStoredVault();
    const std::vector<std::pair<std::string, std::string>> wrong = {
        {User, "Amber kettle 42"},        // the master password cut short
        {User, "amber kettle 42!"},       // its letter case changed
        {"Fixture-user", MasterPassword}, // the user name's letter case changed
        {OtherRecipient, MasterPassword}, // a recipient of the share, not this vault's user
    };
    for (const auto& [user, password] : wrong) {
        SCOPED_TRACE(user + " / " + password);
        const tollivar::SignInAttempt attempt = Vault::signIn(user, password);
        EXPECT_EQ(attempt.result, SignInResult::Refused);
        EXPECT_FALSE(attempt.vault.has_value());
    }
}

TEST_F(StoredVaultFiles, TheBackupSetRestoresEveryEntry) {
    homeWithStoredVault();
    Vault vault = signIn(User, MasterPassword);
    // Made before check files: nothing changes until its files are accepted as they are.
    EXPECT_THROW(vault.removeTitled("Home router"), tollivar::VaultError);
    vault.acceptFilesAsTheyAre();
    ASSERT_FALSE(vault.removeTitled("Home router").empty());
    ASSERT_EQ(vault.records().size(), Entries.size() - 1);

    vault.restore();
    EXPECT_EQ(entriesOf(vault), Entries);
    // The restored credentials and key list open under the same master password.
    EXPECT_EQ(entriesOf(signIn(User, MasterPassword)), Entries);
}

TEST_F(StoredVaultFiles, TheShareFileGivesItsRecipientsEveryEntryAndNoOneElseAny) {
    const struct {
        const char* user;
        bool addressed;
    } cases[] = {{User, true}, {OtherRecipient, true}, {"not-a-recipient", false}};
    const std::string password = "another master password";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const fs::path home = freshHome();
        ASSERT_TRUE(tollivar::account::signUp(c.user, password, password));
        place(Stored / "share/ShareFile.dat", home / "Desktop/Tollivar Files/Import");
        Vault vault = signIn(c.user, password);

        const tollivar::ImportResult result = vault.importShare(CommonPassword, c.user);
        EXPECT_EQ(result.addressed, c.addressed);
        EXPECT_TRUE(result.skipped.empty());
        EXPECT_EQ(result.added, c.addressed ? Entries.size() : 0u);
        EXPECT_EQ(entriesOf(vault), c.addressed ? Entries : std::vector<FieldList>{});
    }
}

// What verify() says of each vault file of the checked vault; the backup set was never made.
void expectVaultFilesOk(const tollivar::VerifyReport& report) {
    ASSERT_EQ(report.vault.size(), 3u); // no line for a check file that fails
    for (const FileReport& file : report.vault) {
        EXPECT_EQ(file.state, FileState::Ok) << file.path;
    }
    for (const FileReport& file : report.backup) {
        EXPECT_EQ(file.state, FileState::Absent) << file.path;
    }
    EXPECT_FALSE(report.damaged());
    EXPECT_EQ(report.sentences, std::vector<std::string>{});
}

TEST_F(StoredVaultFiles, TheCheckedVaultOpensToEveryEntryAndEveryFileChecksOk) {
    const fs::path home = homeWithCheckedVault();
    ASSERT_EQ(fs::file_size(home / "AppData/Roaming/Tollivar/Data3.dat"), CheckedPartEnds.back());
    const Vault vault = signIn(CheckedUser, CheckedPassword);
    EXPECT_EQ(entriesOf(vault), CheckedEntries);
    expectVaultFilesOk(vault.verify());
}

// A change goes on from the stored values, parts and all, and leaves files that check ok.
TEST_F(StoredVaultFiles, TheCheckedVaultTakesAChangeAndStillChecksOk) {
    const FieldList added = {"Added later", "later-user", "later-Pass-6", "after the parts"};
    std::vector<FieldList> afterAdd = CheckedEntries;
    afterAdd.push_back(added);
    std::vector<FieldList> afterEdit = CheckedEntries;
    afterEdit[2] = {"Library", "reader-2", "new-card-10", "Card number on the back"};
    std::vector<FieldList> afterRemove = CheckedEntries;
    afterRemove.erase(afterRemove.begin() + 1);

    const struct {
        const char* change;
        std::function<void(Vault&)> make;
        std::vector<FieldList> entries;
    } cases[] = {
        {"add", [&](Vault& v) { ASSERT_TRUE(v.add(added).added()); }, afterAdd},
        {"edit",
         [](Vault& v) {
             FieldList before;
             const auto edited = [](const FieldList& stored) {
                 return FieldList{stored[0], "reader-2", "new-card-10", stored[3]};
             };
             ASSERT_EQ(v.editTitled("Library", edited, before), tollivar::EditOutcome::Edited);
             EXPECT_EQ(before, CheckedEntries[2]);
         },
         afterEdit},
        {"remove", [](Vault& v) { EXPECT_EQ(v.removeTitled("Train tickets"), CheckedEntries[1]); },
         afterRemove},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        homeWithCheckedVault();
        Vault vault = signIn(CheckedUser, CheckedPassword);
        c.make(vault);
        EXPECT_EQ(entriesOf(vault), c.entries);
        expectVaultFilesOk(vault.verify());
        // And so does a second change on top of it.
        ASSERT_TRUE(vault.add({"One more", "", "one-more-pw", ""}).added());
        EXPECT_EQ(entriesOf(signIn(CheckedUser, CheckedPassword)).back(),
                  (FieldList{"One more", "", "one-more-pw", ""}));
        expectVaultFilesOk(vault.verify());
    }
}

// One flipped byte in any appended part fails that part's check, though the file's size is
// still the one its value ends at.
TEST_F(StoredVaultFiles, AByteFlippedInAnyPartOfTheCheckedEntriesFileIsDamage) {
    // Each part's first, middle and last byte.
    std::vector<std::uintmax_t> offsets;
    std::uintmax_t start = 0;
    for (const std::uintmax_t end : CheckedPartEnds) {
        offsets.insert(offsets.end(), {start, (start + end) / 2, end - 1});
        start = end;
    }
    for (const std::uintmax_t offset : offsets) {
        SCOPED_TRACE("byte " + std::to_string(offset));
        const fs::path entries = homeWithCheckedVault() / "AppData/Roaming/Tollivar/Data3.dat";
        const Vault vault = signIn(CheckedUser, CheckedPassword);
        {
            std::fstream file(entries, std::ios::in | std::ios::out | std::ios::binary);
            file.seekg(static_cast<std::streamoff>(offset));
            const char byte = static_cast<char>(file.get());
            file.seekp(static_cast<std::streamoff>(offset));
            file.put(static_cast<char>(byte ^ 0x01));
            ASSERT_TRUE(file.good());
        }
        const tollivar::VerifyReport report = vault.verify();
        ASSERT_EQ(report.vault.size(), 3u);
        EXPECT_EQ(report.vault[0].state, FileState::Ok);
        EXPECT_EQ(report.vault[1].state, FileState::Ok);
        EXPECT_EQ(report.vault[2].state, FileState::Damaged);
        EXPECT_TRUE(report.damaged());
    }
}
