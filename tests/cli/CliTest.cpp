/*
 * Runs the built command-line program as a separate process and checks its output, its error line,
 * its exit status and the files it leaves. Commands that open the vault read the user name and the
 * master password as the first two lines of standard input, which signedIn supplies. Every test
 * makes homes of its own, so nothing carries over between tests, but within one the commands share
 * a home and their order matters. Status 0 means done, 1 a refusal, and 2 wrong usage or a
 * failure.
 */
#include "CliRunner.h"

#include <QFile>

#include <deque>

using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::lines;

namespace {

constexpr const char* U = CliHome::User;
constexpr const char* P = CliHome::Password;

// A file that cannot be opened gives a marker text instead of an empty string, so a comparison
// with "" passes only for a file that exists and is empty.
std::string fileBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

std::string entriesFile(const CliHome& home) {
    return home.path() + "/AppData/Roaming/Tollivar/Data3.dat";
}

// True only when the first newline is also the last character: "a\n" passes, while "a", "a\nb\n"
// and the empty string do not.
bool isOneLine(const std::string& text) {
    return !text.empty() && text.find('\n') == text.size() - 1;
}

} // namespace

TEST(CliRoundTrip, SignupAddListShowEditRemove) {
    CliHome home;
    std::deque<CliRun> runs; // keeps the references the lambda hands out
    // Every command run through here has to succeed. The results are also kept in order, because
    // the loop at the end looks at all of them again.
    auto run = [&](const std::vector<std::string>& args,
                   std::initializer_list<std::string> more = {}) -> const CliRun& {
        runs.push_back(home.signedIn(args, more));
        EXPECT_EQ(runs.back().status, 0) << runs.back().err;
        return runs.back();
    };

    run({"add", "github", "-u", "octo", "-n", "work"}, {"first password"});
    const std::string generatedOut = run({"add", "mail", "-g", "12"}).out;
    // The password stands alone on the line after the one ending in a colon, and the length below
    // leaves out its final newline. Without a colon line, npos + 2 wraps round to 1, and the size
    // check that follows is there to catch the wrong piece.
    const std::size_t start = generatedOut.find(":\n") + 2;
    const std::string generated = generatedOut.substr(start, generatedOut.size() - 1 - start);
    ASSERT_EQ(generated.size(), 12u) << generatedOut;
    EXPECT_EQ(run({"ls"}).out, "github\nmail\n");
    // Titles are found whatever their case, and the stored spelling is what gets printed. Without
    // -s the password's place holds a fixed word.
    EXPECT_EQ(run({"show", "GITHUB"}).out,
              "Title:     github\nUser name: octo\nPassword:  PROTECTED\nNotes:     work\n");
    EXPECT_EQ(run({"show", "mail", "-s"}).out,
              "Title:     mail\nUser name: \nPassword:  " + generated + "\nNotes:     \n");

    // An empty -n clears the notes, where leaving the option out would keep them. The -p option
    // takes no value: the new password comes from standard input.
    run({"edit", "GitHub", "-t", "code", "-u", "cat", "-n", "", "-p"}, {"second password"});
    EXPECT_EQ(run({"show", "code", "-s"}).out,
              "Title:     code\nUser name: cat\nPassword:  second password\nNotes:     \n");
    // A renamed entry keeps its place in the list.
    EXPECT_EQ(run({"ls"}).out, "code\nmail\n");

    run({"rm", "MAIL"});
    EXPECT_EQ(run({"ls"}).out, "code\n");

    for (const CliRun& each : runs) {
        // A generated password's strength, alone on standard error.
        if (&each != &runs[1]) {
            EXPECT_EQ(each.err, "");
        } else {
            EXPECT_TRUE(each.err.starts_with("Strength: ")) << each.err;
            EXPECT_TRUE(isOneLine(each.err)) << each.err;
        }
        EXPECT_EQ(each.out.find(P), std::string::npos);
        // The second password is not looked for, since a show with -s above prints it on purpose.
        EXPECT_EQ(each.out.find("first password"), std::string::npos);
    }
}

TEST(CliSearch, MatchesTitleUserNameAndNotesIgnoringCaseInStoredOrder) {
    CliHome home;
    // The columns are title, user name, password and notes. In "news" the word stands in the
    // password alone, so that entry must stay out of the result; "BANKER" shows that a part of a
    // word is enough.
    const std::vector<std::vector<std::string>> entries = {
        {"Bank", "carol", "pw", "savings"},
        {"news", "reader", "bank pw", "the password does not count"},
        {"mail", "BANKER", "pw", ""},
        {"shop", "", "pw", "Big BANK note"},
    };
    for (const auto& e : entries) {
        ASSERT_EQ(home.signedIn({"add", e[0], "-u", e[1], "-n", e[3]}, {e[2]}).status, 0);
    }
    EXPECT_EQ(home.signedIn({"search", "bank"}).out, "Bank\nmail\nshop\n");
    // Finding nothing is a normal outcome: status 0 and no output at all.
    const CliRun none = home.signedIn({"search", "nothing like it"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
}

// Every case runs in a home of its own holding the entries "github" and "mail".
TEST(CliExitStatus, FollowsTheTable) {
    // The input holds every line sent, credentials included, so a row can stop short or give wrong
    // ones.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> input;
        int status;
        const char* says; // part of the one line on standard error; where done, its start
    };
    // One character over the limit of 30; "ab" in the table is one under the minimum of 3.
    const std::string tooLong(31, 'a');
    // Rows with no input also pin the order of checks. "add with size 7" sends no credentials, yet
    // must be refused with 1 for its size and not fail with 2 for input that ended early, so
    // arguments are judged before standard input is read. In "generate a non-number" the second
    // character is the letter O.
    const Case cases[] = {
        {"no command", {}, {}, 2, "Name a command"},
        {"unknown command", {"list"}, {}, 2, "no command \"list\""},
        {"help", {"rm", "--help"}, {}, 0, ""},
        {"unknown option", {"ls", "-x"}, {}, 2, "no option -x"},
        {"missing title", {"show"}, {}, 2, "needs 1 argument"},
        {"extra argument", {"rm", "github", "mail"}, {}, 2, "Unexpected argument \"mail\""},
        {"option without value", {"add", "bank", "-u"}, {}, 2, "needs a value"},
        {"option twice", {"add", "bank", "-u", "a", "-u", "b"}, {}, 2, "given twice"},
        {"argument not UTF-8", {"show", "\xff"}, {}, 2, "UTF-8"},
        {"input ends early", {"ls"}, {U}, 2, "before the master password"},
        {"wrong credentials", {"ls"}, {U, "master pass 2"}, 1, "Wrong credentials"},
        {"signup over an account", {"signup"}, {}, 1, "exists"},
        {"show", {"show", "MAIL"}, {U, P}, 0, ""},
        {"show a missing title", {"show", "bank"}, {U, P}, 1, "no entry titled \"bank\""},
        {"edit a missing title", {"edit", "bank", "-u", "x"}, {U, P}, 1, "no entry titled"},
        {"rm a missing title", {"rm", "bank"}, {U, P}, 1, "no entry titled"},
        {"edit onto another title", {"edit", "github", "-t", "mail"}, {U, P}, 1, "Another entry"},
        {"edit onto its own title in capitals", {"edit", "github", "-t", "GitHub"}, {U, P}, 0, ""},
        {"edit with an unstorable note", {"edit", "mail", "-n", "tab\there"}, {U, P}, 1, "a tab"},
        {"add", {"add", "bank", "-u", "me"}, {U, P, "pw"}, 0, ""},
        {"add a short title", {"add", "ab"}, {U, P, "pw"}, 1, "3 to 30"},
        {"add a long title", {"add", tooLong}, {U, P, "pw"}, 1, "3 to 30"},
        {"add a title taken in other case", {"add", "GITHUB"}, {U, P, "pw"}, 1, "exists already"},
        {"add an empty password", {"add", "bank"}, {U, P, ""}, 1, "must not be empty"},
        {"add an unstorable title", {"add", "Café"}, {U, P, "pw"}, 1, "\"é\" (U+00E9)"},
        {"add an unstorable password",
         {"add", "bank"},
         {U, P, "pässword"},
         1,
         "The password holds a character at character 2 that cannot be stored"},
        {"add with size 7", {"add", "bank", "-g", "7"}, {}, 1, "8 to 50"},
        {"generate 8", {"generate", "8"}, {}, 0, "Strength: "},
        {"generate 51", {"generate", "51"}, {}, 1, "8 to 50"},
        {"generate a non-number", {"generate", "1O"}, {}, 1, "8 to 50"},
        {"export with neither --titles nor --all", {"export", "--to", "bob"}, {}, 2, "--all"},
        {"export with both", {"export", "--to", "bob", "--all", "--titles", "x"}, {}, 2, "--all"},
        {"export to nobody", {"export", "--to", "", "--all"}, {}, 1, "recipient"},
        {"export no titles", {"export", "--to", "bob", "--titles", ""}, {}, 1, "title"},
        {"export, common password of 11",
         {"export", "--to", "bob user", "--all"},
         {U, P, "eleven char"},
         1,
         "12 characters"},
        {"export, common password of 12 spaces",
         {"export", "--to", "bob user", "--all"},
         {U, P, "            "},
         0,
         ""},
        {"import with no share file", {"import"}, {U, P, "common password"}, 2, "ShareFile.dat"},
        {"restore with no backup", {"restore"}, {U, P}, 2, "Data1_backup.dat"},
    };
    // Signed up and filled once, then copied for each case. Rows change the vault, so a shared
    // home would make them depend on each other: once "add" had stored "bank", the later row with
    // an empty password would meet a taken title first.
    CliHome start;
    ASSERT_EQ(start.signedIn({"add", "github"}, {"pw"}).status, 0);
    ASSERT_EQ(start.signedIn({"add", "mail"}, {"pw"}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made without an account, because QFile::copy does not overwrite and the copied files
        // would clash with those of a sign-up.
        CliHome home(false);
        home.copyFrom(start);
        std::string input;
        for (const std::string& line : c.input) {
            input += line + "\n";
        }
        const CliRun run = home.run(c.args, input);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Three outcomes are told apart: success with no text expected must be silent, success
        // with a text must print one line that starts with it, and anything else must print one
        // line that contains it and leave standard output empty.
        if (c.status == 0 && *c.says == '\0') {
            EXPECT_EQ(run.err, "");
        } else if (c.status == 0) {
            EXPECT_TRUE(isOneLine(run.err)) << run.err;
            EXPECT_TRUE(run.err.starts_with(c.says)) << run.err;
        } else {
            EXPECT_TRUE(isOneLine(run.err)) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
        // The second text is the password of the unstorable row, where the message may give the
        // position of the bad character but not the password.
        for (const std::string& secret : {std::string(P), std::string("pässword")}) {
            EXPECT_EQ(run.err.find(secret), std::string::npos);
        }
    }
}

// Without its credentials record a vault is not gone: the advice is to bring the record
// back, since a sign-up there would be refused.
TEST(CliSignup, AVaultWithoutItsCredentialsIsNotSentToSignUp) {
    CliHome home;
    // The backup comes first so that a copy of the credentials record exists for the advice to
    // name once the record itself is removed.
    ASSERT_EQ(home.signedIn({"backup"}).status, 0);
    ASSERT_TRUE(std::filesystem::remove(home.path() + "/AppData/Roaming/Tollivar/Data1.dat"));

    const CliRun ls = home.signedIn({"ls"});
    EXPECT_EQ(ls.status, 1);
    EXPECT_TRUE(isOneLine(ls.err)) << ls.err;
    EXPECT_EQ(ls.err.find("tollivar-cli signup"), std::string::npos) << ls.err;
    EXPECT_NE(ls.err.find("copy Data1_backup.dat"), std::string::npos) << ls.err;
    // These credentials are new and the password is one that sign-up accepts elsewhere, so the
    // refusal comes from the vault that is still there.
    EXPECT_EQ(home.run({"signup"}, lines({"another user", "s3cret-Pw", "s3cret-Pw"})).status, 1);
}

TEST(CliSignup, AppliesTheRulesAndLeavesNothingWhenRefused) {
    CliHome home(false);
    const CliRun before = home.signedIn({"ls"});
    EXPECT_EQ(before.status, 1);
    EXPECT_NE(before.err.find("no account"), std::string::npos);

    // Each row breaks one rule: a user name of seven characters, a comma in it, a password of
    // seven characters, a password equal to the user name, a repeat that differs in case, and a
    // letter beyond ASCII in either text.
    const std::vector<std::string> refused[] = {
        {"seven c", "s3cret-Pw", "s3cret-Pw"},    {"alice, user", "s3cret-Pw", "s3cret-Pw"},
        {"alice user", "s3cr-Pw", "s3cr-Pw"},     {"alice user", "alice user", "alice user"},
        {"alice user", "s3cret-Pw", "S3cret-Pw"}, {"alice usér", "s3cret-Pw", "s3cret-Pw"},
        {"alice user", "s3crét-Pw", "s3crét-Pw"},
    };
    for (const auto& texts : refused) {
        SCOPED_TRACE(texts[0] + " / " + texts[1]);
        const CliRun run = home.run({"signup"}, lines({texts[0], texts[1], texts[2]}));
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(isOneLine(run.err)) << run.err;
        EXPECT_EQ(run.err.find(texts[1]), std::string::npos);
        // No folder may be left behind either. This also means every row, and the sign-up after
        // the loop, starts from the same untouched home.
        EXPECT_FALSE(QDir(QString::fromStdString(home.path() + "/AppData")).exists());
    }
    EXPECT_EQ(home.run({"signup"}, lines({"alice user", "s3cret-Pw", "s3cret-Pw"})).status, 0);
    // Sign-up creates the entries file at once, with nothing in it.
    EXPECT_EQ(fileBytes(entriesFile(home)), "");
}

TEST(CliCredentials, AreCheckedBeforeAnythingChanges) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "github"}, {"pw"}).status, 0);
    const std::string before = fileBytes(entriesFile(home));
    // Unlike titles, credentials are compared exactly, so a capital letter or a trailing space is
    // enough to fail. The message is the same whichever of the two was wrong.
    const std::pair<std::string, std::string> wrong[] = {
        {U, "master pass 2"}, {"Alice user", P}, {"alice user ", P}, {"", ""}};
    for (const auto& [user, password] : wrong) {
        SCOPED_TRACE(user + " / " + password);
        const CliRun run = home.run({"rm", "github"}, lines({user, password}));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Wrong credentials were entered.\n");
        EXPECT_EQ(run.out, "");
    }
    // The command was a removal, so a check made too late would show up as changed bytes here.
    EXPECT_EQ(fileBytes(entriesFile(home)), before);
}

TEST(CliFailures, ADamagedVaultIsAFailureNotARefusal) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "github"}, {"pw"}).status, 0);
    QFile entries(QString::fromStdString(entriesFile(home)));
    // Opening for writing empties the file first. The credentials record is left alone, so the
    // sign-in details are still right and the trouble lies in the entries. Closing matters too: it
    // makes sure the bytes are on file before the program reads them.
    ASSERT_TRUE(entries.open(QIODevice::WriteOnly));
    entries.write("\xff\xfe not a sealed file");
    entries.close();
    // Reading and changing commands are both covered. For the add with -g, the single error line
    // also means that no strength line is printed next to the failure.
    const std::vector<std::string> commands[] = {
        {"ls"}, {"search", "git"}, {"show", "github"}, {"add", "bank", "-g", "8"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        const CliRun run = home.signedIn(command);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(isOneLine(run.err)) << run.err;
    }
}

TEST(CliBackup, RestoreBringsBackWhatWasBackedUp) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "kept"}, {"pw"}).status, 0);
    ASSERT_EQ(home.signedIn({"backup"}).status, 0);
    // One entry is removed and another added after the backup, so the final list tells replacing
    // from merging: a merge would also show "added later".
    ASSERT_EQ(home.signedIn({"rm", "kept"}).status, 0);
    ASSERT_EQ(home.signedIn({"add", "added later"}, {"pw"}).status, 0);
    const CliRun restored = home.signedIn({"restore"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(home.signedIn({"ls"}).out, "kept\n");
}
