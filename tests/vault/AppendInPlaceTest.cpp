#include "vault/Vault.h"

#include "formats/CheckFile.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "support/AppendJournal.h"
#include "support/TempVault.h"
#include "vault/FileChecks.h"
#include "vault/FileSet.h"
#include "vault/VaultPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tollivar;
using tollivar::testing::fileBytes;

namespace {

class AppendInPlace : public tollivar::testing::VaultTest {
protected:
    void SetUp() override {
        VaultTest::SetUp();
        for (int i = 0; i < 5; ++i) {
            add({"entry " + std::to_string(i), "user", "pw", "notes"});
        }
    }

    VaultPaths paths() const { return VaultPaths::current(); }
    Vault vault() const { return Vault::forKey(key); }

    // The entries file and the check file as one append left them, and the file before it.
    struct Append {
        std::string before;
        std::string after;
    };
    Append appendOne() {
        Append made{fileBytes(paths().entries()), {}};
        add({"added", "someone", "a password", "a note"});
        made.after = fileBytes(paths().entries());
        return made;
    }

    std::vector<std::string> titles() { return vault().titles(); }
};

const std::vector<std::string> FiveTitles = {"entry 0", "entry 1", "entry 2", "entry 3", "entry 4"};

// A kill while the new bytes were written leaves the entries file longer than it was by part
// of them; whatever opens the vault next cuts it back, the check file (written first, with
// the file as it was and as it was to be) or the journal an earlier build wrote telling how
// far.
TEST_F(AppendInPlace, AnAppendCutShortIsTakenBackByWhateverOpensTheVaultNext) {
    for (const bool checked : {true, false}) {
        const Append made = appendOne();
        if (!checked) {
            std::filesystem::remove(paths().checkFile());
        }
        const std::size_t added = made.after.size() - made.before.size();
        for (const std::size_t written : {std::size_t{1}, added / 2, added - 1}) {
            SCOPED_TRACE((checked ? "checked, " : "unchecked, ") + std::to_string(written) +
                         " bytes of " + std::to_string(added));
            if (checked) {
                tollivar::testing::writeCheckFileUnderWay(paths(), key, made.before, made.after);
            } else {
                tollivar::testing::writeAppendJournal(paths(), paths().entries(),
                                                      made.before.size());
            }
            writeFileAtomically(paths().entries(),
                                made.after.substr(0, made.before.size() + written));
            EXPECT_EQ(titles(), FiveTitles);
            EXPECT_EQ(fileBytes(paths().entries()), made.before);
            EXPECT_FALSE(setUnderWay(paths()));
            if (checked) {
                EXPECT_FALSE(vault().verify().damaged());
            }
            writeFileAtomically(paths().entries(), made.after);
        }
        // Whole, it stays, unless the journal says that the append never finished.
        EXPECT_EQ(titles().size(), 6u);
        if (!checked) {
            tollivar::testing::writeAppendJournal(paths(), paths().entries(), made.before.size());
            EXPECT_EQ(titles(), FiveTitles);
            writeVaultCheckFile(paths(), key);
        } else {
            vault().removeTitled("added");
        }
    }
}

// Once an append is done, its check file has the new file's value alone: a cut of it is
// damage, and the file before it put back an earlier copy, each named and never taken back.
TEST_F(AppendInPlace, AFinishedAppendCutOrTakenBackIsDamage) {
    const Append made = appendOne();
    const std::pair<std::string, FileState> cases[] = {
        {made.after.substr(0, made.after.size() - 1), FileState::Damaged},
        {made.after.substr(0, made.before.size() + 3), FileState::Damaged},
        {made.before, FileState::Earlier},
    };
    for (const auto& [bytes, state] : cases) {
        SCOPED_TRACE(bytes.size());
        writeFileAtomically(paths().entries(), bytes);
        EXPECT_EQ(vault().verify().vault[2].state, state);
        EXPECT_EQ(fileBytes(paths().entries()), bytes);
    }
}

// Bytes that could not be the start of the append's records are damage, not an append cut
// short: the file is left as it is for its check to tell.
TEST_F(AppendInPlace, ForeignBytesAfterTheFileAreNotTakenForAnAppendCutShort) {
    const Append made = appendOne();
    const std::size_t added = made.after.size() - made.before.size();
    const struct {
        const char* trial;
        std::string bytes;
    } cases[] = {
        {"other bytes after the old file", made.before + std::string(added / 2, '\x7f')},
        {"the old file changed, then part of the append",
         std::string(1, static_cast<char>(made.before[0] ^ 1)) +
             made.after.substr(1, made.before.size() + added / 2 - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        writeFileAtomically(paths().entries(), c.bytes);
        EXPECT_EQ(vault().verify().vault[2].state, FileState::Damaged);
        EXPECT_EQ(fileBytes(paths().entries()), c.bytes);
    }
}

// Each append makes one value for the whole file, so that the check file stays small, and
// every byte stays checked.
TEST_F(AppendInPlace, ManyAppendsKeepTheCheckFileSmallAndEveryPartChecked) {
    for (std::size_t i = 0; i < 3 * MostAppendedParts; ++i) {
        add({"more " + std::to_string(i), "", "pw", ""});
        ASSERT_LE(fileBytes(paths().checkFile()).size(), CheckFileLimit);
    }
    EXPECT_EQ(titles().size(), 5 + 3 * MostAppendedParts);
    EXPECT_FALSE(vault().verify().damaged());
    // A flipped byte in any record, early or late, is found.
    const std::string whole = fileBytes(paths().entries());
    for (const std::size_t at : {std::size_t{10}, whole.size() / 2, whole.size() - 10}) {
        SCOPED_TRACE(at);
        std::string flipped = whole;
        flipped[at] = static_cast<char>(flipped[at] ^ 4);
        writeFileAtomically(paths().entries(), flipped);
        EXPECT_EQ(vault().verify().vault[2].state, FileState::Damaged);
    }
}

// A large append is checked as a small one is; cut short, it is taken back.
TEST_F(AppendInPlace, ALargeAppendIsCheckedAndTakenBackWhenCutShort) {
    const std::string before = fileBytes(paths().entries());
    std::vector<std::string> records;
    for (int i = 0; i < 2000; ++i) {
        records.push_back(
            joinFields({"bulk " + std::to_string(i), "", "pw", std::string(300, 'n')}));
    }
    vault().appendRecordsAsTheyAre(records);
    EXPECT_EQ(titles().size(), 5u + records.size());
    EXPECT_FALSE(setUnderWay(paths()));
    EXPECT_FALSE(vault().verify().damaged());
    // Cut short: the check file written before the first batch is still there.
    const std::string after = fileBytes(paths().entries());
    tollivar::testing::writeCheckFileUnderWay(paths(), key, before, after);
    writeFileAtomically(paths().entries(), after.substr(0, after.size() / 2));
    EXPECT_EQ(titles(), FiveTitles);
    EXPECT_FALSE(vault().verify().damaged());
}

// An append refuses a file whose records would not all open, the file left as it
// was; a wrong key fails as it would on any read.
TEST_F(AppendInPlace, AFileWhoseLastRecordDoesNotOpenIsNotAddedTo) {
    std::vector<std::string> lines = tollivar::testing::sealedLines(paths().entries(), key);
    lines.back().resize(lines.back().size() - 1); // its key letter gone
    tollivar::testing::writeLines(paths().entries(), lines, key);
    const std::string before = fileBytes(paths().entries());
    try {
        vault().appendRecordsAsTheyAre({"one more"});
        ADD_FAILURE() << "appended";
    } catch (const VaultError& e) {
        EXPECT_NE(std::string(e.what()).find("Data3.dat is damaged"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(fileBytes(paths().entries()), before);
    EXPECT_THROW(Vault::forKey(DeriveKey("another password")).appendRecordsAsTheyAre({"x"}), Error);
    EXPECT_EQ(fileBytes(paths().entries()), before);
}

// A link at the entries file is not written through: the rewriting append replaces it with
// a file, and what it pointed to stays as it was.
TEST_F(AppendInPlace, ALinkAtTheEntriesFileIsReplacedNotWrittenThrough) {
    const std::string elsewhere = home.path() + "/elsewhere.dat";
    std::filesystem::rename(paths().entries(), elsewhere);
    std::filesystem::create_symlink(elsewhere, paths().entries());
    const std::string linked = fileBytes(elsewhere);
    add({"added", "", "pw", ""});
    EXPECT_FALSE(std::filesystem::is_symlink(paths().entries()));
    EXPECT_EQ(fileBytes(elsewhere), linked);
    EXPECT_EQ(titles().size(), 6u);
}

} // namespace
