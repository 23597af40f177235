// import-csv and export-csv as a person runs them: the summary, the exit statuses, the file
// written, and a vault carried to another home folder through the export.
#include "CliRunner.h"

#include "support/FileSnapshot.h"

#include <QFile>

#include <filesystem>

using tollivar::testing::changed;
using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::filesUnder;

namespace {

const std::string Fixtures = TOLLIVAR_CSV_FIXTURES;

// The assertion ends only this helper when the file cannot be opened; the test that called it
// carries on.
void writeFile(const std::string& path, const std::string& bytes) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
// expected bytes fails visibly.
std::string readFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
}

} // namespace

TEST(CliCsv, AnImportSummarisesAndWhatCameInShowsAndEditsWithItsLineBreaks) {
    CliHome home;
    // Takes the title first, so that the fixture's "github" clashes with it despite the different
    // case and comes in as "github (2)".
    ASSERT_EQ(home.signedIn({"add", "GitHub"}, {"pw"}).status, 0);
    const CliRun imported = home.signedIn({"import-csv", Fixtures + "/keepassxc.csv"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "");
    // Rows count the header as row 1, so the six entries are rows 2 to 7. Titles are cut to 30
    // characters, the length of "A title far longer than thirty". Clashes are judged after such
    // changes and against rows already taken: "Café" becomes "Cafe" in row 5, so "CAFE" in row 7
    // turns into "CAFE (2)". The refused row 6 does not stop row 7.
    EXPECT_EQ(imported.out,
              "Imported 5 of 6 entries from a KeePassXC export.\n"
              "Titles changed (5):\n"
              "  row 2: \"github\" \u2192 \"github (2)\"\n"
              "  row 3: \"\" \u2192 \"example.org\"\n"
              "  row 4: \"A title far longer than thirty characters\" \u2192 \"A title far "
              "longer than thirty\"\n"
              "  row 5: \"Caf\u00e9\" \u2192 \"Cafe\"\n"
              "  row 7: \"CAFE\" \u2192 \"CAFE (2)\"\n"
              "Written with ASCII letters (1):\n"
              "  row 5 \"Caf\u00e9\": the title, the user name and the notes written with ASCII "
              "letters\n"
              "Skipped (1):\n"
              "  row 6 \"Bank\": The password holds a character at character 2 that cannot be "
              "stored: only English letters, digits, ASCII punctuation and the space can. A "
              "password is never changed, so the entry was left out.\n");

    // The address, group and TOTP value are kept as further lines of the notes, and the password
    // appears without its CSV quoting, as p,w"1.
    const std::string shown = "Title:     github (2)\n"
                              "User name: octo@example.org\n"
                              "Password:  p,w\"1\n"
                              "Notes:     first line\nsecond line\nURL: https://github.com/login\n"
                              "Group: Root/Internet\nTOTP: otpauth://totp/x?secret=ABC\n";
    EXPECT_EQ(home.signedIn({"show", "GITHUB (2)", "-s"}).out, shown);
    // An edit of another field keeps the notes' line breaks; typed notes may not hold one.
    EXPECT_EQ(home.signedIn({"edit", "github (2)", "-u", "cat"}).status, 0);
    std::string edited = shown;
    edited.replace(edited.find("octo@example.org"), 16, "cat");
    EXPECT_EQ(home.signedIn({"show", "github (2)", "-s"}).out, edited);
    // The literal is split because a hex escape takes every hex digit after it, so "\x1Fb" would
    // be read as one character.
    const CliRun typed = home.signedIn({"edit", "github (2)", "-n",
                                        "a\x1F"
                                        "b"});
    EXPECT_EQ(typed.status, 1);
    EXPECT_NE(typed.err.find("U+001F"), std::string::npos) << typed.err;
}

TEST(CliCsv, ExitStatusesFollowWhatTheRowsCameTo) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "Kept"}, {"pw"}).status, 0);
    const std::string header = "title,username,password,notes\n";
    // Status 0 means that some row came in, or that there was none to bring in. Status 1 means
    // that the file was read but its header did not fit or every row was refused. Status 2 means
    // that the file could not be read as CSV text or the format option names nothing known.
    const struct {
        const char* what;
        std::string bytes; // the file, or nothing at all when "<none>"
        std::vector<std::string> options;
        int status;
        std::string said; // on standard output for 0, on standard error otherwise
        bool writes;
    } cases[] = {
        // clang-format off
        {"a header alone", header, {}, 0,
         "Imported 0 of 0 entries from a generic export.\n", false},
        {"a dry run", header + "new one,u,pw,\n", {"--dry-run"}, 0,
         "Would import 1 of 1 entry from a generic export; this dry run changed nothing.\n",
         false},
        {"one row of two", header + "new one,u,pw,\nbad one,u,p\xC3\xA9,\n", {}, 0,
         "Imported 1 of 2 entries", true},
        {"every row refused", header + "bad one,u,p\xC3\xA9,\n", {}, 1,
         "Every row was skipped", false},
        {"a header of no format known", "site,login,secret\na,b,c\n", {}, 1,
         "is not the header of an export Tollivar knows", false},
        {"a header not of the format named", header, {"--format", "bitwarden"}, 1,
         "not the header of a Bitwarden export", false},
        {"no such format", header, {"--format", "lastpass"}, 2, "There is no format", false},
        {"no such file", "<none>", {}, 2, "is missing", false},
        {"a quote out of place", header + "a\"b,u,pw,\n", {}, 2, "line 2 has a quote", false},
        {"not UTF-8", header + "caf\xE9,u,pw,\n", {}, 2, "is not UTF-8 text", false},
        {"a title that would clear the screen", header + "ok,u,pw,\n\x1b[2Jbad,u,p\xC3\xA9,\n",
         {}, 0, "row 3 \"\\x1B[2Jbad\"", true},
        // clang-format on
    };
    const std::string file = home.path() + "/in.csv";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        if (c.bytes != "<none>") {
            writeFile(file, c.bytes);
        }
        // Taken after the input file is written, so that only what the program changes counts. The
        // home is shared as well, and entries imported by one case stay for the next, which is why
        // the snapshot is renewed each round.
        const auto before = filesUnder(home.path());
        std::vector<std::string> args{"import-csv", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun run = home.signedIn(args);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string& said = c.status == 0 ? run.out : run.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // Titles come from a file that anyone may have made, so the escape character has to be
        // printed as \x1B on both streams and never sent raw to the terminal.
        EXPECT_EQ((run.out + run.err).find('\x1b'), std::string::npos);
        // A change is required where the case says it writes and forbidden elsewhere, so signing
        // in must not touch a file either.
        EXPECT_EQ(changed(before, filesUnder(home.path())).empty(), !c.writes);
    }
}

TEST(CliCsv, AnExportIsOwnerOnlyWarnsReplacesOnlyWhenForcedAndCarriesTheVault) {
    CliHome home;
    // Quotes and commas in both the password and the notes make the export quote its fields and
    // double the quotes inside them.
    ASSERT_EQ(
        home.signedIn({"add", "Mail", "-u", "me", "-n", "a \"note\", with commas"}, {"p\"w, 1"})
            .status,
        0);
    ASSERT_EQ(home.signedIn({"import-csv", Fixtures + "/generic.csv"}).status, 0);
    const std::string file = home.path() + "/out.csv";

    const CliRun exported = home.signedIn({"export-csv", file});
    EXPECT_EQ(exported.status, 0) << exported.err;
    // "Mail" and the six entries of the fixture.
    EXPECT_EQ(exported.out, "Wrote 7 entries to \"" + file + "\".\n");
    // The warning goes to standard error, which leaves only the summary on standard output.
    EXPECT_NE(exported.err.find("holds every password unencrypted"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Kept as the reference for the forced export and for the export from the second home.
    const std::string bytes = readFile(file);
    EXPECT_EQ(exported.out.find("p\"w, 1"), std::string::npos);

    writeFile(file, "mine");
    const CliRun refused = home.signedIn({"export-csv", file});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(readFile(file), "mine");
    // The vault has not changed since the first export, so the forced one must give the same
    // bytes.
    EXPECT_EQ(home.signedIn({"export-csv", file, "--force"}).status, 0);
    EXPECT_EQ(readFile(file), bytes);

    // Into another home: the same entries, so the same export, byte for byte.
    CliHome other;
    const CliRun moved = other.signedIn({"import-csv", file});
    EXPECT_EQ(moved.status, 0) << moved.err;
    // Compared whole: a changed title or a skipped row would add lines, so this also shows that
    // every entry came in as it was.
    EXPECT_EQ(moved.out, "Imported 7 of 7 entries from a generic export.\n");
    ASSERT_EQ(other.signedIn({"export-csv", other.path() + "/again.csv"}).status, 0);
    EXPECT_EQ(readFile(other.path() + "/again.csv"), bytes);
}
