// Changing the master password from the command line, the backup made before it, and what
// the command line says of the master password's strength.
#include "CliRunner.h"

#include "entries/Audit.h"
#include "entries/Rules.h"
#include "entries/Strength.h"
#include "support/FileSnapshot.h"

using tollivar::testing::changed;
using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::filesUnder;
using tollivar::testing::lines;
namespace audit = tollivar::audit;
namespace rules = tollivar::rules;
namespace strength = tollivar::strength;

namespace {

constexpr const char* U = CliHome::User;
constexpr const char* P = CliHome::Password;
// The tests need this one judged strong enough and the next one too easy to guess. Both must still
// pass the sign-up rules, since the strength only brings advice and not a refusal.
constexpr const char* Next = "heron violin 77 slow meadow";
constexpr const char* Weak = "master pass 1";

constexpr std::string_view Why =
    "The master password is all that stands between a stolen copy of the vault or its backup "
    "and your entries";

// The strength line must name the verdict the estimator gives, say why it matters, and
// advise a change exactly when the password is too easy to guess.
void expectStrengthLine(const std::string& err, const std::string& password) {
    // The user name is given to the estimator as a word to count against the password. The
    // expected verdict holds only if the command judges with the same words.
    const std::string_view userWords[] = {U};
    const strength::Estimate estimate = strength::estimate(password, userWords);
    // Stops at "10^", so the verdict's word is pinned but the number of guesses is not.
    const std::string start =
        "Master password strength: " + std::string(strength::word(estimate.score)) + " (about 10^";
    EXPECT_TRUE(err.starts_with(start)) << err;
    EXPECT_NE(err.find(Why), std::string::npos) << err;
    // Compares two truths, so it fails both when advice is missing for a weak password and when it
    // is given for a strong one.
    EXPECT_EQ(err.find("tollivar-cli passwd") != std::string::npos, !estimate.enough()) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(err.find(password), std::string::npos);
}

// Types the four lines passwd reads, in order: user name, current master password, the new one,
// the new one again.
CliRun passwd(const CliHome& home, const std::string& current, const std::string& next,
              const std::string& again) {
    return home.run({"passwd"}, lines({home.user(), current, next, again}));
}

// Signs in with the password given, where home.signedIn keeps to the one the home was made with.
// After a change of master password signedIn therefore stands for the old one. The lines of more
// follow the credentials, for commands that ask for something else.
CliRun as(const CliHome& home, const std::string& password, const std::vector<std::string>& args,
          std::initializer_list<std::string> more = {}) {
    std::string input = lines({home.user(), password});
    for (const std::string& line : more) {
        input += line + "\n";
    }
    return home.run(args, input);
}

} // namespace

TEST(CliPasswd, ChangesTheMasterPasswordAndTheNewOneSignsIn) {
    CliHome home;
    // Fills each field of the entry, so that the show further down can tell whether all of them
    // came through the change.
    ASSERT_EQ(home.signedIn({"add", "Bank", "-u", "otter", "-n", "a note"}, {"pw of bank"}).status,
              0);
    ASSERT_EQ(home.signedIn({"add", "Mail"}, {"pw of mail"}).status, 0);

    const CliRun done = passwd(home, P, Next, Next);
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_EQ(done.out, "Changed the master password of \"alice user\": sign in with the new "
                        "one from now on.\n");
    expectStrengthLine(done.err, Next);

    // signedIn still types the old password, so a refusal is the right outcome.
    const CliRun old = home.signedIn({"ls"});
    EXPECT_EQ(old.status, 1);
    EXPECT_EQ(old.err, "Wrong credentials were entered.\n");
    EXPECT_EQ(as(home, Next, {"ls"}).out, "Bank\nMail\n");
    EXPECT_EQ(as(home, Next, {"show", "Bank", "-s"}).out,
              "Title:     Bank\nUser name: otter\nPassword:  pw of bank\nNotes:     a note\n");
    // The vault goes on taking changes under the new key.
    ASSERT_EQ(as(home, Next, {"add", "Later"}, {"pw"}).status, 0);
    EXPECT_EQ(as(home, Next, {"ls"}).out, "Bank\nMail\nLater\n");
}

TEST(CliPasswd, ARefusalSaysItsRuleAndChangesNothing) {
    const struct Case {
        const char* what;
        std::string current, next, again;
        // Built from the program's own rules, not written out, so a row checks which rule answers
        // and goes along when its wording changes.
        std::string says;
    } cases[] = {
        {"new one too short", P, "s3cr-Pw", "s3cr-Pw",
         rules::message(rules::signUpRule(U, "s3cr-Pw", "s3cr-Pw"))},
        {"typed differently again", P, Next, "heron violin 77 slow meadoW",
         rules::message(rules::signUpRule(U, Next, "heron violin 77 slow meadoW"))},
        {"the user name", P, U, U, rules::message(rules::signUpRule(U, U, U))},
        {"not storable", P, "héron violin 77", "héron violin 77",
         rules::message(rules::storableRule("master password", "héron violin 77", true))},
        {"unchanged", P, P, P, rules::message({rules::Reason::MasterPasswordUnchanged, {}, {}})},
        {"wrong current", "otter lantern 42 quiet harbouR", Next, Next,
         "Wrong credentials were entered."},
    };
    // One home serves all the rows, because a refusal must leave it as it was. The files are
    // recorded once, so anything a row did change would go on failing the rows after it.
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "Bank"}, {"pw of bank"}).status, 0);
    ASSERT_EQ(home.signedIn({"backup"}).status, 0);
    const auto before = filesUnder(home.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun run = passwd(home, c.current, c.next, c.again);
        EXPECT_EQ(run.status, 1);
        // Only the beginning is compared, so the command may add to the rule's sentence, as long
        // as it stays on one line.
        EXPECT_TRUE(run.err.starts_with(c.says)) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err; // no strength line
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
    }
    // The old password still opens the vault after six refusals, with its entry in place.
    EXPECT_EQ(home.signedIn({"ls"}).out, "Bank\n");
}

// A damaged entries file is not carried over under the new key: the change fails, and the
// old master password still signs in.
TEST(CliPasswd, ADamagedVaultIsAFailureAndKeepsTheOldMasterPassword) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "Bank"}, {"pw of bank"}).status, 0);
    const std::string entries = home.path() + "/AppData/Roaming/Tollivar/Data3.dat";
    // Only the entries file is spoiled. The credentials are intact, so the sign-in succeeds and
    // the failure comes from the entries, with status 2 where wrong credentials give 1.
    tollivar::writeFileAtomically(entries, "\xff\xfe not a sealed file");
    // Taken after the damage, so the spoiled file too must stay exactly as it is.
    const auto before = filesUnder(home.path());

    const CliRun run = passwd(home, P, Next, Next);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
    // The new password is turned away as wrong. With the files unchanged, this shows that the
    // credentials were not switched over before the entries failed.
    EXPECT_EQ(as(home, Next, {"ls"}).err, "Wrong credentials were entered.\n");
}

// A backup made before the change stays under the old master password: a plain restore says
// what it needs and restores nothing; given that password, the vault comes back with it.
TEST(CliRestore, ABackupFromBeforeAChangeTakesItsOwnMasterPassword) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "Kept"}, {"pw"}).status, 0);
    // Made while the old password is in force, so it is sealed under that one; the change below
    // does not touch it.
    ASSERT_EQ(home.signedIn({"backup"}).status, 0);
    const CliRun done = passwd(home, P, Next, Next);
    ASSERT_EQ(done.status, 0) << done.err;
    EXPECT_NE(done.out.find("stays sealed under the old one"), std::string::npos) << done.out;
    EXPECT_NE(done.out.find("tollivar-cli restore --backup-password"), std::string::npos);
    // This entry is only in the live vault. Its absence at the end shows that the entries came
    // from the backup.
    ASSERT_EQ(as(home, Next, {"add", "Later"}, {"pw"}).status, 0);
    const auto before = filesUnder(home.path());

    const struct {
        const char* what;
        // The command line of the try; more holds the line typed after the credentials. In the
        // second row that is the current password, where the backup's own is asked for.
        std::vector<std::string> args;
        std::initializer_list<std::string> more;
        const char* says;
    } refused[] = {
        {"without the option", {"restore"}, {}, "its own master password is needed"},
        {"with the current password", {"restore", "--backup-password"}, {Next}, "than the one"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        const CliRun run = as(home, Next, r.args, r.more);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Nothing was restored"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
    }
    EXPECT_NE(as(home, Next, {"restore"}).err.find("--backup-password"), std::string::npos);

    // The input is the user name, the current password for the sign-in, then the old one, which
    // opens the backup.
    const CliRun restored = as(home, Next, {"restore", "--backup-password"}, {P});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_NE(restored.out.find("sign in with the master password the backup was made with"),
              std::string::npos)
        << restored.out;
    // signedIn works again because the restore brings back the account as well as the entries; for
    // the same reason the newer password is refused on the next line.
    EXPECT_EQ(home.signedIn({"ls"}).out, "Kept\n");
    EXPECT_EQ(as(home, Next, {"ls"}).status, 1);
}

TEST(CliAudit, AWeakMasterPasswordComesFirstAndAloneMakesTheStatusThree) {
    CliHome home(false);
    // The home is made without an account, since the default one would have the usual password and
    // not the weak one.
    ASSERT_EQ(home.run({"signup"}, lines({U, Weak, Weak})).status, 0);
    const std::string_view userWords[] = {U};
    // The advice is taken from the audit's own finding, which must exist for this score; it is
    // read without a check.
    const std::string first =
        audit::masterPasswordFinding(strength::estimate(Weak, userWords).score)->advice +
        " tollivar-cli passwd changes it.\n";

    // A strong entry password leaves the entries with nothing to report, so the status 3 below can
    // only come from the master password.
    ASSERT_EQ(as(home, Weak, {"add", "Library"}, {"Xk9#mP2!vQ7@zL4$"}).status, 0);
    const CliRun alone = as(home, Weak, {"audit"});
    EXPECT_EQ(alone.status, 3) << alone.err;
    EXPECT_EQ(alone.out, first + "Entries needing attention: 0 of 1.\n");

    // Now an entry is weak as well: the master password's line still leads, and the status stays
    // 3.
    ASSERT_EQ(as(home, Weak, {"add", "Mail"}, {"sunshine"}).status, 0);
    const CliRun both = as(home, Weak, {"audit", "--all"});
    EXPECT_EQ(both.status, 3) << both.err;
    // --all lists the sound entry too. "Mail" was added last but stands before "Library", so the
    // weak one comes first.
    EXPECT_EQ(both.out, first + "\"Mail\" very weak: too easy to guess\n"
                                "\"Library\" very strong\n"
                                "Entries needing attention: 1 of 2.\n");
    EXPECT_EQ(both.out.find(Weak), std::string::npos);

    // Once changed to a strong one, the audit is as it was before it judged the master password.
    ASSERT_EQ(passwd(home, Weak, Next, Next).status, 0);
    // The weak entry has to go as well, or it alone would keep the audit from ending with 0.
    ASSERT_EQ(as(home, Next, {"rm", "Mail"}).status, 0);
    const CliRun strong = as(home, Next, {"audit"});
    EXPECT_EQ(strong.status, 0) << strong.err;
    EXPECT_EQ(strong.out, "Entries needing attention: 0 of 1.\n");
}

TEST(CliStrength, ChoosingAMasterPasswordSaysHowStrongItIsOnStandardError) {
    // Held as std::string, so that the comparison with Weak below is by content and not by
    // address.
    for (const std::string& password : {std::string(Weak), std::string(Next)}) {
        SCOPED_TRACE(password);
        CliHome home(false);
        const CliRun signup = home.run({"signup"}, lines({U, password, password}));
        ASSERT_EQ(signup.status, 0) << signup.err;
        EXPECT_EQ(signup.out, "Created the account of \"alice user\" with an empty vault.\n");
        expectStrengthLine(signup.err, password);

        // Weak is followed by the usual password and the strong one by Weak, so sign-up and passwd
        // each meet a weak choice and take it, with advice.
        const std::string other = password == Weak ? P : Weak;
        const CliRun done = passwd(home, password, other, other);
        ASSERT_EQ(done.status, 0) << done.err;
        expectStrengthLine(done.err, other);
    }
}
