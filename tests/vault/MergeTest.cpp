#include "account/Account.h"
#include "platform/Errors.h"
#include "platform/HomeFolder.h"
#include "support/ConflictCopies.h"
#include "support/FileSnapshot.h"
#include "support/TempFolder.h"
#include "support/TempVault.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

using namespace tollivar;
using tollivar::testing::fileBytes;
namespace fs = std::filesystem;

namespace {

// Title and password of each entry, in any order.
using Contents = std::set<std::pair<std::string, std::string>>;

Contents contentsOf(const Vault& vault) {
    Contents all;
    for (const std::string& record : vault.records()) {
        const FieldList fields = splitFields(record);
        all.insert({fields[0], fields[2]});
    }
    return all;
}

std::vector<std::string> vaultBytes(const Vault& vault) {
    std::vector<std::string> bytes;
    for (const std::string& path : vault.paths().vaultFiles()) {
        bytes.push_back(fileBytes(path));
    }
    bytes.push_back(fileBytes(vault.paths().checkFile()));
    return bytes;
}

} // namespace

class Merge : public tollivar::testing::VaultTest {
protected:
    void SetUp() override {
        home.use(); // other, made after it, took the home folder
        VaultTest::SetUp();
    }

    Vault signedIn() {
        SignInAttempt attempt = Vault::signIn(User, Password);
        return std::move(*attempt.vault);
    }

    // A second device: the vault's files as they are now, in a home of their own.
    Vault otherDevice() {
        const VaultPaths here = VaultPaths::current();
        tollivar::testing::forgetWhatWasSeen(other.path());
        for (const char* name : {"Data1.dat", "Data2.dat", "Data3.dat", "tollivar.check"}) {
            fs::create_directories(VaultPaths(other.path()).dataFolder());
            fs::copy_file(here.dataFile(name), VaultPaths(other.path()).dataFile(name),
                          fs::copy_options::overwrite_existing);
        }
        other.use();
        Vault vault = signedIn();
        setHomeFolderOverride(here.home());
        return vault;
    }

    // Puts the other device's entries file in this one's data folder as a sync tool would,
    // with the copy of its check file.
    std::string conflictCopy(const Vault& from, const Vault& into, const std::string& name) {
        return tollivar::testing::leaveConflictCopies(from.paths().dataFolder(),
                                                      into.paths().dataFolder(), name);
    }

    tollivar::testing::TempHome other;
};

class MergeBothWays : public Merge, public ::testing::WithParamInterface<bool> {};

// Two devices change one vault apart: adds on each, one entry edited differently on each, a
// delete on one. Either way round, the merge keeps every entry either side has.
TEST_P(MergeBothWays, KeepsTheUnionAndASecondMergeAddsNothing) {
    Vault first = signedIn();
    for (const char* title : {"Mail", "Bank", "Shop"}) {
        ASSERT_TRUE(first.add({title, "me", "base", ""}).verdict.ok());
    }
    Vault second = otherDevice();
    ASSERT_TRUE(first.add({"First only", "", "f", ""}).verdict.ok());
    FieldList before;
    ASSERT_EQ(first.editTitled(
                  "Mail",
                  [](FieldList f) {
                      f[2] = "one";
                      return f;
                  },
                  before),
              EditOutcome::Edited);
    ASSERT_FALSE(first.removeTitled("Shop").empty());
    ASSERT_TRUE(second.add({"Second only", "", "s", ""}).verdict.ok());
    ASSERT_EQ(second.editTitled(
                  "MAIL",
                  [](FieldList f) {
                      f[2] = "two";
                      return f;
                  },
                  before),
              EditOutcome::Edited);

    const bool intoFirst = GetParam();
    Vault& into = intoFirst ? first : second;
    Vault& from = intoFirst ? second : first;
    const std::string copy =
        conflictCopy(from, into, "Data3 (conflicted copy 2026-12-14 101010).dat");
    const Contents theirs = contentsOf(from);

    const MergeResult merged = into.mergeEntriesFile(copy, false);
    const Contents expected =
        intoFirst ? Contents{{"Mail", "one"},     {"Bank", "base"}, {"First only", "f"},
                             {"Mail (2)", "two"}, {"Shop", "base"}, {"Second only", "s"}}
                  : Contents{{"Mail", "two"},      {"Bank", "base"},    {"Shop", "base"},
                             {"Second only", "s"}, {"Mail (2)", "one"}, {"First only", "f"}};
    EXPECT_EQ(contentsOf(into), expected);
    EXPECT_EQ(merged.skipped, 1u); // Bank; the Shop deleted on the first comes back
    ASSERT_EQ(merged.renamed.size(), 1u);
    EXPECT_EQ(merged.renamed[0].from, "Mail");
    EXPECT_EQ(merged.renamed[0].to, "Mail (2)");
    EXPECT_EQ(contentsOf(from), theirs);

    const auto once = vaultBytes(into);
    const MergeResult again = into.mergeEntriesFile(copy, false);
    EXPECT_TRUE(again.added.empty());
    EXPECT_EQ(again.skipped, theirs.size());
    EXPECT_EQ(vaultBytes(into), once);

    // Back the other way: the merged vault holds nothing the first lacks but under a suffix.
    const std::string back =
        conflictCopy(into, from, "Data3.sync-conflict-20261214-101010-ABCDEFG.dat");
    const MergeResult returned = from.mergeEntriesFile(back, false);
    EXPECT_EQ(contentsOf(from).size(), expected.size());
    EXPECT_EQ(returned.added.size(), intoFirst ? 2u : 3u);
}

INSTANTIATE_TEST_SUITE_P(, MergeBothWays, ::testing::Bool());

TEST_F(Merge, ADryRunSaysWhatItWouldAddAndWritesNothing) {
    Vault vault = signedIn();
    ASSERT_TRUE(vault.add({"Mail", "me", "one", ""}).verdict.ok());
    Vault second = otherDevice();
    ASSERT_TRUE(second.add({"New", "", "n", ""}).verdict.ok());
    const std::string copy = conflictCopy(second, vault, "Data3_old.dat");
    const auto before = vaultBytes(vault);
    const MergeResult would = vault.mergeEntriesFile(copy, true);
    EXPECT_EQ(would.added, std::vector<std::string>{"New"});
    EXPECT_EQ(would.skipped, 1u);
    EXPECT_EQ(vaultBytes(vault), before);
}

// A conflict copy is merged only as its check file's copy says it was written: each flipped
// bit refuses it whole. One that came without a check file waits for the user's word, and then
// only what opens whole and keeps the storage rules comes in.
TEST_F(Merge, AConflictCopyComesInOnlyAsWrittenOrOnTheUsersWord) {
    Vault vault = signedIn();
    ASSERT_TRUE(vault.add({"Mail", "me", "one", ""}).verdict.ok());
    Vault second = otherDevice();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(second.add({"New " + std::to_string(i), "u", "p" + std::to_string(i), "n"})
                        .verdict.ok());
    }
    const std::string name = "Data3.sync-conflict-20270104-101010-ABCDEFG.dat";
    const std::string copy = conflictCopy(second, vault, name);
    const std::string written = fileBytes(copy);
    const auto before = vaultBytes(vault);
    std::mt19937 draw(40);
    for (int trial = 0; trial < 40; ++trial) {
        std::string flipped = written;
        const std::size_t at =
            std::uniform_int_distribution<std::size_t>(0, written.size() - 1)(draw);
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (trial % 8)));
        writeFileAtomically(copy, flipped);
        SCOPED_TRACE("byte " + std::to_string(at));
        EXPECT_THROW(vault.mergeEntriesFile(copy, false), VaultError);
        EXPECT_THROW(vault.mergeEntriesFile(copy, false, std::nullopt, true), VaultError);
        EXPECT_EQ(vaultBytes(vault), before);
    }

    // Without the check file's copy: the user's word, and what opens and is storable.
    fs::remove(vault.paths().dataFile(tollivar::testing::checkCopyName(name)));
    std::string oneBad = written;
    oneBad[10] ^= 0x80; // the first record (a line is longer than a setting) no longer opens
    writeFileAtomically(copy, oneBad);
    EXPECT_THROW(vault.mergeEntriesFile(copy, false), UncheckedCopy);
    EXPECT_EQ(vaultBytes(vault), before);
    const MergeResult merged = vault.mergeEntriesFile(copy, false, std::nullopt, true);
    EXPECT_EQ(merged.leftOut, std::vector<std::size_t>{1});
    EXPECT_EQ(merged.added.size(), 5u);
    EXPECT_EQ(merged.skipped, 0u);
}

// A clashing title takes the next free suffix, cut to the title rule's length; letter case and
// an earlier rename do not make an entry held already look new.
TEST_F(Merge, ClashingTitlesAreRenamedToFitAndFoundAgain) {
    const std::string longTitle(30, 'x');
    Vault vault = signedIn();
    ASSERT_TRUE(vault.add({longTitle, "", "here", ""}).verdict.ok());
    ASSERT_TRUE(vault.add({"Mail", "me", "here", ""}).verdict.ok());
    Vault second = otherDevice();
    FieldList before;
    ASSERT_EQ(second.editTitled(
                  longTitle,
                  [](FieldList f) {
                      f[2] = "there";
                      return f;
                  },
                  before),
              EditOutcome::Edited);
    ASSERT_EQ(second.editTitled(
                  "Mail",
                  [](FieldList f) {
                      f[0] = "MAIL";
                      return f;
                  },
                  before),
              EditOutcome::Edited);
    const std::string copy =
        conflictCopy(second, vault, "Data3 (Alice's conflicted copy 2026-12-14).dat");

    const MergeResult merged = vault.mergeEntriesFile(copy, false);
    const std::string cut = std::string(26, 'x') + " (2)";
    EXPECT_EQ(merged.added, std::vector<std::string>{cut});
    ASSERT_EQ(merged.renamed.size(), 1u);
    EXPECT_EQ(merged.renamed[0].row, 1u);
    EXPECT_EQ(merged.renamed[0].to, cut);
    EXPECT_EQ(merged.skipped, 1u);
    EXPECT_EQ(vault.mergeEntriesFile(copy, false).skipped, 2u);
}

// Files that are not this vault's, or not with its key list: refused with a sentence, the
// vault's files byte for byte as they were.
TEST_F(Merge, AFileOfAnotherVaultIsRefusedAndNothingChanges) {
    Vault vault = signedIn();
    ASSERT_TRUE(vault.add({"Mail", "me", "one", ""}).verdict.ok());

    struct Case {
        const char* what;
        const char* password; // of the other sign-up
        const char* name;
        const char* sentence;
    };
    for (const Case& c : {
             Case{"another account", "another password", "Data3 (conflicted copy 1).dat",
                  "does not open under this vault's master password"},
             Case{"a sign-up apart, same password", Password, "Data3.sync-conflict-1.dat",
                  "not with this vault's key list"},
             Case{"a copy of the key list", Password, "Data2.sync-conflict-1.dat",
                  "is a copy of Data2.dat"},
         }) {
        SCOPED_TRACE(c.what);
        tollivar::testing::TempHome elsewhere;
        const rules::Verdict signedUp = account::signUp(User, c.password, c.password);
        ASSERT_TRUE(signedUp.ok()) << signedUp.detail;
        SignInAttempt theirs = Vault::signIn(User, c.password);
        ASSERT_TRUE(theirs.vault->add({"Theirs", "", "t", ""}).verdict.ok());
        home.use();
        const std::string path = vault.paths().dataFile(c.name);
        fs::copy_file(theirs.vault->paths().entries(), path);
        const auto before = vaultBytes(vault);
        try {
            vault.mergeEntriesFile(path, false);
            ADD_FAILURE() << "merged";
        } catch (const VaultError& e) {
            EXPECT_NE(std::string(e.what()).find(c.sentence), std::string::npos) << e.what();
        }
        EXPECT_EQ(vaultBytes(vault), before);
        fs::remove(path);
    }
}

// A copy made before a change of master password opens with the password of that time and
// the key list of that time beside it.
TEST_F(Merge, ACopyFromBeforeAMasterPasswordChangeNeedsItsPasswordAndKeyList) {
    // Where the key list of that time is: beside a backup, or a sync tool's copy of its own.
    struct Case {
        const char* what;
        bool inDataFolder;
        const char* entries;
        const char* keyList;
    };
    for (const Case& c : {Case{"a backup set", false, "Data3_backup.dat", "Data2_backup.dat"},
                          Case{"conflict copies", true, "Data3.sync-conflict-1.dat",
                               "Data2.sync-conflict-1.dat"}}) {
        SCOPED_TRACE(c.what);
        tollivar::testing::TempHome fresh;
        ASSERT_TRUE(account::signUp(User, Password, Password).ok());
        Vault vault = signedIn();
        ASSERT_TRUE(vault.add({"Mail", "me", "one", ""}).verdict.ok());
        Vault second = otherDevice();
        ASSERT_TRUE(second.add({"Older", "", "o", ""}).verdict.ok());
        ASSERT_TRUE(vault
                        .changeMasterPassword(Password, "a new master password 7",
                                              "a new master password 7")
                        .ok());
        const tollivar::testing::TempFolder aside;
        const std::string folder = c.inDataFolder ? vault.paths().dataFolder() : aside.path();
        // A sync tool's copies come with the copy of their check file.
        const std::string copy =
            c.inDataFolder ? tollivar::testing::leaveConflictCopies(second.paths().dataFolder(),
                                                                    folder, c.entries)
                           : folder + "/" + c.entries;
        if (!c.inDataFolder) {
            fs::copy_file(second.paths().entries(), copy);
        }
        EXPECT_THROW(vault.mergeEntriesFile(copy, false), VaultError);
        EXPECT_THROW(vault.mergeEntriesFile(copy, false, Password), VaultError);
        fs::copy_file(second.paths().keyList(), folder + "/" + c.keyList);
        EXPECT_EQ(vault.mergeEntriesFile(copy, false, Password).added,
                  std::vector<std::string>{"Older"});
        home.use();
    }
}

TEST_F(Merge, ConflictCopiesAreFoundByNameAndTheProgramsOwnFilesNever) {
    const Vault vault = signedIn();
    const VaultPaths& paths = vault.paths();
    const std::vector<std::pair<std::string, std::size_t>> copies{
        {"Data1 (conflicted copy 2026-12-14 101010).dat", 0},
        {"Data2.sync-conflict-20261214-101010-ABCDEFG.dat", 1},
        {"Data3 (Alice's conflicted copy 2026-12-14).dat", 2},
        {"Data3 (conflicted copy 2026-12-14 101010).dat", 2},
        {"Data3.sync-conflict-20261214-101010-ABCDEFG.dat", 2},
        {"Data3_old.dat", 2},
    };
    for (const auto& [name, of] : copies) {
        writeFileAtomically(paths.dataFile(name), "x");
    }
    // Never taken: the vault's own files, the backups' names, the program's temporary and staged
    // files, another number, other endings, a link and a folder.
    for (const char* name : {"Data3_backup.dat", ".Data3.dat.tmp", "Data30.dat", "Data3.dat.bak",
                             "Data4 (conflicted copy).dat", "tollivar.journal", "Data3 copy.txt"}) {
        writeFileAtomically(paths.dataFile(name), "x");
    }
    fs::create_symlink(paths.entries(), paths.dataFile("Data3 (link).dat"));
    fs::create_directory(paths.dataFile("Data3 (folder).dat"));

    std::vector<std::pair<std::string, std::size_t>> found;
    for (const ConflictCopy& copy : vault.conflictCopies()) {
        EXPECT_EQ(fs::path(copy.path).parent_path(), fs::path(paths.dataFolder()));
        found.emplace_back(fs::path(copy.path).filename().string(), copy.of);
    }
    EXPECT_EQ(found, copies);
}

// A window signed in for hours hears of a conflict copy as soon as one comes, before the next
// change it makes, once per copy; the change goes on.
TEST_F(Merge, ConflictCopiesThatComeAfterTheSignInAreToldBeforeTheNextChange) {
    Vault vault = signedIn();
    const VaultPaths& paths = vault.paths();
    const std::string atSignIn = paths.dataFile("Data3 (conflicted copy 2026-12-14 101010).dat");
    const std::string later = paths.dataFile("Data3.sync-conflict-20261215-090000-ABCDEFG.dat");
    writeFileAtomically(atSignIn, "x");
    ASSERT_EQ(vault.conflictCopiesToTell().size(), 1u);

    std::vector<std::vector<std::string>> told;
    vault.watchConflictCopies([&](const std::vector<ConflictCopy>& copies) {
        std::vector<std::string> names;
        for (const ConflictCopy& copy : copies) {
            names.push_back(fs::path(copy.path).filename().string());
        }
        told.push_back(names);
    });
    ASSERT_TRUE(vault.add({"One", "", "1", ""}).verdict.ok()); // told at sign-in already
    EXPECT_TRUE(told.empty());

    writeFileAtomically(later, "x");
    ASSERT_TRUE(vault.add({"Two", "", "2", ""}).verdict.ok());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], (std::vector<std::string>{fs::path(atSignIn).filename().string(),
                                                 fs::path(later).filename().string()}));
    EXPECT_FALSE(vault.removeTitled("One").empty()); // a rewrite, and nothing new
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(contentsOf(vault), (Contents{{"Two", "2"}}));
}

TEST_F(Merge, AMissingFileOrADamagedVaultIsRefusedAsEveryChangeIs) {
    Vault vault = signedIn();
    ASSERT_TRUE(vault.add({"Mail", "me", "one", ""}).verdict.ok());
    Vault second = otherDevice();
    ASSERT_TRUE(second.add({"New", "", "n", ""}).verdict.ok());
    EXPECT_THROW(vault.mergeEntriesFile(vault.paths().dataFile("Data3 (gone).dat"), false),
                 VaultError);

    const std::string copy = conflictCopy(second, vault, "Data3_old.dat");
    std::string bytes = fileBytes(vault.paths().entries());
    bytes[bytes.size() / 2] ^= 0x01;
    {
        std::ofstream out(vault.paths().entries(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    const auto before = vaultBytes(vault);
    EXPECT_THROW(vault.mergeEntriesFile(copy, false), VaultError);
    EXPECT_EQ(vaultBytes(vault), before);
}
