// Sign-up, backup, restore, a merge and a change of master password each write several files. A
// helper process runs one of them and ends itself at every write step in turn; whatever step it
// died at, the next use of the vault finds the old set of files or the new one, never a mix.
#include "reliability/KillWalk.h"
#include "modules/LoginScreenResponse.h"
#include "support/FileSnapshot.h"

#include "account/Account.h"
#include "support/CurrentVaultRecords.h"
#include "support/TempVault.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include <spawn.h>
#include <sys/wait.h>

#include <functional>

using namespace tollivar;
using tollivar::testing::Files;
using tollivar::testing::filesIn;
using tollivar::testing::filesUnder;
using tollivar::testing::putBack;
using tollivar::testing::TempHome;
using tollivar::testing::withoutLeftovers;

namespace {

// The helper's exit status for one run; Killed when it died at the step.
int runKilledAt(const std::string& home, const char* operation, int step) {
    const std::string program = TOLLIVAR_STEP_KILLER;
    const std::string n = std::to_string(step);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(home.c_str()),
                    const_cast<char*>(operation), const_cast<char*>(n.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        ADD_FAILURE() << "the helper did not start";
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> entryTitles() {
    const SignInAttempt signedIn = Vault::signIn(killwalk::User, killwalk::Password);
    if (!signedIn.vault) {
        return {"<does not sign in>"};
    }
    return signedIn.vault->titles();
}

void store(const std::vector<std::string>& titles) {
    Vault vault = *Vault::signIn(killwalk::User, killwalk::Password).vault;
    for (const std::string& title : titles) {
        ASSERT_TRUE(vault.add({title, "someone", "a password", "notes"}).added());
    }
}

// Runs the operation killed at each step from the first until it runs to its end; after
// each kill, check() gets the files as the next use of the vault finds them (leaving out
// the temporary files that the next change clears).
void walk(const std::string& home, const char* operation,
          const std::function<void(const Files& now, int step)>& check, int fewestSteps = 6) {
    const Files start = filesUnder(home);
    int step = 0;
    for (;; ++step) {
        putBack(home, start);
        const int status = runKilledAt(home, operation, step);
        if (status != killwalk::Killed) {
            ASSERT_EQ(status, 0) << "the operation itself failed";
            break;
        }
        // The next use finishes a change that was decided, or drops one that was not.
        LoginScreenResponse::CheckUser();
        const SignInAttempt next = Vault::signIn(killwalk::User, killwalk::Password);
        SCOPED_TRACE("killed at step " + std::to_string(step));
        check(withoutLeftovers(filesUnder(home)), step);
    }
    EXPECT_GT(step, fewestSteps) << "the walk saw too few steps to mean much";
}

} // namespace

TEST(KillWalk, ASignUpKilledAtAnyStepLeavesNoAccountOrAWholeOne) {
    TempHome home;
    int whole = 0;
    walk(home.path(), "signup", [&](const Files& now, int) {
        const Files vault = filesIn(now, VaultPaths::current().dataFolder());
        if (vault.empty()) {
            EXPECT_FALSE(LoginScreenResponse::CheckUser());
            return;
        }
        ++whole;
        EXPECT_EQ(vault.size(), 4u) << "only the three vault files and their check file";
        EXPECT_EQ(entryTitles(), std::vector<std::string>{});
    });
    EXPECT_GT(whole, 0) << "no kill came after the change was decided";
}

// A backup of another sign-up with the same user name and master password: the same key,
// another key list, which a restore must accept.
namespace {

// The vault files of another sign-up with the same user name and master password: the same
// key, another key list and other bytes in every file.
std::vector<std::string> anotherSignUpsFiles(const std::vector<std::string>& titles) {
    TempHome other;
    EXPECT_TRUE(account::signUp(killwalk::User, killwalk::Password, killwalk::Password));
    store(titles);
    std::vector<std::string> bytes;
    for (const std::string& file : VaultPaths::current().vaultFiles()) {
        bytes.push_back(readWholeFile(file));
    }
    return bytes;
}

void putInBackup(const std::vector<std::string>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        writeFileAtomically(VaultPaths::current().backupFiles()[i], bytes[i]);
    }
}

} // namespace

// A restore must accept a backup of another sign-up with the same credentials.
TEST(KillWalk, ARestoreKilledAtAnyStepLeavesTheOldVaultOrTheRestoredOne) {
    const std::vector<std::string> backup = anotherSignUpsFiles({"restored one", "restored two"});
    TempHome home;
    ASSERT_TRUE(account::signUp(killwalk::User, killwalk::Password, killwalk::Password));
    store({"current one"});
    putInBackup(backup);
    const VaultPaths paths = VaultPaths::current();
    const Files before = filesIn(filesUnder(home.path()), paths.dataFolder());

    int restored = 0;
    walk(home.path(), "restore", [&](const Files& now, int) {
        const std::vector<std::string> titles = entryTitles();
        if (titles == std::vector<std::string>{"current one"}) {
            EXPECT_EQ(filesIn(now, paths.dataFolder()), before);
        } else {
            ++restored;
            EXPECT_EQ(titles, (std::vector<std::string>{"restored one", "restored two"}));
            EXPECT_EQ(filesIn(now, paths.dataFolder()).size(), 4u); // with the check file
        }
    });
    EXPECT_GT(restored, 0);
}

// The merge of a conflict copy appends in place: a small one in one batch, its check file
// first; a large one in batches, its old length in the journal while they are written.
TEST(KillWalk, AMergeKilledAtAnyStepLeavesTheOldVaultOrTheMergedOne) {
    struct Case {
        const char* what;
        std::size_t added;
        std::size_t notes;
    };
    for (const Case& c : {Case{"one batch", 2, 5}, Case{"in batches", 700, 1000}}) {
        SCOPED_TRACE(c.what);
        TempHome home;
        ASSERT_TRUE(account::signUp(killwalk::User, killwalk::Password, killwalk::Password));
        store({"current one"});
        const VaultPaths paths = VaultPaths::current();
        // The other device's copy: the same vault, entries more.
        std::vector<std::string> theirs{
            joinFields({"current one", "someone", "a password", "notes"})};
        std::vector<std::string> expected{"current one"};
        for (std::size_t i = 0; i < c.added; ++i) {
            expected.push_back("elsewhere " + std::to_string(i));
            theirs.push_back(joinFields({expected.back(), "", "pw", std::string(c.notes, 'n')}));
        }
        rewriteRecords(paths.dataFile(killwalk::ConflictCopy), theirs,
                       DeriveKey(killwalk::Password));
        const std::string before = readWholeFile(paths.entries());

        walk(
            home.path(), "merge",
            [&](const Files& now, int) {
                const std::vector<std::string> titles = entryTitles();
                // The check file may have gone first, accepting the old entries and the new.
                if (titles == std::vector<std::string>{"current one"}) {
                    EXPECT_TRUE(now.at(paths.entries()) == before);
                } else {
                    EXPECT_EQ(titles, expected);
                }
            },
            4);
        EXPECT_EQ(entryTitles(), expected) << "once it ran to its end";
    }
}

TEST(KillWalk, ABackupKilledAtAnyStepLeavesTheOldBackupSetOrTheNewOneWhole) {
    const std::vector<std::string> olderBackup = anotherSignUpsFiles({"backed up before"});
    TempHome home;
    ASSERT_TRUE(account::signUp(killwalk::User, killwalk::Password, killwalk::Password));
    store({"current one"});
    putInBackup(olderBackup);
    const VaultPaths paths = VaultPaths::current();
    const Files start = filesUnder(home.path());
    const Files oldSet = filesIn(start, paths.backupFolder());
    Files newSet;
    for (std::size_t i = 0; i < 3; ++i) {
        newSet[paths.backupFiles()[i]] = start.at(paths.vaultFiles()[i]);
    }
    newSet[paths.backupCheckFile()] = start.at(paths.checkFile());

    int renewed = 0;
    walk(home.path(), "backup", [&](const Files& now, int) {
        const Files set = filesIn(now, paths.backupFolder());
        if (set != oldSet) {
            ++renewed;
            EXPECT_EQ(set, newSet) << "the backup set is neither the old one nor the new one";
        }
        EXPECT_EQ(filesIn(now, paths.dataFolder()), filesIn(start, paths.dataFolder()));
    });
    EXPECT_GT(renewed, 0);
}

// The key list, the entries and the credentials all change: whatever step the change died at,
// the vault opens under exactly one of the two passwords, with the same entries, and passes
// its check.
TEST(KillWalk, AChangeOfMasterPasswordKilledAtAnyStepLeavesTheVaultUnderOneOfTheTwo) {
    TempHome home;
    ASSERT_TRUE(account::signUp(killwalk::User, killwalk::Password, killwalk::Password));
    const std::vector<std::string> titles{"one", "two", "three"};
    store(titles);
    const VaultPaths paths = VaultPaths::current();
    const Files before = filesIn(filesUnder(home.path()), paths.dataFolder());

    int changed = 0;
    walk(home.path(), "passwd", [&](const Files& now, int) {
        SignInAttempt old = Vault::signIn(killwalk::User, killwalk::Password);
        SignInAttempt next = Vault::signIn(killwalk::User, killwalk::NewPassword);
        ASSERT_NE(old.result == SignInResult::SignedIn, next.result == SignInResult::SignedIn)
            << "the vault opens under neither password, or under both";
        const Vault& vault = old.vault ? *old.vault : *next.vault;
        EXPECT_EQ(vault.titles(), titles);
        EXPECT_FALSE(vault.verify().damaged());
        if (old.vault) {
            EXPECT_EQ(filesIn(now, paths.dataFolder()), before);
        } else {
            ++changed;
        }
    });
    EXPECT_GT(changed, 0) << "no kill came after the change was decided";
}

// The system lets go of a killed process's lock: the next change goes through at once.
TEST(KillWalk, AWriterKilledWhileHoldingTheLockDoesNotBlockTheNext) {
    TempHome home;
    ASSERT_TRUE(account::signUp(killwalk::User, killwalk::Password, killwalk::Password));
    // Step 1 is the write of the entries file's temporary copy, well inside the lock.
    ASSERT_EQ(runKilledAt(home.path(), "add", 1), killwalk::Killed);
    store({"the next writer"});
    EXPECT_EQ(entryTitles(), std::vector<std::string>{"the next writer"});
}
