// What must never happen to a vault, whatever a user does: each table row is one trial, and
// every refusal leaves the files byte for byte as they were.
#include "modules/Password_Read_Write.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include "cipher/Alphabet.h"
#include "cipher/Sealing.h"
#include "formats/ShareFile.h"
#include "modules/FileHandling.h"
#include "platform/Errors.h"
#include "support/CurrentVaultRecords.h"
#include "support/FileSnapshot.h"
#include "support/ShareTexts.h"
#include "support/TempVault.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace tollivar;
using tollivar::testing::changed;
using tollivar::testing::fileBytes;
using tollivar::testing::filesUnder;
using tollivar::testing::sealedLines;
using tollivar::testing::writeLines;

namespace {

namespace fs = std::filesystem;

// Turns a refusal into its text. The marker for no error is text too, so a trial that wrongly
// succeeds fails the caller's search for words and shows up in the output. Exceptions other than
// Error pass through.
std::string message(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "<no error>";
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// Each test starts from the fixture's signed-up vault and changes its files by hand or through the
// program. Snapshots of the home folder before and after an operation tell whether a refusal wrote
// anything.
class Guards : public tollivar::testing::VaultTest {
protected:
    // Signs in afresh at each call, so it works on the files as they are now. It needs files that
    // still sign in; called inside a trial, an error thrown by the sign-in counts as the trial's
    // refusal.
    Vault vault() { return *Vault::signIn(User, Password).vault; }
    VaultPaths paths() { return VaultPaths::current(); }

    // The three vault files of a sign-up in a home folder of its own.
    std::vector<std::string> anotherSignUp(const std::string& user, const std::string& password) {
        std::vector<std::string> files;
        {
            // While other lives, VaultPaths::current() names the files in its folder, so the bytes
            // are read before the block ends.
            tollivar::testing::TempHome other;
            EXPECT_TRUE(account::signUp(user, password, password));
            for (const std::string& file : VaultPaths::current().vaultFiles()) {
                files.push_back(fileBytes(file));
            }
        }
        // Makes the fixture's home current again; the callers go on to use paths() for its backup
        // folder.
        home.use();
        return files;
    }

    // Replaces the first files of the backup set by position and leaves its check file alone, so a
    // set with a check file no longer matches it.
    void putInBackup(const std::vector<std::string>& files) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            writeFileAtomically(paths().backupFiles()[i], files[i]);
        }
    }

    // Runs a trial that must be refused with a sentence holding said, changing no file.
    void expectRefusedUnchanged(const std::function<void()>& trial, const std::string& said) {
        // Callers do their damage before this snapshot, so only what the trial itself writes
        // counts as a change.
        const auto before = filesUnder(home.path());
        const std::string sentence = message(trial);
        EXPECT_TRUE(contains(sentence, said)) << sentence << "\nwanted: " << said;
        EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
    }
};

// With check files, the check names the file at fault first; without (a backup made before
// them), whether the files open does.
TEST_F(Guards, OnlyABackupThatOpensIsRestoredAndOnlyAVaultThatOpensIsBackedUp) {
    for (int i = 0; i < 5; ++i) {
        add({"kept " + std::to_string(i), "user", "pw", "notes"});
    }
    vault().backup();
    // Puts the vault one entry ahead of its backup, so a restore that wrongly went through would
    // change the entries file.
    add({"added since", "", "pw", ""});
    const std::string backup3 = paths().backupFiles()[2];
    const std::string backup2 = paths().backupFiles()[2 - 1];
    const std::string vaultBackup1 = fileBytes(paths().backupFiles()[0]);
    const struct {
        const char* trial;
        std::function<void()> damage;
        bool restoring;
        // The words wanted from a restore without check files, where the backup is judged by
        // opening it.
        std::string said;
        std::string file; // the file the check names
    } cases[] = {
        {"backup's entries file cut to 1,000 bytes",
         [&] { writeFileAtomically(backup3, fileBytes(backup3).substr(0, 1000)); }, true,
         "Data3_backup.dat cannot be used", "Data3_backup.dat"},
        {"backup's key list replaced by garbage",
         [&] { writeFileAtomically(backup2, std::string(32749, 'x')); }, true,
         "Data2_backup.dat cannot be used", "Data2_backup.dat"},
        {"backup's entries file missing", [&] { std::filesystem::remove(backup3); }, true,
         "Data3_backup.dat", "Data3_backup.dat"},
        // Without a check file, the backup's own bytes tell another master password's.
        {"backup of another account",
         [&] { putInBackup(anotherSignUp("someone else", "other password")); }, true,
         "was made under another master password", "Data1_backup.dat"},
        {"backup of another user name under the same master password",
         [&] { putInBackup(anotherSignUp("someone else", Password)); }, true,
         "It is not the account of \"test user\"", "Data1_backup.dat"},
        // What one flipped bit in the password part can make: the name right, the rest not.
        {"backup whose credentials record holds another password",
         [&] {
             // The record is sealed under the vault's own key and bears the right user name, so it
             // opens; only comparing the password part finds it out. The letters d and e differ in
             // their lowest bit alone, 0x64 and 0x65.
             rewriteRecords(paths().backupFiles()[0],
                            {std::string(User) + std::string(FieldSeparator) + "master passwore"},
                            key);
         },
         true, "Its credentials record is not the one you signed in with", "Data1_backup.dat"},
        {"vault's entries file replaced by random bytes",
         [&] {
             std::string noise(200 * 1024, '\0');
             for (std::size_t i = 0; i < noise.size(); ++i) {
                 // The noise is the same in each run, so a failure can be repeated. Byte 1, for
                 // example, is 2654435761 shifted right by 13, or 324027, whose low eight bits are
                 // 187.
                 noise[i] = static_cast<char>((i * 2654435761u) >> 13);
             }
             writeFileAtomically(paths().entries(), noise);
         },
         false, "Data3.dat cannot be used", "Data3.dat"},
    };
    const auto start = filesUnder(home.path());
    for (const bool checked : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.trial) + (checked ? ", checked" : ", unchecked"));
            // Puts back what the last trial cut, replaced or removed, check files included, so
            // trials do not build on one another.
            for (const auto& [path, bytes] : start) {
                writeFileAtomically(path, bytes);
            }
            if (!checked) {
                std::filesystem::remove(paths().checkFile());
                std::filesystem::remove(paths().backupCheckFile());
            }
            // The damage comes after the check files are written back or removed, so a check file
            // that is there still describes the good files.
            c.damage();
            // Without its check file a vault is backed up only once its files are accepted.
            const std::string said = checked ? c.file : c.restoring ? c.said : "tollivar.check";
            if (c.restoring) {
                expectRefusedUnchanged([&] { vault().restore(); }, said);
            } else {
                expectRefusedUnchanged([&] { vault().backup(); }, said);
            }
        }
    }
    // The last trial damages only the vault, and its refused backup must leave the older copy in
    // place.
    EXPECT_EQ(fileBytes(paths().backupFiles()[0]), vaultBackup1);
}

TEST_F(Guards, TheFieldSeparatorAndTheUnitSeparatorNeverEnterATypedField) {
    add({"stored", "user", "pw", "notes"});
    const std::string separator(FieldSeparator);
    const char* names[] = {"title", "user name", "password", "notes"};
    for (std::size_t field = 0; field < 4; ++field) {
        for (const auto& [piece, reason] :
             {std::pair{separator, rules::Reason::HoldsFieldSeparator},
              std::pair{std::string("\x1F"), rules::Reason::NotStorable}}) {
            SCOPED_TRACE(std::string(names[field]) + (piece.size() == 1 ? " with U+001F" : ""));
            FieldList entry{"a title", "user", "pw", "notes"};
            entry[field] += piece;
            if (field == 0 && piece == separator) {
                entry[0] = "x" + separator; // the title's room for it: thirty characters
            }
            const auto before = filesUnder(home.path());
            // The same field gets two forms of refusal: add returns a verdict whose message names
            // the field, while edit throws.
            const AddResult added = vault().add(entry);
            EXPECT_EQ(added.verdict.reason, reason);
            EXPECT_TRUE(contains(rules::message(added.verdict), names[field]));
            EXPECT_THROW(vault().edit({"stored", "user", "pw", "notes"}, entry), VaultError);
            EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
        }
    }
    expectRefusedUnchanged([&] { vault().shareAll({"friend" + separator}, "common password"); },
                           "recipient name");
}

TEST_F(Guards, WhatTheProgramStoredStillReadsAndAnUnchangedFieldMayKeepIt) {
    // An entry of five fields, as a record holding the separator reads back, and one whose
    // notes hold U+001F, as a share from elsewhere may bring them.
    const std::string separator(FieldSeparator);
    // Appends the joined text directly, past the checks that vault().add makes on typed fields.
    // Splitting it at the separators gives five fields.
    Password_Read_Write::WriteEncrypt(
        tollivar::testing::data3(),
        "odd" + separator + "u" + separator + "p" + separator + "n" + separator + "extra", key);
    add({"lines", "u", "p", "one\x1Ftwo"});
    EXPECT_EQ(vault().find("odd"), (FieldList{"odd", "u", "p", "n", "extra"}));
    // Only the user name changes. The notes equal the stored ones and so are not judged again,
    // although U+001F typed anew is refused.
    EXPECT_EQ(
        vault().edit({"lines", "u", "p", "one\x1Ftwo"}, {"lines", "new user", "p", "one\x1Ftwo"}),
        Password_Read_Write::EditOutcome::Edited);
    EXPECT_EQ(vault().find("lines"), (FieldList{"lines", "new user", "p", "one\x1Ftwo"}));
}

TEST_F(Guards, FilesAndFoldersTheProgramMakesAreTheOwnersAlone) {
    // With mask 0 the system takes no permission away, so the program must ask for narrow ones
    // itself; the other masks show that the result does not depend on the user's setting. The
    // trace prints them in decimal: 0022 as 18, 0077 as 63.
    for (const mode_t mask : {mode_t{0000}, mode_t{0022}, mode_t{0077}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        tollivar::testing::TempHome fresh;
        // The mask belongs to the whole process, so the old one is kept here and put back once the
        // files are made.
        const mode_t previous = ::umask(mask);
        ASSERT_TRUE(account::signUp(User, Password, Password));
        Vault v = *Vault::signIn(User, Password).vault;
        ASSERT_TRUE(v.add({"an entry", "", "pw", ""}).added());
        v.backup();
        v.shareAll({"friend user"}, "common password");
        ::umask(previous);
        const VaultPaths p = VaultPaths::current();
        for (const std::string& folder :
             {fresh.path() + "/AppData", fresh.path() + "/AppData/Roaming", p.dataFolder(),
              fresh.path() + "/Desktop", p.exchangeFolder(), p.exportFolder(), p.importFolder(),
              p.backupFolder()}) {
            EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
        }
        for (const auto& [path, bytes] : filesUnder(fresh.path())) {
            EXPECT_EQ(fs::status(path).permissions(),
                      fs::perms::owner_read | fs::perms::owner_write)
                << path;
        }
        // The vault's and the backup's three files and check file, and the share file.
        EXPECT_EQ(filesUnder(fresh.path()).size(), 4u + 4u + 1u);
    }
    home.use();
}

TEST_F(Guards, LinksAreReplacedNotWrittenThroughAndLinkedExchangeFoldersAreFollowedOnlyToAFolder) {
    add({"an entry", "", "pw", ""});
    const std::string elsewhere = home.path() + "/elsewhere";
    std::filesystem::create_directories(elsewhere);
    writeFileAtomically(elsewhere + "/victim", "not to be touched");

    // A link at the file itself: the write puts a file in its place.
    for (const auto& [link, write] :
         {std::pair<std::string, std::function<void()>>{
              paths().exportFile(), [&] { vault().shareAll({"friend user"}, "common password"); }},
          std::pair<std::string, std::function<void()>>{paths().backupFiles()[0],
                                                        [&] { vault().backup(); }}}) {
        SCOPED_TRACE(link);
        // Creating a link fails where a file already stands, so this must be the first share and
        // the first backup of the test.
        fs::create_symlink(elsewhere + "/victim", link);
        write();
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_regular_file(link));
        EXPECT_EQ(fileBytes(elsewhere + "/victim"), "not to be touched");
    }

    // An exchange folder linked to a folder of the user's, as one on an external drive: used
    // where it points. Linked to anything else: refused, and nothing written where it points.
    const struct {
        std::string folder;
        const char* said;
        std::function<void()> action;
        std::string made; // in the folder pointed at
    } folders[] = {
        {paths().exportFolder(), "Export folder",
         [&] { vault().shareAll({"friend user"}, "common password"); }, "ShareFile.dat"},
        {paths().backupFolder(), "Backup folder", [&] { vault().backup(); }, "Data3_backup.dat"},
        {paths().backupFolder(), "Backup folder", [&] { vault().restore(); }, ""},
        {paths().importFolder(), "Import folder",
         [&] { vault().importShare("common password", User); }, ""},
    };
    const std::string linked = home.path() + "/drive";
    fs::create_directories(linked);
    writeFileAtomically(home.path() + "/a file", "not a folder");
    // The rows share one drive folder, so their order matters: the backup row must come before the
    // restore row, which needs its files.
    for (const auto& f : folders) {
        SCOPED_TRACE(f.folder);
        const std::string aside = f.folder + ".aside";
        // The real folder is moved aside with its contents, since a link cannot be made where it
        // stands.
        fs::rename(f.folder, aside);

        fs::create_directory_symlink(linked, f.folder);
        // The restore and the import read what the backup and the share wrote there.
        EXPECT_NO_THROW(f.action());
        if (!f.made.empty()) {
            EXPECT_TRUE(fs::is_regular_file(linked + "/" + f.made));
        }
        // Unlike a link in a file's place, the link to a folder must outlast the write. Removing
        // it below takes away the link, not the folder it points at.
        EXPECT_TRUE(fs::is_symlink(f.folder));
        fs::remove(f.folder);

        fs::create_symlink(home.path() + "/a file", f.folder);
        const auto before = filesUnder(home.path());
        expectRefusedUnchanged(f.action, f.said);
        EXPECT_EQ(changed(before, filesUnder(home.path())), std::vector<std::string>{});
        fs::remove(f.folder);
        fs::rename(aside, f.folder);
    }
}

TEST_F(Guards, AFifoOrAFolderInAFilesPlaceIsRefusedAtOnce) {
    add({"an entry", "", "pw", ""});
    // Signed in before files are replaced, so the rows using v fail at the file under trial and
    // not at the sign-in.
    Vault v = vault();
    v.backup();
    const struct {
        std::string path;
        bool folder;
        std::function<void()> read;
    } cases[] = {
        {paths().entries(), false, [&] { v.records(); }},
        {paths().importFile(), false, [&] { v.importShare("common password", User); }},
        {paths().credentials(), false, [&] { Vault::signIn(User, Password); }},
        {paths().credentials(), true, [&] { Vault::signIn(User, Password); }},
        {paths().backupFiles()[1], false, [&] { v.restore(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string aside = c.path + ".aside";
        std::error_code ignored;
        // The error is ignored because the import file does not exist yet: nothing is moved aside
        // then, and nothing comes back below.
        fs::rename(c.path, aside, ignored);
        if (c.folder) {
            fs::create_directory(c.path);
        } else {
            // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody
            // does here, so a read without a check beforehand would hang the test instead of
            // failing it.
            ASSERT_EQ(::mkfifo(c.path.c_str(), 0600), 0);
        }
        expectRefusedUnchanged(c.read, c.folder ? "is a folder" : "is a FIFO");
        fs::remove(c.path);
        fs::rename(aside, c.path, ignored);
    }
}

TEST_F(Guards, ASignInRefusedBecauseOfTheFilesSaysWhichFile) {
    add({"an entry", "", "pw", ""});
    const std::string keyList = fileBytes(paths().keyList());
    const struct {
        const char* trial;
        std::function<void()> damage;
        const char* password;
        std::string said; // empty: a plain refusal, the credentials are wrong
    } cases[] = {
        {"key list missing", [&] { std::filesystem::remove(paths().keyList()); }, Password,
         "The key list Data2.dat"},
        {"key list empty", [&] { writeFileAtomically(paths().keyList(), ""); }, Password,
         "The key list Data2.dat"},
        {"key list garbage", [&] { writeFileAtomically(paths().keyList(), std::string(500, 'k')); },
         Password, "The key list Data2.dat"},
        {"key list missing, password wrong", [&] { std::filesystem::remove(paths().keyList()); },
         "wrong password", ""},
        {"password wrong", [] {}, "wrong password", ""},
        {"credentials file unreadable as a file",
         [&] {
             std::filesystem::remove(paths().credentials());
             fs::create_directory(paths().credentials());
         },
         Password, "Data1.dat\" is a folder"},
    };
    const auto start = filesUnder(home.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        std::error_code ignored;
        fs::remove(paths().credentials(), ignored);
        for (const auto& [path, bytes] : start) {
            writeFileAtomically(path, bytes);
        }
        c.damage();
        // A wrong password is an ordinary result and not an exception, even when the key list is
        // missing as well; a right one with a bad file throws and names the file.
        if (c.said.empty()) {
            EXPECT_EQ(Vault::signIn(User, c.password).result, SignInResult::Refused);
        } else {
            expectRefusedUnchanged([&] { Vault::signIn(User, c.password); }, c.said);
        }
    }
    // The last row left a folder where the credentials file belongs; it has to go before the file
    // can be written back.
    fs::remove(paths().credentials());
    for (const auto& [path, bytes] : start) {
        writeFileAtomically(path, bytes);
    }

    // After the credentials matched, an entries file that does not open is damaged: it is
    // named, and the password is not blamed.
    Vault v = vault();
    // Done after the sign-in, so the records call meets the bad bytes with the credentials already
    // accepted.
    writeFileAtomically(paths().entries(), std::string(3000, '\xEE'));
    const std::string said = message([&] { v.records(); });
    EXPECT_TRUE(contains(said, "Data3.dat is damaged")) << said;
    EXPECT_FALSE(contains(said, "password is wrong")) << said;
}

// The title check opens only the first symbols of each record, so an add or an import must
// still refuse an entries file whose later records no longer read.
TEST_F(Guards, NothingIsAppendedToAnEntriesFileThatNoLongerReads) {
    // Notes of 200 characters make each record line longer than 100 characters, which the damage
    // at position 100 and the cut to 100 need.
    for (int i = 0; i < 10; ++i) {
        add({"entry " + std::to_string(i), "user", "pw", std::string(200, 'n')});
    }
    const std::vector<std::string> whole = sealedLines(paths().entries(), key);
    const struct {
        const char* trial;
        std::function<void(std::string& line)> damage;
    } cases[] = {
        {"a character no record holds", [](std::string& line) { line[100] = '\x01'; }},
        {"a line cut short", [](std::string& line) { line.resize(100); }},
        {"a key letter past X", [](std::string& line) { line.back() = 'Y'; }},
    };
    // The share is whole, addressed to User and sealed under the password the import gives, so the
    // damaged entries file is the only ground for refusing it.
    const std::string share = share::buildShareText({joinFields({"shared", "", "pw", ""})}, {User});
    writeFileAtomically(paths().importFile(), SealText(DeriveKey("common password"), share));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        // Starts from the whole lines each time. Only the sixth of ten is damaged, so the five
        // before it still read and a check of the first record alone would miss it.
        std::vector<std::string> lines = whole;
        c.damage(lines[5]);
        writeLines(paths().entries(), lines, key);
        expectRefusedUnchanged(
            [&] {
                vault().add({"new entry", "", "pw", ""});
            },
            "Data3.dat is damaged");
        expectRefusedUnchanged([&] { vault().importShare("common password", User); },
                               "Data3.dat is damaged");
    }
}
