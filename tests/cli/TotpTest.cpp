/*
 * Checks one-time codes from the command line: the code against oathtool's, the errors for secrets
 * that are absent or malformed, and how a secret is stored in, replaced in and hidden from an
 * entry's notes. The tests work through the program alone: they add or edit an entry in a home of
 * their own, then read back the output, the messages and the exit status. The secret is an
 * ordinary line of the notes that starts with "TOTP: ", so most checks of what was stored compare
 * the notes as shown.
 */
#include "CliRunner.h"

#include <QProcess>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

using tollivar::testing::CliHome;
using tollivar::testing::CliRun;

namespace {

// The first case of GivesOathtoolsCode spells these same 32 symbols in lower case with spaces, so
// one oathtool secret serves all its cases.
constexpr const char* Base32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

std::int64_t unixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// oathtool's code for the same secret at a fixed time.
std::string oathtoolCode(const std::vector<std::string>& options, std::int64_t at) {
    QStringList args;
    for (const std::string& option : options) {
        args << QString::fromStdString(option);
    }
    // The "@" makes oathtool read the number as seconds since 1970, so its code belongs to the
    // moment given and not to the moment it runs.
    args << "--now=@" + QString::number(at) << "--base32" << Base32;
    QProcess oathtool;
    oathtool.start("oathtool", args);
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(oathtool.waitForFinished()) << "oathtool did not run";
    return oathtool.readAllStandardOutput().toStdString();
}

std::string shownNotes(const CliHome& home, const std::string& title) {
    const CliRun shown = home.signedIn({"show", title, "-s"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    const std::size_t at = shown.out.find("Notes:     ");
    // "Notes:     " is 11 characters long. The rest of the output is taken whole, so this relies
    // on the notes being shown last, and the result keeps its final newline.
    return at == std::string::npos ? "<no notes>" : shown.out.substr(at + 11);
}

} // namespace

// The same code as oathtool for the same secret and parameters. Tollivar reads the clock
// itself, so the run counts where it began and ended in one period.
TEST(CliTotp, GivesOathtoolsCode) {
    struct Case {
        const char* what;
        std::string secret;
        std::vector<std::string> oathtool;
        // Has to agree with the URI, or with 30 where none is given: the retry and the seconds
        // left are both worked out from it.
        std::int64_t period;
    };
    const Case cases[] = {
        {"bare base32, lower case with spaces",
         "gezd gnbv gy3t qojq gezd gnbv gy3t qojq",
         {"--totp"},
         30},
        {"URI with SHA256, 8 digits, 60 s",
         std::string("otpauth://totp/Bank:alice?secret=") + Base32 +
             "&algorithm=SHA256&digits=8&period=60&issuer=Bank",
         {"--totp=SHA256", "--digits=8", "--time-step-size=60s"},
         60},
        {"URI with SHA512, 7 digits",
         std::string("otpauth://totp/x?algorithm=sha512&digits=7&secret=") + Base32,
         {"--totp=SHA512", "--digits=7"},
         30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliHome home;
        ASSERT_EQ(home.signedIn({"add", "Bank", "--totp", c.secret}, {"pw"}).status, 0);
        bool compared = false;
        // Only a run that crossed into a new period is tried again. A wrong code is not, so a
        // retry cannot hide one.
        for (int attempt = 0; attempt < 3 && !compared; ++attempt) {
            const std::int64_t before = unixNow();
            const CliRun code = home.signedIn({"totp", "BANK"});
            const std::int64_t after = unixNow();
            // Whole division numbers the periods: with 30 s, 59 falls in period 1 and 60 in period
            // 2, so a run from 59 to 60 is not compared.
            if (before / c.period != after / c.period) {
                continue; // the period changed during the run
            }
            compared = true;
            EXPECT_EQ(code.status, 0) << code.err;
            EXPECT_EQ(code.out, oathtoolCode(c.oathtool, before));
            // The program read the clock between before and after, which may straddle a second.
            const auto said = [](std::int64_t left) {
                return "Valid for " + std::to_string(left) +
                       (left == 1 ? " more second.\n" : " more seconds.\n");
            };
            // From 1 to the whole period, never 0: with 30 s, a run from 100 to 101 may say 20 or
            // 19 seconds, and one at 90 says 30.
            const std::int64_t leftAfter = c.period - after % c.period;
            const std::int64_t leftBefore = c.period - before % c.period;
            EXPECT_TRUE(code.err == said(leftAfter) || code.err == said(leftBefore)) << code.err;
        }
        // Without this the case would pass with nothing compared if all three runs crossed a
        // period's end.
        EXPECT_TRUE(compared);
    }
}

TEST(CliTotp, RefusesAMissingTitleOrSecretAndFailsOnOneItCannotRead) {
    struct Case {
        const char* what;
        std::string notes;
        std::string title;
        int status;
        const char* says;
    };
    // Status 1 stands for nothing to make a code from, 2 for a secret that is there but cannot be
    // used. The notes hold the secret after "TOTP: " or as a bare otpauth URI.
    const Case cases[] = {
        {"no entry", "TOTP: JBFHX9CSUMMI2IFV", "other", 1, "There is no entry titled \"other\".\n"},
        {"no secret", "just notes", "bank", 1, "The entry \"Bank\" holds no TOTP secret.\n"},
        {"not base32", "TOTP: JBSWY3DP1!", "bank", 2, "not base32"},
        {"too many digits", "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&digits=9", "bank", 2,
         "digits must be a whole number from 6 to 8"},
        {"a HOTP URI", "TOTP: otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV", "bank", 2,
         "not a time-based one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliHome home;
        // The secret goes in through -n as plain notes, because --totp refuses one that cannot be
        // read and nothing would be stored.
        ASSERT_EQ(home.signedIn({"add", "Bank", "-n", c.notes}, {"pw"}).status, 0);
        const CliRun code = home.signedIn({"totp", c.title});
        EXPECT_EQ(code.status, c.status);
        EXPECT_EQ(code.out, "");
        EXPECT_NE(code.err.find(c.says), std::string::npos) << code.err;
        // Every secret in the table begins with these eight symbols, so even a part of one quoted
        // in a message is found.
        EXPECT_EQ(code.err.find("JBSWY3DP"), std::string::npos) << "the secret is told";
    }
}

TEST(CliTotp, ShowHidesTheSecretsLineUnlessAsked) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "My Bank", "-n", "pin at branch", "--totp", "JBFHX9CSUMMI2IFV"},
                            {"pw"})
                  .status,
              0);
    const CliRun hidden = home.signedIn({"show", "my bank"});
    // Only the secret's line is replaced, the other notes stay. The title in the suggested command
    // is quoted, as it holds a space.
    EXPECT_EQ(hidden.out,
              "Title:     My Bank\nUser name: \nPassword:  PROTECTED\n"
              "Notes:     pin at branch\nTOTP: (hidden; tollivar-cli totp 'My Bank')\n");
    EXPECT_EQ(shownNotes(home, "my bank"), "pin at branch\nTOTP: JBFHX9CSUMMI2IFV\n");
}

// Each case starts from the entry "Bank", password "pw", notes as given.
TEST(CliTotp, AddAndEditPutTheSecretAtTheNotesEnd) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> input; // after the master password
        int status;
        std::string notes;    // of the entry titled "Bank" afterwards, as shown
        std::string password; // of the entry afterwards; "*" for a generated one
    };
    const std::string uri = "otpauth://totp/Bank?secret=JBFHX9CSUMMI2IFV&digits=8";
    // Each "-" takes one line of input, after the entry's password where that is read too. With -g
    // no password is read, so the secret comes straight after the master password. Only outer
    // spaces are trimmed: " jbsw y3dp " is kept as "jbsw y3dp".
    const Case cases[] = {
        {"add a URI after notes",
         {"add", "Bank", "-n", "pin", "--totp", uri},
         {"pw"},
         0,
         "pin\nTOTP: " + uri + "\n",
         "pw"},
        {"add a bare secret, trimmed",
         {"add", "Bank", "--totp", " jbsw y3dp "},
         {"pw"},
         0,
         "TOTP: jbsw y3dp\n",
         "pw"},
        {"add one read after the password",
         {"add", "Bank", "-n", "pin", "--totp", "-"},
         {"pw", "JBFHX9CSUMMI2IFV"},
         0,
         "pin\nTOTP: JBFHX9CSUMMI2IFV\n",
         "pw"},
        {"add one read after the master password, with -g",
         {"add", "Bank", "-g", "12", "--totp", "-"},
         {"JBFHX9CSUMMI2IFV"},
         0,
         "TOTP: JBFHX9CSUMMI2IFV\n",
         "*"},
        {"add one that cannot be read", {"add", "Bank", "--totp", "JBSWY3DP1"}, {"pw"}, 1, "", ""},
        {"add one read that cannot be read",
         {"add", "Bank", "--totp", "-"},
         {"pw", "x?"},
         1,
         "",
         ""},
        {"edit adds one",
         {"edit", "Bank", "--totp", "JBFHX9CSUMMI2IFV"},
         {},
         0,
         "old\nTOTP: JBFHX9CSUMMI2IFV\n",
         "pw"},
        {"edit with new notes",
         {"edit", "Bank", "-n", "new", "--totp", "JBFHX9CSUMMI2IFV"},
         {},
         0,
         "new\nTOTP: JBFHX9CSUMMI2IFV\n",
         "pw"},
        {"edit reads it after the master password",
         {"edit", "Bank", "--totp", "-"},
         {"JBFHX9CSUMMI2IFV"},
         0,
         "old\nTOTP: JBFHX9CSUMMI2IFV\n",
         "pw"},
        {"edit reads it after the new password",
         {"edit", "Bank", "-p", "--totp", "-"},
         {"pw2", "JBFHX9CSUMMI2IFV"},
         0,
         "old\nTOTP: JBFHX9CSUMMI2IFV\n",
         "pw2"},
        {"edit refuses one that cannot be read",
         {"edit", "Bank", "-u", "me", "--totp", "=A"},
         {},
         1,
         "old\n",
         "pw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CliHome home;
        // The add cases need a vault without the entry, the edit cases one that has it, with a
        // line of notes to keep or replace.
        if (c.args[0] == "edit") {
            ASSERT_EQ(home.signedIn({"add", "Bank", "-n", "old"}, {"pw"}).status, 0);
        }
        std::string input = tollivar::testing::lines({CliHome::User, CliHome::Password});
        for (const std::string& line : c.input) {
            input += line + "\n";
        }
        const CliRun changed = home.run(c.args, input);
        EXPECT_EQ(changed.status, c.status) << changed.err;
        // An empty password marks an add that must be refused as a whole: an entry stored without
        // its secret would be listed here.
        if (c.password.empty()) {
            EXPECT_EQ(home.signedIn({"ls"}).out, "") << "nothing stored";
            continue;
        }
        EXPECT_EQ(shownNotes(home, "bank"), c.notes);
        const CliRun shown = home.signedIn({"show", "bank", "-s"});
        // A generated password cannot be known beforehand, so "*" leaves it unchecked.
        if (c.password != "*") {
            EXPECT_NE(shown.out.find("Password:  " + c.password + "\n"), std::string::npos);
        }
        // Only the last case passes "-u me", along with a secret that is refused; the user name
        // must not be saved without it.
        EXPECT_EQ(shown.out.find("User name: me"), std::string::npos) << "a refused edit changed";
    }
}

// A secret given again replaces the line that held one, wherever it was, with no empty line.
TEST(CliTotp, EditReplacesTheSecretLine) {
    CliHome home;
    ASSERT_EQ(
        home.signedIn({"add", "Bank", "-n", "pin", "--totp", "JBFHX9CSUMMI2IFV"}, {"pw"}).status,
        0);
    ASSERT_EQ(home.signedIn({"edit", "bank", "--totp", "GEZDGNBV"}).status, 0);
    EXPECT_EQ(shownNotes(home, "bank"), "pin\nTOTP: GEZDGNBV\n");
    // Empty notes drop "pin" and leave the secret as the first line, with no blank one before it.
    // Its "=" padding is kept as typed.
    ASSERT_EQ(home.signedIn({"edit", "bank", "-n", "", "--totp", "MZXW6==="}).status, 0);
    EXPECT_EQ(shownNotes(home, "bank"), "TOTP: MZXW6===\n");
}

// --watch prints the current code at once and ends with 0 on Ctrl+C. The next period's code
// is not waited for: that would take up to a period.
TEST(CliTotp, WatchEndsCleanlyOnInterrupt) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "Bank", "--totp", "JBFHX9CSUMMI2IFV"}, {"pw"}).status, 0);
    const std::string dir = home.path();
    {
        // The block closes the file, and so writes it out, before the shell opens it as input.
        std::ofstream in(dir + "/in");
        in << CliHome::User << "\n" << CliHome::Password << "\n";
    }
    // timeout sends SIGINT after 2 seconds. Without --preserve-status it would return its own 124
    // and not the program's status; a program killed by the signal would give 130 and fail the
    // check for 0.
    const std::string command = "cd '" + dir + "' && HOME='" + dir +
                                "' timeout --preserve-status -s INT 2 '" TOLLIVAR_CLI_PATH
                                "' totp bank --watch <in >out 2>err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream out(dir + "/out");
    std::vector<std::string> codes;
    for (std::string line; std::getline(out, line);) {
        codes.push_back(line);
    }
    // One code, or two where a period began within the run.
    ASSERT_GE(codes.size(), 1u);
    // The period is 30 s when the secret names none, so a run of about 2 seconds meets at most one
    // new period.
    ASSERT_LE(codes.size(), 2u);
    for (const std::string& code : codes) {
        EXPECT_EQ(code.size(), 6u) << code;
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    }
}
