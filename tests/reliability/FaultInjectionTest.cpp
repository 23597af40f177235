// Every operation that writes, with each of its write steps (open, write, flush and
// rename) failing in turn: the error must reach the caller, and the files must be exactly
// as before or show the operation's whole effect, never something between, once the vault
// is opened again (a change to several files that was decided is finished then).
#include "account/Account.h"
#include "formats/ShareFile.h"
#include "modules/LoginScreenResponse.h"
#include "modules/Password_Read_Write.h"
#include "modules/Sharing.h"
#include "platform/Errors.h"
#include "support/CurrentVaultRecords.h"
#include "support/Faults.h"
#include "support/FileSnapshot.h"
#include "support/ShareTexts.h"
#include "support/TempVault.h"
#include "vault/Backup.h"
#include "vault/Vault.h"
#include "vault/VaultLock.h"
#include "vault/VaultPaths.h"

#include <functional>
#include <map>
#include <memory>

using namespace tollivar;
using namespace Password_Read_Write;
using tollivar::testing::data3;
using tollivar::testing::Files;
using tollivar::testing::filesUnder;
using tollivar::testing::putBack;
using tollivar::testing::ScopedWriteFault;

namespace {

// Whether the files other than the named ones are as they were.
bool restUnchanged(const Files& before, const Files& now, const std::vector<std::string>& named) {
    // Works on copies so that the named paths can be taken out of both sides. Erasing a path that
    // is absent does nothing, so a named file may also be new or gone; any other file added,
    // removed or altered makes the maps differ.
    Files a = before, b = now;
    for (const std::string& path : named) {
        a.erase(path);
        b.erase(path);
    }
    return a == b;
}

// Fails the write step numbered failAt, counting from 0, and counts every step that can
// fail (Finish is only a place to stop at). What the computer keeps of what it saw is no
// part of the vault's files, and its write may fail without failing the change: not counted.
class FailingStep {
public:
    // With -1 no step matches, since the count starts at 0, and the object only counts.
    explicit FailingStep(int failAt)
        : count_(std::make_shared<int>(0)),
          guard_([count = count_, failAt](const std::string& path, WriteStep step) {
              // The order of the tests matters: the count moves on only for a step that passes the
              // first two. With failAt 2, the steps seen as 0 and 1 pass, the third fails, and
              // later ones pass again, because the count is never 2 a second time.
              return step != WriteStep::Finish && !path.ends_with(".seen") &&
                     (*count)++ == failAt;
          }) {}

    int steps() const { return *count_; }

private:
    // Shared with the function held by the guard, so that steps() reads the number that function
    // raises. It must stay declared before guard_, whose initializer copies it.
    std::shared_ptr<int> count_;
    ScopedWriteFault guard_;
};

constexpr const char* User = "fault user";
constexpr const char* Password = "fault master password";
// Seals the share files that Import reads and Export writes; the vault's own entries are under the
// key of the master password.
constexpr const char* Common = "fault common password";
constexpr const char* NewPassword = "fault new master password";

// A change to the entries writes the check file first, accepting the old file and the new:
// a change that failed after it leaves the vault as it was, under a check file that still
// passes it.
bool asBefore(const Files& before, const Files& now) {
    // The check file is left out of the byte comparison and judged by verify() instead. When an
    // Add fails after its check file was written, that file differs from before but must still
    // accept the old entries.
    const std::string check = VaultPaths::current().checkFile();
    return restUnchanged(before, now, {check}) &&
           !Vault::forKey(DeriveKey(Password)).verify().damaged();
}

const FieldList github{"github", "octo", "pw1", "work"};
const FieldList mail{"mail", "me", "pw2", ""};
const FieldList bank{"bank", "", "pw3", "savings"};

std::vector<FieldList> fieldLists(const std::vector<std::string>& records) {
    std::vector<FieldList> all;
    for (const std::string& record : records) {
        all.push_back(splitFields(record));
    }
    return all;
}

// Site and password carry the index, so a lost, doubled or misplaced entry shows when the lists
// are compared.
std::vector<FieldList> manyEntries(int n) {
    std::vector<FieldList> all;
    for (int i = 0; i < n; ++i) {
        all.push_back({"site " + std::to_string(i), "user", "pw" + std::to_string(i), "notes"});
    }
    return all;
}

std::vector<FieldList> concat(std::vector<FieldList> a, const std::vector<FieldList>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One row of the table: prepare runs once, then run is called once cleanly and once for each
// failing step, each time from the same starting files. What run needs must therefore come from
// those files or from the fixture, not from an earlier run.
struct Operation {
    const char* name;
    // The starting state, made in the temporary home folder.
    std::function<void()> prepare;
    std::function<void()> run;
    // Whether the files show the whole effect; null where the effect is the same bytes
    // every time, and a clean run tells them.
    std::function<bool(const Files& before, const Files& now)> completed;
};

// The fixture for one operation, named by the test parameter. The key member is set by signUp(),
// and store(), entries() and the operations that use it need that call first. Putting the files
// back does not touch the key, so it stays right for every repeated run.
class WriteFaults : public ::testing::TestWithParam<const char*> {
protected:
    void signUp() {
        ASSERT_TRUE(account::signUp(User, Password, Password));
        key = DeriveKey(Password);
    }

    void store(const std::vector<FieldList>& list) {
        std::vector<std::string> records;
        for (const FieldList& fields : list) {
            records.push_back(joinFields(fields));
        }
        rewriteRecords(data3(), records, key);
    }

    std::vector<FieldList> entries() { return fieldLists(ReadDecrypt(data3(), key)); }

    // The entries are compared after decryption, not as bytes. They are read from the disk and not
    // from the snapshot, so call this while the folder is still as it was when now was taken.
    bool entriesAre(const std::vector<FieldList>& expected, const Files& before, const Files& now) {
        return restUnchanged(before, now, {data3(), VaultPaths::current().checkFile()}) &&
               entries() == expected;
    }

    std::string exportPath() const { return exchangeFolder() + "/Export/ShareFile.dat"; }
    std::string importPath() const { return exchangeFolder() + "/Import/ShareFile.dat"; }
    std::string csvPath() const { return home.path() + "/import.csv"; }

    // Builds the whole table and returns a copy of one row. The functions outlive this call, so
    // they capture the local lists by value; the captured this ties them to the fixture.
    Operation operation(std::string_view name) {
        const std::vector<FieldList> three{github, mail, bank};
        const std::vector<FieldList> many = manyEntries(400); // more than one write piece
        const FieldList added{"added", "new", "pw4", "fresh"};
        const std::vector<Operation> all = {
            {"SignUp", [] {}, [] { account::signUp(User, Password, Password); },
             [](const Files&, const Files& now) {
                 // The key is derived here because this operation's prepare does not call
                 // signUp(), which would have set the member.
                 return now.size() == 4 &&
                        LoginScreenResponse::CheckCredentials(User, Password,
                                                              DeriveKey(Password)) &&
                        ReadDecrypt(data3(), DeriveKey(Password)).empty();
             }},
            {"Add",
             [=, this] {
                 signUp();
                 store(three);
             },
             [=, this] { WriteEncrypt(data3(), joinFields(added), key); },
             [=, this](const Files& before, const Files& now) {
                 return entriesAre(concat(three, {added}), before, now);
             }},
            {"AddToALargeVault",
             [=, this] {
                 signUp();
                 store(many);
             },
             [=, this] { WriteEncrypt(data3(), joinFields(added), key); },
             [=, this](const Files& before, const Files& now) {
                 return entriesAre(concat(many, {added}), before, now);
             }},
            {"Delete",
             [=, this] {
                 signUp();
                 store(three);
             },
             [this] { DelPassword(mail, key); },
             [this](const Files& before, const Files& now) {
                 return entriesAre({github, bank}, before, now);
             }},
            {"DeleteFromALargeVault",
             [=, this] {
                 signUp();
                 store(many);
             },
             [=, this] { DelPassword(many.front(), key); },
             [=, this](const Files& before, const Files& now) {
                 // The first entry is the one deleted, so the expected list starts at the second
                 // and all 399 that follow must survive in order.
                 return entriesAre({many.begin() + 1, many.end()}, before, now);
             }},
            {"Edit",
             [=, this] {
                 signUp();
                 store(three);
             },
             [this] {
                 // When a step fails the call throws before there is an outcome to compare, so
                 // this expectation is judged only in the clean run.
                 EXPECT_EQ(EditPassword(mail, {"mail", "me", "changed", "n"}, key),
                           EditOutcome::Edited);
             },
             [this](const Files& before, const Files& now) {
                 return entriesAre({github, {"mail", "me", "changed", "n"}, bank}, before, now);
             }},
            {"Import",
             [=, this] {
                 signUp();
                 store({github});
                 const std::string text =
                     share::buildShareText({joinFields(mail), joinFields(bank)}, {User});
                 // Written before the starting snapshot is taken, so the share file counts among
                 // the files that the import must leave unchanged.
                 writeFileAtomically(importPath(), SealText(DeriveKey(Common), text));
             },
             [this] { EXPECT_TRUE(Import(Common, User, key)); },
             [this](const Files& before, const Files& now) {
                 return entriesAre({github, mail, bank}, before, now);
             }},
            {"ImportCsv",
             [=, this] {
                 signUp();
                 store(many);
                 // The quoted notes span two lines, so the rows make two entries, not three. The
                 // line break inside them is expected back as the byte 0x1F.
                 writeFileAtomically(csvPath(), "title,username,password,notes\n"
                                                "csv one,u,p1,\"two\nlines\"\n"
                                                "csv two,u,p2,\n");
             },
             [this] { Vault::forKey(key).importCsv(csvPath(), CsvFormat::Auto, false); },
             [=, this](const Files& before, const Files& now) {
                 return entriesAre(concat(many, {{"csv one", "u", "p1", "two\x1Flines"},
                                                 {"csv two", "u", "p2", ""}}),
                                   before, now);
             }},
            {"Export",
             [=, this] {
                 signUp();
                 store(three);
                 // An export is already there, so a failed one must leave these old bytes in place
                 // and not a missing or partial file.
                 writeFileAtomically(exportPath(), "an older share file");
             },
             [this] {
                 ShareSelected({"friend one", "friend two"}, Common, {"bank", "mail"}, key);
             },
             [this](const Files& before, const Files& now) {
                 const std::string text = UnsealText(DeriveKey(Common), now.at(exportPath()));
                 const share::ShareText share(text);
                 // The share must list bank before mail, the order asked for, although the vault
                 // stores mail first.
                 return restUnchanged(before, now, {exportPath()}) &&
                        fieldLists(share.entries()) == std::vector<FieldList>{bank, mail} &&
                        share.recipients() == std::vector<std::string>{"friend one", "friend two"};
             }},
            {"Backup",
             [=, this] {
                 signUp();
                 store(three);
                 Backup_Data();
                 // The vault moves on after the first backup, so that the second has different
                 // contents to write and its effect can be told from the starting state.
                 WriteEncrypt(data3(), joinFields(added), key);
             },
             [] { Backup_Data(); }, nullptr},
            {"ChangeMasterPassword",
             [=, this] {
                 signUp();
                 store(three);
             },
             [] {
                 Vault vault = *Vault::signIn(User, Password).vault;
                 EXPECT_TRUE(vault.changeMasterPassword(Password, NewPassword, NewPassword).ok());
             },
             [=](const Files& before, const Files& now) {
                 // The effect is whole only if the old password is refused and the new one opens
                 // the same three entries under a check file that passes. The test of next.vault
                 // comes before its uses, as a refused sign-in may leave it empty.
                 const VaultPaths paths = VaultPaths::current();
                 const SignInAttempt next = Vault::signIn(User, NewPassword);
                 return restUnchanged(before, now,
                                      {paths.credentials(), paths.keyList(), paths.entries(),
                                       paths.checkFile()}) &&
                        Vault::signIn(User, Password).result == SignInResult::Refused &&
                        next.vault && fieldLists(next.vault->records()) == three &&
                        !next.vault->verify().damaged();
             }},
            {"Restore",
             [=, this] {
                 signUp();
                 store(three);
                 Backup_Data();
                 // This entry is in the vault but not in the backup, so restoring has a visible
                 // effect.
                 WriteEncrypt(data3(), joinFields(added), key);
             },
             [] { ImportBackup(); }, nullptr},
        };
        for (const Operation& op : all) {
            if (op.name == name) {
                return op;
            }
        }
        // A name in the list of parameters that matches no row stops its test here.
        throw std::logic_error("no such operation");
    }

    // GoogleTest makes a new fixture for each parameter, so every operation starts in its own
    // temporary home folder.
    tollivar::testing::TempHome home;
    Key key;
};

} // namespace

// A clean run first tells how many steps can fail and what the finished files look like. Then, for
// each step, the starting files are put back, that step fails, the vault is reopened, and the
// files must match one of the two states.
TEST_P(WriteFaults, EachFailingStepLeavesTheFilesAsBeforeOrAsAfter) {
    const Operation op = operation(GetParam());
    op.prepare();
    const Files before = filesUnder(home.path());

    int steps = 0;
    {
        // Watches without failing anything. The count is read inside the block, while the object
        // still exists.
        FailingStep none(-1);
        op.run();
        steps = none.steps();
    }
    const Files after = filesUnder(home.path());
    // If the operation changed nothing, before and after would be the same state and the
    // comparisons below could not tell them apart.
    ASSERT_NE(after, before);
    if (op.completed) {
        ASSERT_TRUE(op.completed(before, after)) << "the clean run";
    }
    // With no steps counted the loop would not run at all and the test would pass having tried
    // nothing.
    ASSERT_GT(steps, 0);

    for (int n = 0; n < steps; ++n) {
        SCOPED_TRACE("failing step " + std::to_string(n) + " of " + std::to_string(steps));
        putBack(home.path(), before);
        {
            // The fault ends with this block, before the vault is reopened, so the writes that
            // finish a decided change are not counted or failed.
            FailingStep fault(n);
            EXPECT_THROW(op.run(), VaultError);
        }
        { const VaultLock reopen(VaultPaths::current(), LockMode::Exclusive); }
        // Taken after the exclusive lock was held and released, since a change that was already
        // decided is completed on reopening.
        const Files now = filesUnder(home.path());
        // Exact equality is tried first. The looser comparison needs an account to check against,
        // so it is skipped when there are no credentials, as after a sign-up that failed early.
        if (now == before ||
            (pathExists(VaultPaths::current().credentials()) && asBefore(before, now))) {
            continue;
        }
        if (op.completed) {
            EXPECT_TRUE(op.completed(before, now)) << "the files are half changed";
        } else {
            EXPECT_EQ(now, after) << "the files are half changed";
        }
    }
}

// Each name must equal a row's name in operation(); a row added there is not run until its name is
// listed here too.
INSTANTIATE_TEST_SUITE_P(EveryWritingOperation, WriteFaults,
                         ::testing::Values("SignUp", "Add", "AddToALargeVault", "Delete",
                                           "DeleteFromALargeVault", "Edit", "Import", "ImportCsv",
                                           "Export", "Backup", "ChangeMasterPassword", "Restore"),
                         [](const ::testing::TestParamInfo<const char*>& operation) {
                             // Ends each test's name with the operation instead of an index.
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // the operation names must keep to those.
                             return std::string(operation.param);
                         });
