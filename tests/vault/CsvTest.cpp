// CSV exports of other password managers into the vault, and the vault out as CSV: the
// reader, the mapping of each format to entries, the round trip, and line breaks in notes.
#include "formats/Csv.h"
#include "cipher/Alphabet.h"
#include "formats/CsvEntries.h"
#include "modules/Password_Read_Write.h"
#include "vault/Vault.h"

#include "support/Faults.h"
#include "support/FileSnapshot.h"
#include "support/TempFolder.h"
#include "support/TempVault.h"

#include <algorithm>
#include <filesystem>

using namespace tollivar;
using tollivar::testing::changed;
using tollivar::testing::filesUnder;
using tollivar::testing::ScopedWriteFault;

namespace {

// The build passes the fixture folder in as a string macro.
const std::string Fixtures = TOLLIVAR_CSV_FIXTURES;

// Drops the row numbers, so that a table compares directly with nested lists of strings.
std::vector<std::vector<std::string>> fieldsOf(const csv::Table& table) {
    std::vector<std::vector<std::string>> rows;
    for (const csv::Row& row : table.rows) {
        rows.push_back(row.fields);
    }
    return rows;
}

// Keeps the row numbers and leaves out the wording, which has tests of its own.
std::vector<std::size_t> rowsOf(const std::vector<CsvRowNote>& notes) {
    std::vector<std::size_t> rows;
    for (const CsvRowNote& note : notes) {
        rows.push_back(note.row);
    }
    return rows;
}

class CsvVault : public tollivar::testing::VaultTest {
protected:
    // Signs in anew on each call, so a test sees what the last operation left on disk. It opens
    // the vault of whichever home is current, which matters where a test sets up a second
    // TempHome.
    Vault vault() { return *Vault::signIn(User, Password).vault; }

    // The name may include a subfolder, as in "out/passwords.csv", but the test has to create that
    // folder first.
    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = home.path() + "/" + name;
        writeFileAtomically(path, bytes);
        return path;
    }
};

} // namespace

TEST(CsvReader, ReadsWhatRfc4180Writes) {
    // Two pairs are easy to confuse. A blank line gives no row at all, while a line of two commas
    // gives three empty fields. Line breaks outside quotes end a record, while inside quotes CRLF,
    // LF and a lone CR all stay in the field unchanged.
    const struct {
        const char* what;
        std::string text;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"plain, LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"CRLF, no line break at the end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"quoted comma, doubled quote", "\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},
        {"line breaks inside quotes kept as they are",
         "\"one\r\ntwo\nthree\rfour\",b\r\n",
         {{"one\r\ntwo\nthree\rfour", "b"}}},
        {"byte-order mark", "\xEF\xBB\xBFtitle,notes\n", {{"title", "notes"}}},
        {"spaces are part of a field", " a , b \n", {{" a ", " b "}}},
        {"empty fields", ",,\n\"\",x\n", {{"", "", ""}, {"", "x"}}},
        {"blank lines are no records", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
        {"UTF-8 passes through",
         "caf\xC3\xA9,\xF0\x9F\x94\x91\n",
         {{"caf\xC3\xA9", "\xF0\x9F\x94\x91"}}},
        {"a field longer than a read piece",
         "\"" + std::string(200000, 'x') + "\"\n",
         {{std::string(200000, 'x')}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(fieldsOf(csv::read(c.text, "in.csv")), c.rows);
    }
    // Rows are counted as a spreadsheet counts them, a record over several lines being one.
    const csv::Table table = csv::read("h\n\"a\nb\"\n\nc\n", "in.csv");
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[2].number, 3u);
}

TEST(CsvReader, RefusesWhatIsNotWellFormedNamingTheLine) {
    // The first text has a quote inside an unquoted field, the second has text after a closing
    // quote. In the last, the byte E9 starts a sequence that the comma does not continue, so it
    // cannot be UTF-8.
    const struct {
        std::string text;
        std::string said;
    } cases[] = {
        {"a,b\nc\"d,e\n", "line 2 has a quote out of place"},
        {"a,\"b\"c\n", "line 1 has a quote out of place"},
        {"a\n\"never closed\n", "ends inside a quoted field"},
        {"caf\xE9,x\n", "is not UTF-8 text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            csv::read(c.text, "in.csv");
            // Reached when the reader accepts the text; without it, a case that throws nothing
            // would pass.
            ADD_FAILURE() << "read";
        } catch (const VaultError& error) {
            EXPECT_NE(std::string(error.what()).find("\"in.csv\""), std::string::npos);
            EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << error.what();
        }
    }
}

// Each fixture in tests/vault/csv holds quoted commas and quotes, line breaks in notes, an
// empty title, a long one, a clash ignoring case, a user name and a password beyond ASCII,
// imported into a vault that holds these two:
const FieldList GitHub{"GitHub", "octo", "old", ""};
// The capitals matter: a Firefox row whose title comes from the host github.com clashes with this
// entry only when case is ignored, and so becomes "github.com (2)".
const FieldList GitHubCom{"GITHUB.COM", "x", "old", ""};

TEST_F(CsvVault, EachFormatImportsAsItsTableSays) {
    // Stored notes use U+001F where the CSV has a line break, and columns without a field of their
    // own become labelled lines of the notes. This constant starts with the separator, for notes
    // that already hold something; where the group is the first line, the tables spell it out
    // without one.
    const std::string group = "\x1FGroup: Root";
    // The three number lists hold CSV rows, with the header as row 1. In the KeePassXC table, row
    // 5 is in both renamed and ascii, because "Café" was folded to "Cafe". Row 7 then clashes with
    // that folded title and becomes "CAFE (2)", so clashes are looked for after folding and
    // against rows of the same file. Literals are split after \x1F where the next letter is a hex
    // digit, as in "Folder", since the escape would otherwise swallow it.
    const struct {
        const char* file;
        CsvFormat format;
        std::vector<FieldList> added;
        std::vector<std::size_t> renamed;
        std::vector<std::size_t> ascii;
        std::vector<std::size_t> skipped;
    } fixtures[] = {
        {"keepassxc.csv",
         CsvFormat::KeePassXC,
         {{"github (2)", "octo@example.org", "p,w\"1",
           "first line\x1Fsecond line\x1FURL: https://github.com/login\x1FGroup: "
           "Root/Internet\x1FTOTP: otpauth://totp/x?secret=ABC"},
          {"example.org", "anna", "pw2", "URL: https://www.example.org:8443/path" + group},
          {"A title far longer than thirty", "bob", "pw3", "Group: Root"},
          {"Cafe", "Jose", "pw4", "Grusse" + group},
          {"CAFE (2)", "dan", "pw5", "Group: Root"}},
         {2, 3, 4, 5, 7},
         {5},
         {6}},
        {"bitwarden.csv",
         CsvFormat::Bitwarden,
         {{"Twitter", "@bird", "pa,ss",
           "Has \"quotes\", and commas\x1FURL: https://twitter.com\x1F"
           "Folder: Social\x1FTOTP: JBSWY3DP\x1Frecovery: abc\x1Fpin: 1234"},
          {"mail.example.com", "me", "pw", "URL: https://mail.example.com/inbox"},
          {"A very long title that needs c", "long", "pw", ""},
          {"TWITTER (2)", "x", "pw", ""},
          {"Lodz", "Zoe", "pw", ""}},
         {4, 5, 6, 7},
         {7},
         {3, 8}},
        {"chrome.csv",
         CsvFormat::Chrome,
         {{"example.com", "alice", "a\"b,c", "line 1\x1Fline 2\x1FURL: https://example.com/"},
          {"shop.example.net", "bob", "pw", "URL: https://shop.example.net/"},
          {"xy.org", "carl", "pw", "URL: https://xy.org/"},
          {"A rather long title for a shop", "dora", "pw", "URL: https://shop.example.net/"},
          {"EXAMPLE.COM (2)", "dup", "pw", "URL: https://example.com/"},
          {"site", "Renee", "pw", "URL: https://s.example/"}},
         {3, 4, 5, 6},
         {7},
         {8}},
        {"firefox.csv",
         CsvFormat::Firefox,
         {{"accounts.example.com", "ann", "p\"w,1", "URL: https://accounts.example.com"},
          {"accounts.example.com (2)", "ann2", "pw2", "URL: https://accounts.example.com"},
          {"intranet", "joe", "pw", "URL: http://intranet:8080\x1FHTTP realm: Secure Area"},
          {"login.a-very-long-subdomain.ex", "u", "pw",
           "URL: https://login.a-very-long-subdomain.example.org"},
          {"x.io", "Jurgen", "pw", "URL: https://x.io"},
          {"github.com (2)", "octo", "pw", "URL: https://GitHub.com"}},
         {2, 3, 4, 5, 6, 8},
         {6},
         {7}},
        {"generic.csv",
         CsvFormat::Generic,
         {{"Mail", "me", "p\"w,1", "line one\x1Fline two"},
          {"Entry 3", "nobody", "pw", ""},
          {"Entry 4", "u", "pw", ""},
          {"github (2)", "x", "pw", ""},
          {"The title of this entry is far", "u", "pw", ""},
          {"Unicode", "Alice", "pw", "tab inside"}},
         {3, 4, 5, 6, 7},
         {7},
         {8}},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        // A new home for each fixture keeps the titles of one import from clashing with those of
        // the next. It has no account yet, and the sign-up must use the same user and password
        // because vault() signs in with them.
        const tollivar::testing::TempHome fresh;
        ASSERT_TRUE(account::signUp(User, Password, Password));
        add(GitHub);
        add(GitHubCom);

        const CsvImportResult result =
            vault().importCsv(Fixtures + "/" + f.file, CsvFormat::Auto, false);
        EXPECT_EQ(result.refusal, "");
        EXPECT_EQ(result.format, f.format);
        EXPECT_EQ(result.imported, f.added.size());
        // Each data row is either imported or skipped, so the two add up: five and one make six
        // for KeePassXC.
        EXPECT_EQ(result.rows, f.added.size() + f.skipped.size());
        // The entries already in the vault stay first and unchanged, and the imported ones follow
        // in the order of the file.
        std::vector<FieldList> expected{GitHub, GitHubCom};
        expected.insert(expected.end(), f.added.begin(), f.added.end());
        EXPECT_EQ(entries(), expected);

        std::vector<std::size_t> renamedRows;
        for (const CsvTitleChange& change : result.renamed) {
            renamedRows.push_back(change.row);
            // Each change names the title it ended as.
            EXPECT_TRUE(std::any_of(f.added.begin(), f.added.end(), [&](const FieldList& e) {
                return e[0] == change.to;
            })) << change.to;
        }
        EXPECT_EQ(renamedRows, f.renamed);
        EXPECT_EQ(rowsOf(result.ascii), f.ascii);
        EXPECT_EQ(rowsOf(result.skipped), f.skipped);
    }
}

TEST_F(CsvVault, TheReportsSayWhatChangedAndWhyARowWasSkipped) {
    add(GitHub);
    const CsvImportResult result =
        vault().importCsv(Fixtures + "/keepassxc.csv", CsvFormat::Auto, false);
    // The indexes below follow the order of the renamed rows 2, 3, 4, 5 and 7, so [1] is the row
    // with the empty title and [3] is row 5. The count is asserted first because a shorter list
    // would be read past its end.
    ASSERT_EQ(result.renamed.size(), 5u);
    EXPECT_EQ(result.renamed[0].from, "github");
    EXPECT_EQ(result.renamed[0].to, "github (2)");
    EXPECT_EQ(result.renamed[1].from, "");
    // The report keeps the title as the file had it, before folding, so that a user can find the
    // row again.
    EXPECT_EQ(result.renamed[3].from, "Caf\xC3\xA9");
    ASSERT_EQ(result.ascii.size(), 1u);
    EXPECT_EQ(result.ascii[0].what,
              "the title, the user name and the notes written with ASCII letters");
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].title, "Bank");
    // Titles, user names and notes may be folded to ASCII, but a folded password would no longer
    // log in anywhere. Such a row is skipped instead, and the reason has to say so.
    const std::string& why = result.skipped[0].what;
    EXPECT_NE(why.find("password"), std::string::npos) << why;
    EXPECT_NE(why.find("never changed"), std::string::npos) << why;
    // The password's own characters are never named.
    EXPECT_EQ(why.find("\xC3\xA4"), std::string::npos) << why;
}

TEST_F(CsvVault, RowsThatCannotBeStoredAsTheyAreAreSkipped) {
    const std::string separator(FieldSeparator);
    // The header is row 1 and "okay" is row 2. The "line" record runs over two lines of the file
    // but counts once, so "emoji" is row 7 and "folded" row 9.
    const std::string file = write("odd.csv", "title,username,password,notes\n"
                                              "okay,u,pw,\n"
                                              "short,u,pw\n"
                                              "sep,u" +
                                                  separator +
                                                  ",pw,\n"
                                                  "unit,u,pw,a\x1F"
                                                  "b\n"
                                                  "line,u,\"p\nw\",\n"
                                                  "emoji,\xF0\x9F\x99\x82,pw,\n"
                                                  "notes,u,pw,5 \xE2\x82\xAC\n"
                                                  "folded,\"two\nlines\",pw,\n");
    const CsvImportResult result = vault().importCsv(file, CsvFormat::Auto, false);
    // Positions in the messages count characters from 1: the break in "p\nw" is character 2, and
    // the euro sign in "5 €" is character 3. The same break that rules out a password is turned
    // into a space in a user name, as the last row shows.
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {3, "It has 3 fields where the header has 4."},
        {4, "The username holds \"" + separator},
        {5, "The notes hold the control character U+001F"},
        {6, "The password holds a line break (U+000A) at character 2"},
        {7, "The user name holds \"\xF0\x9F\x99\x82\" (U+1F642) at character 1"},
        {8, "The notes hold \"\xE2\x82\xAC\" (U+20AC) at character 3"},
    };
    ASSERT_EQ(result.skipped.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.skipped[i].row, expected[i].first);
        // Matching at position 0 pins the start of the reason and leaves the rest of its wording
        // open.
        EXPECT_EQ(result.skipped[i].what.rfind(expected[i].second, 0), 0u)
            << result.skipped[i].what;
    }
    // A line break in a user name, which has no lines, becomes a space.
    EXPECT_EQ(entries(),
              (std::vector<FieldList>{{"okay", "u", "pw", ""}, {"folded", "two lines", "pw", ""}}));
}

TEST_F(CsvVault, AHeaderNoFormatHasIsRefusedNamingTheFormatsKnown) {
    const std::string generic = write("generic.csv", "title,username,password,notes\nt1,u,p,n\n");
    const std::string odd = write("odd.csv", "site,login,secret\na,b,c\n");
    const std::string empty = write("empty.csv", "");
    // Taken after the three input files are written, so that a difference later on can only come
    // from the imports.
    const auto before = filesUnder(home.path());

    // A refusal comes back as text in the result and is not thrown, unlike the malformed files
    // that the reader rejects with a VaultError.
    const std::string unknown = vault().importCsv(odd, CsvFormat::Auto, false).refusal;
    for (const char* format :
         {"KeePassXC", "Bitwarden", "Chrome", "Firefox", "title,username,password,notes"}) {
        EXPECT_NE(unknown.find(format), std::string::npos) << unknown;
    }
    EXPECT_NE(vault().importCsv(empty, CsvFormat::Auto, false).refusal.find("no header"),
              std::string::npos);
    // A named format is held to, even where the header fits another one: this file imports as
    // Generic, but as KeePassXC it is refused for the missing column.
    EXPECT_EQ(vault().importCsv(generic, CsvFormat::KeePassXC, false).refusal,
              "The file's first line is not the header of a KeePassXC export: it has no column "
              "\"group\".");
    EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});

    // A format named where the header would tell it anyway.
    EXPECT_EQ(vault().importCsv(generic, CsvFormat::Generic, false).imported, 1u);
}

TEST_F(CsvVault, ADryRunSaysTheSameAndWritesNothing) {
    add(GitHub);
    const auto before = filesUnder(home.path());
    // The dry run has to come first. After a real import the titles would already be in the vault,
    // and the same rows would be renamed differently.
    const CsvImportResult dry = vault().importCsv(Fixtures + "/generic.csv", CsvFormat::Auto, true);
    EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});

    const CsvImportResult real =
        vault().importCsv(Fixtures + "/generic.csv", CsvFormat::Auto, false);
    EXPECT_EQ(dry.imported, real.imported);
    // The sizes are asserted before the loop because it indexes both lists.
    ASSERT_EQ(dry.renamed.size(), real.renamed.size());
    for (std::size_t i = 0; i < dry.renamed.size(); ++i) {
        EXPECT_EQ(dry.renamed[i].to, real.renamed[i].to);
    }
    EXPECT_EQ(rowsOf(dry.skipped), rowsOf(real.skipped));
}

TEST_F(CsvVault, ManyRowsOfOneTitleEachGetTheirOwnSuffix) {
    std::string text = "title,username,password,notes\n";
    // The title is exactly thirty characters, the longest that is kept, so a suffix fits only if
    // the title gives way. " (2)" takes four characters and leaves 26 of the title; " (12)" takes
    // five and leaves 25.
    for (int i = 0; i < 12; ++i) {
        text += "A title exactly thirty chars!!,u,pw,\n";
    }
    const std::string file = write("same.csv", text);
    vault().importCsv(file, CsvFormat::Auto, false);
    const std::vector<FieldList> all = entries();
    // Asserted because the lines below read entries up to index 11.
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[0][0], "A title exactly thirty chars!!");
    EXPECT_EQ(all[1][0], "A title exactly thirty cha (2)");
    EXPECT_EQ(all[11][0], "A title exactly thirty ch (12)");
}

TEST_F(CsvVault, AnExportImportsBackIntoAnEmptyVaultByteForByte) {
    // Each entry holds something a careless writer or reader would lose: quotes and commas, a
    // title made of spaces, padding around fields, and empty lines at the end of the notes. A
    // title of three spaces is not an empty one, so it must come back without being renamed.
    const std::vector<FieldList> stored = {
        {"Quotes \"and\", commas", "user, name", "p\"w,\" x", "line one\x1Fline two\x1F\x1F"},
        {"   ", "", "", ""},
        {"  padded  ", " spaced ", " pw ", " notes "},
        {"punctuation, all of it", "u", "~!@#$%^&*()_+`-={}|[]\\:;'<>?/", "x"},
    };
    for (const FieldList& entry : stored) {
        add(entry);
    }
    const std::string file = home.path() + "/export.csv";
    // The return value is the number of entries written; it is empty when the file exists and
    // replacing was not asked for.
    EXPECT_EQ(vault().exportCsv(file, false), std::optional<std::size_t>(stored.size()));
    // The export holds passwords in the clear, so the owner alone may read or write it. The
    // comparison is exact, and one extra bit fails it.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string exported = tollivar::testing::fileBytes(file);
    // Records end in CRLF while breaks inside the notes are written as a bare LF, so the first
    // CRLF ends the header.
    EXPECT_EQ(exported.substr(0, exported.find("\r\n")), GenericCsvHeader);
    // The two separators at the end of the notes become two line breaks before the closing quote;
    // trimming them would break the round trip.
    EXPECT_NE(exported.find("\"line one\nline two\n\n\""), std::string::npos);

    // From here on this home is the current one and its vault is empty. The fixture's home still
    // exists, so the exported file can be read from it.
    const tollivar::testing::TempHome other;
    ASSERT_TRUE(account::signUp(User, Password, Password));
    const CsvImportResult result = vault().importCsv(file, CsvFormat::Auto, false);
    EXPECT_EQ(result.format, CsvFormat::Generic);
    EXPECT_TRUE(result.renamed.empty());
    EXPECT_EQ(entries(), stored);
}

TEST_F(CsvVault, TitlesTheAddRuleRefusesComeBackRenamedAndReported) {
    // What an edit, a share or an earlier import may leave: an empty title, two alike, two
    // that differ only in case, and a record holding the field separator.
    const std::string separator(FieldSeparator);
    // The add helper stores these titles as given, without the rule that an import applies.
    add({"", "u", "pw", ""});
    add({"same", "u", "pw1", ""});
    add({"same", "u", "pw2", ""});
    add({"Case", "u", "pw3", ""});
    add({"CASE", "u", "pw4", ""});
    // Written directly, because the record needs five fields where an entry has four.
    Password_Read_Write::WriteEncrypt(
        tollivar::testing::data3(),
        "odd" + separator + "u" + separator + "p" + separator + "n" + separator + "extra", key);
    const std::string file = home.path() + "/export.csv";
    ASSERT_TRUE(vault().exportCsv(file, false));

    const tollivar::testing::TempHome other;
    ASSERT_TRUE(account::signUp(User, Password, Password));
    const CsvImportResult result = vault().importCsv(file, CsvFormat::Auto, false);
    // The header is row 1, so the empty title in row 2 becomes "Entry 2". The first of two
    // clashing titles keeps its name and the later one gets the suffix in its own spelling, as
    // "CASE (2)" shows. The record with the extra field is row 7, which is skipped and reported.
    EXPECT_EQ(entries(), (std::vector<FieldList>{{"Entry 2", "u", "pw", ""},
                                                 {"same", "u", "pw1", ""},
                                                 {"same (2)", "u", "pw2", ""},
                                                 {"Case", "u", "pw3", ""},
                                                 {"CASE (2)", "u", "pw4", ""}}));
    std::vector<std::pair<std::string, std::string>> renamed;
    for (const CsvTitleChange& change : result.renamed) {
        renamed.emplace_back(change.from, change.to);
    }
    EXPECT_EQ(renamed, (std::vector<std::pair<std::string, std::string>>{
                           {"", "Entry 2"}, {"same", "same (2)"}, {"CASE", "CASE (2)"}}));
    EXPECT_EQ(rowsOf(result.skipped), std::vector<std::size_t>{7});
}

TEST_F(CsvVault, AnExportNeverReplacesAFileUnlessAskedAndNeverWritesThroughALink) {
    add(GitHub);
    const std::string file = write("taken.csv", "mine");
    // A file in the way is not an error here: the empty result lets the caller ask before it
    // replaces anything.
    EXPECT_EQ(vault().exportCsv(file, false), std::nullopt);
    EXPECT_EQ(tollivar::testing::fileBytes(file), "mine");

    const std::string target = write("target.txt", "kept");
    const std::string link = home.path() + "/link.csv";
    std::filesystem::create_symlink(target, link);
    // The link counts as a file in the way, so it is refused like any other. When replacing is
    // asked for, the link itself gives way to a regular file and its target keeps its bytes.
    EXPECT_EQ(vault().exportCsv(link, false), std::nullopt);
    EXPECT_EQ(vault().exportCsv(link, true), std::optional<std::size_t>(1));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    EXPECT_EQ(tollivar::testing::fileBytes(target), "kept");

    // A folder cannot be replaced by a file, so this throws even with replacing allowed.
    std::filesystem::create_directory(home.path() + "/folder.csv");
    EXPECT_THROW(vault().exportCsv(home.path() + "/folder.csv", true), VaultError);
}

// The export is the one file of passwords in the clear: until it is whole and flushed it has
// no name, so that a kill at any moment of the writing, or a failed write, leaves nothing
// behind. Looked at from inside each step of the write, as a kill would find it.
TEST_F(CsvVault, AnExportHasNoNameUntilItIsWholeAndAFailedOneLeavesNothing) {
    add(GitHub);
    const std::string folder = home.path() + "/out";
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/passwords.csv";
    // Lists the folder anew at each call, so it can be used from inside the write as well as
    // before and after it.
    auto names = [&] { return tollivar::testing::fileNamesIn(folder, true); };

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replacing" : "new");
        std::filesystem::remove(file);
        if (replace) {
            write("out/passwords.csv", "an older export");
        }
        // Empty in the first pass and holding the older export in the second. The listings taken
        // during the write must equal it, so neither a working file nor an early replacement may
        // show.
        const std::vector<std::string> before = names();
        std::vector<std::vector<std::string>> seen;
        {
            // Returns false at each step, so no write fails; the fault hook serves here as a place
            // to look from while the export is being written.
            ScopedWriteFault look([&](const std::string& path, WriteStep step) {
                if (path == file && (step == WriteStep::Write || step == WriteStep::Commit)) {
                    seen.push_back(names());
                }
                return false;
            });
            ASSERT_TRUE(vault().exportCsv(file, replace));
        }
        // If the hook never ran, the loop below would have nothing to check and would pass.
        ASSERT_FALSE(seen.empty());
        for (const std::vector<std::string>& during : seen) {
            EXPECT_EQ(during, before);
        }
        EXPECT_EQ(names(), std::vector<std::string>{"passwords.csv"});

        // The finished export has to go first: with replacing off, a file in the way would give an
        // empty result and the failing commit would never be reached.
        std::filesystem::remove(file);
        ScopedWriteFault fail([&](const std::string& path, WriteStep step) {
            return path == file && step == WriteStep::Commit;
        });
        EXPECT_THROW(vault().exportCsv(file, false), VaultError);
        EXPECT_EQ(names(), std::vector<std::string>{});
    }
}
