// merge and merge --conflicts as a person runs them: two devices' copies of one vault changed
// apart, what comes in and what is said, the copies removed or kept, and the notice every
// signed-in command gives of the copies it finds.
#include "CliRunner.h"

#include "support/ConflictCopies.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::lines;

namespace {

namespace fs = std::filesystem;

std::string dataFolder(const CliHome& home) {
    return home.path() + "/AppData/Roaming/Tollivar";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : "<missing>";
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

void add(const CliHome& home, const std::string& title, const std::string& user,
         const std::string& password) {
    const CliRun added = home.signedIn({"add", title, "-u", user}, {password});
    ASSERT_EQ(added.status, 0) << added.err;
}

// This device's vault, and another device's copy of it (the same account, key and key
// list) that each change apart from here on, as two devices between two syncs.
class CliMerge : public ::testing::Test {
protected:
    void SetUp() override { there.copyFrom(here); }

    // Puts the other device's entries file beside this one's, named as a sync tool names it,
    // with the copy of its check file.
    std::string conflictCopy(const std::string& name, const CliHome& from) const {
        return tollivar::testing::leaveConflictCopies(dataFolder(from), dataFolder(here), name);
    }
    std::string conflictCopy(const std::string& name) const { return conflictCopy(name, there); }

    std::string titles() const { return here.signedIn({"ls"}).out; }

    CliHome here;
    CliHome there{false};
};

// Adds, a clash and equal entries: what the other device holds once merged, and what is said.
TEST_F(CliMerge, AddsWhatIsMissingRenamesAClashAndSkipsWhatIsHere) {
    add(here, "Bank", "ann", "bank secret 1");
    add(here, "Mail", "ann", "mail here 2");
    add(there, "BANK", "ann", "bank secret 1"); // equal, letter case aside
    add(there, "Mail", "ann", "mail there 3");  // the same title, other contents
    add(there, "Wiki", "ann", "wiki there 4");
    // The other device's own file, as a user may name it.
    const std::string copy = dataFolder(there) + "/Data3.dat";

    const CliRun merged = here.signedIn({"merge", copy});
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find("\"Wiki\""), std::string::npos) << merged.out;
    EXPECT_NE(merged.out.find("\"Mail\" \u2192 \"Mail (2)\""), std::string::npos) << merged.out;
    EXPECT_NE(merged.out.find("Merged 2 entries"), std::string::npos) << merged.out;
    EXPECT_NE(merged.out.find("1 entry here already"), std::string::npos) << merged.out;
    EXPECT_EQ(count(merged.out, "Mail (2)"), 1u) << merged.out;
    for (const char* secret : {"mail there 3", "wiki there 4", "bank secret 1"}) {
        EXPECT_EQ(merged.out.find(secret), std::string::npos);
        EXPECT_EQ(merged.err.find(secret), std::string::npos);
    }
    EXPECT_EQ(titles(), "Bank\nMail\nMail (2)\nWiki\n");
    EXPECT_NE(here.signedIn({"show", "Mail (2)", "-s"}).out.find("mail there 3"),
              std::string::npos);
    EXPECT_NE(here.signedIn({"show", "Mail", "-s"}).out.find("mail here 2"), std::string::npos);
    // A merge of a file outside the data folder leaves it where it is.
    EXPECT_TRUE(fs::exists(copy));

    // Its entries are all here now, the renamed one under its " (2)".
    const std::string before = readFile(dataFolder(here) + "/Data3.dat");
    const CliRun again = here.signedIn({"merge", copy});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Nothing to merge"), std::string::npos) << again.out;
    EXPECT_EQ(readFile(dataFolder(here) + "/Data3.dat"), before);
}

TEST_F(CliMerge, ADryRunSaysWhatWouldComeInAndWritesAndRemovesNothing) {
    add(there, "Wiki", "ann", "wiki there 4");
    const std::string copy = conflictCopy("Data3 (conflicted copy 2026-12-14 101010).dat");
    const std::string before = readFile(dataFolder(here) + "/Data3.dat");

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"merge", copy, "--dry-run"},
          std::vector<std::string>{"merge", "--conflicts", "--dry-run"}}) {
        const CliRun dry = here.signedIn(args);
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_NE(dry.out.find("Would merge 1 entry"), std::string::npos) << dry.out;
        EXPECT_NE(dry.out.find("\"Wiki\""), std::string::npos) << dry.out;
        EXPECT_EQ(readFile(dataFolder(here) + "/Data3.dat"), before);
        EXPECT_TRUE(fs::exists(copy));
    }
    // Named as a file, a conflict copy in the data folder goes once merged too.
    EXPECT_EQ(here.signedIn({"merge", copy}).status, 0);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(titles(), "Wiki\n");
}

// The three sync tools' names for a conflict copy of the entries file.
class CliMergeNameForms : public CliMerge, public ::testing::WithParamInterface<const char*> {};

TEST_P(CliMergeNameForms, AConflictCopyIsMergedAndThenRemoved) {
    add(there, "Wiki", "ann", "wiki there 4");
    const std::string copy = conflictCopy(GetParam());

    const CliRun merged = here.signedIn({"merge", "--conflicts"});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_NE(merged.out.find("\"Wiki\""), std::string::npos) << merged.out;
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(titles(), "Wiki\n");
    EXPECT_EQ(here.signedIn({"merge", "--conflicts"}).out, "No conflict copies were found.\n");
}

INSTANTIATE_TEST_SUITE_P(SyncTools, CliMergeNameForms,
                         ::testing::Values("Data3.sync-conflict-20261214-101010-ABCDEFG.dat",
                                           "Data3 (conflicted copy 2026-12-14 101010).dat",
                                           "Data3 (Alice's conflicted copy 2026-12-14).dat"));

// Copies that merge go; another vault's entries file and a copy of the key list stay, named.
TEST_F(CliMerge, ConflictsKeepsAndNamesTheCopiesThatCannotBeMerged) {
    add(there, "Wiki", "ann", "wiki there 4");
    const std::string mergeable = conflictCopy("Data3.sync-conflict-20261214-101010-ABCDEFG.dat");
    add(there, "Forum", "ann", "forum there 5");
    const std::string later = conflictCopy("Data3 (Alice's conflicted copy 2026-12-14).dat");

    const CliHome stranger;
    add(stranger, "Theirs", "bob", "not yours 6");
    const std::string foreign =
        conflictCopy("Data3 (conflicted copy 2026-12-15 111111).dat", stranger);
    const std::string keyList = dataFolder(here) + "/Data2.sync-conflict-20261214-101010-AB.dat";
    fs::copy_file(dataFolder(stranger) + "/Data2.dat", keyList);

    const CliRun merged = here.signedIn({"merge", "--conflicts"});
    EXPECT_EQ(merged.status, 2) << merged.out;
    EXPECT_FALSE(fs::exists(mergeable));
    EXPECT_FALSE(fs::exists(later));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(keyList));
    EXPECT_NE(merged.out.find(foreign), std::string::npos) << merged.out;
    EXPECT_NE(merged.out.find(keyList), std::string::npos) << merged.out;
    EXPECT_NE(merged.out.find("changed the master password apart"), std::string::npos)
        << merged.out;
    EXPECT_EQ(titles(), "Wiki\nForum\n");
    // This command names the copies itself; the sign-in's notice would say it again.
    EXPECT_EQ(count(merged.err, "tollivar-cli merge --conflicts"), 0u) << merged.err;
}

// Every command that signs in names the copies it finds, once, on standard error.
TEST_F(CliMerge, SigningInNamesTheConflictCopiesAndHowToMergeThem) {
    const std::vector<std::vector<std::string>> commands = {
        {"ls"}, {"search", "x"}, {"audit"}, {"verify"}};
    for (const std::vector<std::string>& command : commands) {
        EXPECT_EQ(here.signedIn(command).err.find("conflict"), std::string::npos)
            << command[0] << " said so with no copy";
    }
    const std::string copy = conflictCopy("Data3.sync-conflict-20261214-101010-ABCDEFG.dat");
    for (const std::vector<std::string>& command : commands) {
        const CliRun run = here.signedIn(command);
        EXPECT_EQ(count(run.err, copy), 1u) << command[0] << ": " << run.err;
        EXPECT_EQ(count(run.err, "tollivar-cli merge --conflicts"), 1u) << command[0];
        EXPECT_EQ(run.out.find(copy), std::string::npos) << command[0];
    }
    // Before the credentials match, nothing of the vault is said.
    const CliRun refused = here.run({"ls"}, lines({here.user(), "not the password"}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.find(copy), std::string::npos);
}

// A file that does not open under this vault's key and key list changes nothing, exit 2.
TEST_F(CliMerge, AFileThatIsNotThisVaultsIsRefused) {
    add(here, "Bank", "ann", "bank secret 1");
    const CliHome stranger;
    add(stranger, "Theirs", "bob", "not yours 6");
    const std::string damaged = here.path() + "/damaged.dat";
    std::ofstream(damaged, std::ios::binary) << "not an entries file at all\n";
    const std::string before = readFile(dataFolder(here) + "/Data3.dat");

    for (const std::string& file :
         {dataFolder(stranger) + "/Data3.dat", damaged, here.path() + "/missing.dat"}) {
        const CliRun refused = here.signedIn({"merge", file});
        EXPECT_EQ(refused.status, 2) << file << ": " << refused.out;
        EXPECT_NE(refused.err, "") << file;
        EXPECT_EQ(readFile(dataFolder(here) + "/Data3.dat"), before) << file;
    }
    const CliRun wrong =
        here.run({"merge", dataFolder(there) + "/Data3.dat"}, lines({here.user(), "wrong one"}));
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err, "Wrong credentials were entered.\n");
}

// An entry deleted by mistake comes back from a backup made before a change of master
// password, with the password it was sealed under read as one more line.
TEST_F(CliMerge, ABackupFromBeforeAChangeOfMasterPasswordNeedsItsPassword) {
    add(here, "Wiki", "ann", "wiki here 4");
    ASSERT_EQ(here.signedIn({"backup"}).status, 0);
    ASSERT_EQ(here.signedIn({"rm", "Wiki"}).status, 0);
    add(here, "Bank", "ann", "bank secret 1");
    const std::string next = "a fresh master password 77";
    ASSERT_EQ(here.run({"passwd"}, lines({here.user(), CliHome::Password, next, next})).status, 0);
    const std::string backup = here.exchange("Backup") + "/Data3_backup.dat";

    EXPECT_EQ(here.run({"merge", backup}, lines({here.user(), next})).status, 2);
    const CliRun merged = here.run({"merge", backup, "--password-of-file"},
                                   lines({here.user(), next, CliHome::Password}));
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(here.run({"ls"}, lines({here.user(), next})).out, "Bank\nWiki\n");
    EXPECT_TRUE(fs::exists(backup));
}

TEST(CliMergeUsage, NeedsAFileOrConflictsButNotBoth) {
    const CliHome home(false);
    EXPECT_EQ(home.run({"merge"}).status, 2);
    EXPECT_EQ(home.run({"merge", "x.dat", "--conflicts"}).status, 2);
    EXPECT_EQ(home.run({"merge", "x.dat", "y.dat"}).status, 2);
}

} // namespace

// A conflict copy that came without its check file stays until the user says to merge it.
TEST_F(CliMerge, ACopyWithoutItsCheckFileWaitsForUnchecked) {
    ASSERT_EQ(there.signedIn({"add", "From there"}, {"pw"}).status, 0);
    const std::string name = "Data3.sync-conflict-20261214-101010-ABCDEFG.dat";
    const std::string copy = conflictCopy(name);
    fs::remove(dataFolder(here) + "/" + tollivar::testing::checkCopyName(name));
    const CliRun waits = here.signedIn({"merge", "--conflicts"});
    EXPECT_EQ(waits.status, 2);
    EXPECT_NE(waits.out.find("merge --conflicts --unchecked"), std::string::npos) << waits.out;
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(titles(), "");

    const CliRun merged = here.signedIn({"merge", "--conflicts", "--unchecked"});
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(titles(), "From there\n");
    EXPECT_FALSE(fs::exists(copy));
}
