/*
 * Plants journals and staged files in a vault inside a temporary folder, then takes an exclusive
 * VaultLock and looks at what became of the files. Taking the lock is what makes the program deal
 * with a leftover journal, so neither test calls a recovery function. One test compares the whole
 * tree before and after a journal that must be refused, the other checks that a proper one is
 * carried out. The fixture redirects the home folder for the process, and paths() depends on that
 * until TearDown resets it.
 */
#include "account/Account.h"
#include "cipher/Sealing.h"
#include "modules/Password_Read_Write.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/HomeFolder.h"
#include "support/FileSnapshot.h"
#include "support/TempFolder.h"
#include "vault/VaultLock.h"
#include "vault/VaultPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tollivar;
using tollivar::testing::Files;

namespace {

// Relative to the home folder and ending in a slash, so a file name can follow directly. It serves
// both for real paths and for the names inside a journal.
constexpr const char* Data = "AppData/Roaming/Tollivar/";

// A vault in root/home, so that what a journal names outside the home folder stays inside
// the test's own folder.
class Journal : public ::testing::Test {
protected:
    // The override must be set before signUp, because the sign-up creates the vault under the home
    // folder in force at that moment.
    void SetUp() override {
        home = root.path() + "/home";
        std::filesystem::create_directories(home);
        setHomeFolderOverride(home);
        ASSERT_TRUE(account::signUp("test user", "master password", "master password"));
    }
    void TearDown() override { setHomeFolderOverride(std::nullopt); }

    VaultPaths paths() const { return VaultPaths::current(); }

    // Decrypts the entries file with the key of the password used in SetUp, so a count also shows
    // that the file can still be read.
    std::size_t entryCount() const {
        return Password_Read_Write::ReadDecrypt(paths().entries(), DeriveKey("master password"))
            .size();
    }

    // The path is joined to home as it stands, so "../outside/a.txt" ends up in root/outside.
    // Missing parent folders are made first.
    void place(const std::string& relativePath, const std::string& bytes) {
        const std::string path = home + "/" + relativePath;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFileAtomically(path, bytes);
    }

    // Each move is "from, tab, to, newline" with paths relative to the home folder. The caller
    // supplies the final newline, since "end" is appended directly. Header and end line are the
    // same for every case, so the cases differ only in their moves.
    void writeJournal(const std::string& moves) {
        place(std::string(Data) + "tollivar.journal", "Tollivar file set 1\n" + moves + "end\n");
    }

    tollivar::testing::TempFolder root;
    std::string home;
};

} // namespace

// A journal names what a killed change was about to rename. One that names anything but a
// staged file of the program's own over a vault or backup file was not written by it: none
// of it is carried out, and it is set aside so that the vault opens again.
TEST_F(Journal, OneThatNamesAnyOtherFileIsSetAsideAndNothingIsRenamed) {
    // The last row starts with a move that would be accepted on its own. If moves were carried out
    // while being read, that first one would already be done when the second is refused.
    const struct {
        const char* what;
        std::string moves;
    } cases[] = {
        {"files outside the home folder", "../outside/a.txt\t../outside/b.txt\n"},
        {"a file of the home folder over another", "staged.txt\timportant.txt\n"},
        {"a vault file out of the vault", std::string(Data) + "Data3.dat\tDesktop/Data3.dat\n"},
        {"a staged file over another vault file",
         std::string(Data) + ".Data3.dat.tollivar-new\t" + Data + "Data1.dat\n"},
        {"an unknown file in the data folder",
         std::string(Data) + ".notes.txt.tollivar-new\t" + Data + "notes.txt\n"},
        {"a good move, then a bad one", std::string(Data) + ".Data3.dat.tollivar-new\t" + Data +
                                            "Data3.dat\n" + "staged.txt\timportant.txt\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before left its set-aside journal here. Without the removal it could be taken
        // for the one of this row.
        std::filesystem::remove(home + "/" + Data + "tollivar.journal.void");
        place("../outside/a.txt", "a");
        place("../outside/b.txt", "b");
        place("staged.txt", "staged");
        place("important.txt", "important");
        place(std::string(Data) + ".Data3.dat.tollivar-new", "staged entries");
        place(std::string(Data) + ".notes.txt.tollivar-new", "staged notes");
        writeJournal(c.moves);
        // Taken after the journal is written, so that its bytes are in the snapshot for the
        // comparison with the .void file.
        const Files before = tollivar::testing::filesUnder(root.path());

        try {
            const VaultLock lock(paths(), LockMode::Exclusive);
            ADD_FAILURE() << "the journal was taken";
        } catch (const VaultError& e) {
            EXPECT_NE(std::string(e.what()).find("set it aside"), std::string::npos) << e.what();
        }

        Files after = tollivar::testing::filesUnder(root.path());
        const std::string journal = home + "/" + Data + "tollivar.journal";
        ASSERT_EQ(after.count(journal), 0u);
        // If the .void file is missing, the lookup yields an empty value, which cannot equal the
        // journal's bytes, so the check fails as it should.
        EXPECT_EQ(after[journal + ".void"], before.at(journal));
        after.erase(journal + ".void");
        // With the journal taken out of one snapshot and its .void copy out of the other, the two
        // must be the same. Any rename would show as a difference.
        Files expected = before;
        expected.erase(journal);
        EXPECT_EQ(tollivar::testing::changed(expected, after), std::vector<std::string>{})
            << "a file was renamed";

        // Set aside, it stands in the way of nothing.
        EXPECT_NO_THROW(VaultLock(paths(), LockMode::Exclusive));
        EXPECT_EQ(entryCount(), 0u);
    }
}

// Rebuilds the state of a change killed just before its rename: new content under the staged name,
// old content under the real name, and a journal naming the move.
TEST_F(Journal, OneOfTheProgramsOwnIsFinished) {
    Password_Read_Write::WriteEncrypt(paths().entries(), "Mail", DeriveKey("master password"));
    const std::string data3 = paths().entries();
    const std::string entries3 = readWholeFile(data3);
    // Uses a truly encrypted file as the staged one, so that entryCount can decrypt it once it is
    // back in place.
    std::filesystem::rename(data3, home + "/" + Data + ".Data3.dat.tollivar-new");
    // The target exists and is empty, so finishing the move has to replace a file, not merely fill
    // a free name.
    place(std::string(Data) + "Data3.dat", "");
    writeJournal(std::string(Data) + ".Data3.dat.tollivar-new\t" + Data + "Data3.dat\n");

    // The lock is a temporary and is released at the end of the statement, before the files are
    // read below.
    EXPECT_NO_THROW(VaultLock(paths(), LockMode::Exclusive));
    EXPECT_EQ(readWholeFile(data3), entries3);
    EXPECT_FALSE(std::filesystem::exists(home + "/" + Data + "tollivar.journal"));
    EXPECT_EQ(entryCount(), 1u);
}
