/*
 * Checks that the command-line program and the engine linked into this test read and write the
 * same files. One side writes a vault or share file and the other reads it: the program runs as a
 * child process with its own HOME, while an EngineAt points the in-process engine at the same
 * folder. The sharing tests also carry an exported share file between separate homes, each with
 * its own account, and check who may import it and which titles come in.
 */
#include "CliRunner.h"

#include "account/Account.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "formats/ShareFile.h"
#include "modules/FileHandling.h"
#include "modules/PassGen.h"
#include "modules/Password_Read_Write.h"
#include "platform/FileIO.h"
#include "platform/HomeFolder.h"
#include "support/NonAsciiPassword.h"
#include "vault/Vault.h"

#include <QFile>

using namespace tollivar;
using namespace Password_Read_Write;
using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::EngineAt;

namespace {

constexpr const char* U = CliHome::User;
constexpr const char* P = CliHome::Password;

// Reads the stored records directly, past the command line, and splits each into its fields in
// stored order. It needs a live EngineAt, or the path would not lead to the test's home.
std::vector<FieldList> engineEntries(const Key& key) {
    std::vector<FieldList> all;
    for (const std::string& record : ReadDecrypt(FileHandling::HomeDir("Data3.dat"), key)) {
        all.push_back(splitFields(record));
    }
    return all;
}

} // namespace

TEST(CliAndEngine, AVaultTheCliWroteOpensAsTheInterfaceOpensIt) {
    CliHome home;
    ASSERT_EQ(home.signedIn({"add", "github", "-u", "octo", "-n", "work"}, {"pw one"}).status, 0);
    ASSERT_EQ(home.signedIn({"add", "Mail"}, {"pw two"}).status, 0);
    // The title is found whatever its case, and only the notes change: the entry keeps its
    // spelling "github", its user name and its password, as the comparison below shows.
    ASSERT_EQ(home.signedIn({"edit", "GITHUB", "-n", "changed"}).status, 0);

    const EngineAt engine(home);
    const SignInAttempt signedIn = Vault::signIn(U, P);
    ASSERT_EQ(signedIn.result, SignInResult::SignedIn);
    const std::optional<Key> key = signedIn.vault->key();
    // The fields are title, user name, password and notes. Those not given to add are stored as
    // empty strings, so a record still has four.
    EXPECT_EQ(engineEntries(*key), (std::vector<FieldList>{{"github", "octo", "pw one", "changed"},
                                                           {"Mail", "", "pw two", ""}}));
    EXPECT_EQ(SearchFile("mail", *key), (FieldList{"Mail", "", "pw two", ""}));
    EXPECT_TRUE(PassGen::DescriptionCheck("MAIL", *key));
}

TEST(CliAndEngine, AVaultTheEngineWroteReadsThroughTheCli) {
    // No sign-up through the command line here: the engine creates the account, so the files are
    // its work from the start.
    CliHome home(false);
    const EngineAt engine(home);
    ASSERT_TRUE(account::signUp(U, P, P));
    // The vault key comes straight from the sign-in password, so a key derived here opens what the
    // command line later writes.
    const Key key = DeriveKey(P);
    // Titles equal but for case, as an import can leave them.
    for (const FieldList& entry : std::vector<FieldList>{{"Mail", "me", "pw1", "first"},
                                                         {"mail", "you", "pw2", "second"},
                                                         {"bank", "", "pw3", ""}}) {
        WriteEncrypt(FileHandling::HomeDir("Data3.dat"), joinFields(entry), key);
    }

    EXPECT_EQ(home.signedIn({"ls"}).out, "Mail\nmail\nbank\n");
    // When titles differ only in case, the first stored one is taken, even though "mail" matches
    // the second exactly. The rm below follows the same rule and removes "Mail", leaving "mail".
    EXPECT_EQ(home.signedIn({"show", "mail", "-s"}).out,
              "Title:     Mail\nUser name: me\nPassword:  pw1\nNotes:     first\n");
    // Found through its notes, "second", so search looks beyond titles and ignores case.
    EXPECT_EQ(home.signedIn({"search", "SECOND"}).out, "mail\n");
    ASSERT_EQ(home.signedIn({"rm", "MAIL"}).status, 0);
    ASSERT_EQ(home.signedIn({"edit", "bank", "-u", "teller"}).status, 0);
    EXPECT_EQ(engineEntries(key), (std::vector<FieldList>{{"mail", "you", "pw2", "second"},
                                                          {"bank", "teller", "pw3", ""}}));
}

TEST(CliSharing, AShareExportedFromOneHomeImportsIntoAnother) {
    CliHome alice;
    for (const char* title : {"alpha", " beta", "gamma"}) {
        // No space follows "of", so " beta" gets the password "pw of beta" and "alpha" gets "pw
        // ofalpha".
        ASSERT_EQ(alice.signedIn({"add", title}, {std::string("pw of") + title}).status, 0);
    }
    const char* common = "common password 1";
    // A title no entry has exactly is named, and nothing is written.
    const struct {
        const char* titles;
        const char* said;
    } refused[] = {
        {"nothing", "no entry is titled nothing."},
        {"ALPHA", "no entry is titled ALPHA; did you mean alpha?"},
        {"alpha, beta,Gamma,nothing",
         "no entry is titled Gamma; did you mean gamma? No entry is titled nothing."},
    };
    // Unlike show and edit, export wants titles exactly as stored. A title that differs only in
    // case earns a suggestion, and one bad title stops the whole export: in the last case "alpha"
    // and " beta" exist, yet nothing is written, and both unknown titles are named in one message.
    for (const auto& r : refused) {
        const CliRun run =
            alice.signedIn({"export", "--to", "bob user", "--titles", r.titles}, {common});
        EXPECT_EQ(run.status, 2) << r.titles;
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "") << r.titles;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(alice.exchange("Export/ShareFile.dat"))))
            << r.titles;
    }
    // Cut as the dialog cuts: " beta" keeps its space.
    const CliRun exported = alice.signedIn(
        {"export", "--to", "bob user,carol user", "--titles", "alpha, beta"}, {common});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "Wrote the share file \"" + alice.exchange("Export/ShareFile.dat") +
                                "\".\n2 entries shared with 2 recipients\n");

    CliHome bob(true, "bob user");
    // Differs from the shared "alpha" only in case. Import compares titles exactly, so both stay
    // side by side in the listing further down.
    ASSERT_EQ(bob.signedIn({"add", "ALPHA"}, {"bob's own"}).status, 0);
    auto deliver = [&](const CliHome& to) {
        // QFile::copy does not overwrite, so a share file delivered earlier has to go first.
        QFile::remove(QString::fromStdString(to.exchange("Import/ShareFile.dat")));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(alice.exchange("Export/ShareFile.dat")),
                                QString::fromStdString(to.exchange("Import/ShareFile.dat"))));
    };
    deliver(bob);

    // A wrong common password ends with status 2 and leaves the vault as it was.
    const CliRun wrongCommon = bob.signedIn({"import"}, {"common password 2"});
    EXPECT_EQ(wrongCommon.status, 2);
    EXPECT_EQ(bob.signedIn({"ls"}).out, "ALPHA\n");

    const CliRun imported = bob.signedIn({"import"}, {common});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Imported 2 entries.\n");
    EXPECT_EQ(bob.signedIn({"ls"}).out, "ALPHA\nalpha\n beta\n");
    EXPECT_EQ(bob.signedIn({"show", " BETA", "-s"}).out,
              "Title:      beta\nUser name: \nPassword:  pw of beta\nNotes:     \n");
    // Importing the same file twice adds nothing: both titles now exist exactly as shared.
    EXPECT_EQ(bob.signedIn({"import"}, {common}).out,
              "Imported no entries; 2 left out: \"alpha\", \" beta\" (a title the vault has "
              "already).\n");

    CliHome dave(true, "dave user");
    deliver(dave);
    // The common password is right here, so the file opens, but its recipients do not include this
    // user. That gives status 1, not the 2 of a wrong password.
    const CliRun notListed = dave.signedIn({"import"}, {common});
    EXPECT_EQ(notListed.status, 1);
    EXPECT_NE(notListed.err.find("not addressed to \"dave user\""), std::string::npos);
    EXPECT_EQ(dave.signedIn({"ls"}).out, "");

    // Replaces the share file of the earlier export, now with all three entries for one recipient.
    // Bob already has two of them, so only "gamma" comes in, at the end of his list.
    const CliRun all = alice.signedIn({"export", "--to", "bob user", "--all"}, {common});
    ASSERT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("\n3 entries shared with 1 recipient\n"), std::string::npos) << all.out;
    deliver(bob);
    EXPECT_EQ(bob.signedIn({"import"}, {common}).out,
              "Imported 1 entry; 2 left out: \"alpha\", \" beta\" (a title the vault has "
              "already).\n");
    EXPECT_EQ(bob.signedIn({"ls"}).out, "ALPHA\nalpha\n beta\ngamma\n");
}

// Read from standard input as UTF-8, a common password beyond ASCII seals and opens with the
// key of its UTF-8 bytes, computed outside the program.
TEST(CliSharing, ACommonPasswordBeyondAsciiIsTakenAsItsUtf8Bytes) {
    using tollivar::testing::NonAsciiCommonPassword;
    CliHome alice;
    ASSERT_EQ(alice.signedIn({"add", "alpha"}, {"pw of alpha"}).status, 0);
    const CliRun exported =
        alice.signedIn({"export", "--to", "bob user", "--all"}, {NonAsciiCommonPassword});
    ASSERT_EQ(exported.status, 0) << exported.err;
    std::string text;
    // Opening throws if the key does not fit, so this proves that the program sealed with the key
    // of the UTF-8 bytes. Import alone could not show it, since both runs might convert the
    // password in the same other way.
    ASSERT_NO_THROW(text = UnsealText(tollivar::testing::nonAsciiCommonKey(),
                                      readWholeFile(alice.exchange("Export/ShareFile.dat"))));
    const share::ShareText opened(text);
    EXPECT_EQ(opened.recipients(), std::vector<std::string>{"bob user"});

    CliHome bob(true, "bob user");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(alice.exchange("Export/ShareFile.dat")),
                            QString::fromStdString(bob.exchange("Import/ShareFile.dat"))));
    const CliRun imported = bob.signedIn({"import"}, {NonAsciiCommonPassword});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Imported 1 entry.\n");
}
