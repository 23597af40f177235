/*
 * Calls the search, delete, edit and title-list functions directly with the vault's key. The vault
 * tests seed entries through the fixture's add, call a function, and judge it by the decoded
 * entries or by the raw bytes of the file data3 names. The raw bytes also catch a needless
 * rewrite, since sealing the same entries again gives other bytes. Deletes and edits rewrite the
 * whole file, so order, fresh sealing and a failed write are tested too. The last test needs no
 * vault, as CheckFunction works on lists in memory.
 */
#include "modules/Password_Read_Write.h"
#include "platform/Errors.h"
#include "support/Faults.h"
#include "support/OpenedByHand.h"
#include "support/TempVault.h"

using namespace tollivar;
using namespace Password_Read_Write;
using tollivar::testing::data3;
using tollivar::testing::fileBytes;
using tollivar::testing::ScopedWriteFault;
using tollivar::testing::sealedLines;

class EntryOperations : public tollivar::testing::VaultTest {
protected:
    // The fields stand in the order title, user name, password, notes; the empty ones must survive
    // storing and reading back.
    const FieldList github{"github", "octo", "pw1", "work"};
    const FieldList mail{"mail", "me", "pw2", ""};
    const FieldList bank{"bank", "", "pw3", "savings"};
};

TEST_F(EntryOperations, SearchIgnoresCaseAndTakesTheFirstMatch) {
    add(github);
    add({"GitHub", "second", "pw", ""});
    add(mail);
    EXPECT_EQ(SearchFile("GITHUB", key), github);
    EXPECT_EQ(SearchFile("Mail", key), mail);
    EXPECT_EQ(SearchFile("mail ", key), FieldList{});
    EXPECT_EQ(SearchFile("", key), FieldList{});
    EXPECT_EQ(SearchFile("nothing", key), FieldList{});
}

TEST_F(EntryOperations, SearchOnAnEmptyVaultFindsNothing) {
    EXPECT_EQ(SearchFile("github", key), FieldList{});
    EXPECT_TRUE(GetAllPasswordTitles(key).empty());
}

TEST_F(EntryOperations, DeleteRemovesOnlyTheFirstExactlyEqualEntry) {
    add(github);
    add(mail);
    add(github);
    add(bank);
    DelPassword(github, key);
    EXPECT_EQ(entries(), (std::vector<FieldList>{mail, github, bank}));
}

TEST_F(EntryOperations, DeleteOfAnEntryThatDiffersInAnyWayChangesNothing) {
    add(github);
    const std::string before = fileBytes(data3());
    // Near misses: other notes, other title case, a field too few, an empty field too many. The
    // whole lists are compared, so even the number of fields counts.
    const FieldList near[] = {{"github", "octo", "pw1", "home"},
                              {"GitHub", "octo", "pw1", "work"},
                              {"github", "octo", "pw1"},
                              {"github", "octo", "pw1", "work", ""}};
    for (const FieldList& other : near) {
        DelPassword(other, key);
        EXPECT_EQ(fileBytes(data3()), before);
    }
}

TEST_F(EntryOperations, DeletingTheOnlyEntryLeavesAnEmptyFile) {
    add(github);
    DelPassword(github, key);
    EXPECT_EQ(fileBytes(data3()).size(), 0u);
    EXPECT_TRUE(entries().empty());
}

TEST_F(EntryOperations, AnEditKeepsItsPlaceAndRenewsEveryLine) {
    add(github);
    add(mail);
    add(bank);
    const auto linesBefore = sealedLines(data3(), key);
    const FieldList edited{"mail", "me@example.org", "new password", "changed"};
    EXPECT_EQ(EditPassword(mail, edited, key), EditOutcome::Edited);
    EXPECT_EQ(entries(), (std::vector<FieldList>{github, edited, bank}));
    const auto linesAfter = sealedLines(data3(), key);
    // github and bank hold the same text as before, yet their lines must differ too: the rewrite
    // seals each entry anew instead of copying lines.
    for (std::size_t i = 0; i < linesAfter.size(); ++i) {
        EXPECT_NE(linesAfter[i], linesBefore[i]) << i;
    }
}

TEST_F(EntryOperations, ADeleteWritesEveryRemainingEntryWithAFreshSettingAndKeyNumber) {
    std::vector<FieldList> stored;
    for (int i = 0; i < 20; ++i) {
        stored.push_back({"entry " + std::to_string(i), "user", "pw " + std::to_string(i), ""});
        add(stored.back());
    }
    auto before = tollivar::testing::byHand::openRecordFile(key, data3());
    DelPassword(stored[7], key);
    // Takes the deleted entry out of the old list so that equal positions hold the same entry:
    // what stood at 8 is now compared at 7.
    before.erase(before.begin() + 7);
    const auto after = tollivar::testing::byHand::openRecordFile(key, data3());
    ASSERT_EQ(after.size(), before.size());
    std::size_t keptKeyNumbers = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].text, before[i].text) << i;
        EXPECT_NE(after[i].setting, before[i].setting) << i;
        // A rewrite that kept the numbers would count all 19. Some may repeat by chance, so one
        // changed number is enough to pass.
        keptKeyNumbers += after[i].keyNumber == before[i].keyNumber;
    }
    // Drawn again, a key number comes out the same one time in 50.
    EXPECT_LT(keptKeyNumbers, after.size());
}

TEST_F(EntryOperations, EditOutcomesFollowTheExactTitleClashRule) {
    add(github);
    add(mail);
    struct Case {
        const char* name;
        FieldList from, to;
        EditOutcome outcome;
    };
    // The cases share one vault and their order matters. The second renames mail to GitHub, which
    // is why the fourth no longer finds mail; the third changes the password to pw9, so the fifth
    // must name the entry with pw9.
    const Case cases[] = {
        {"another entry's exact title", mail, {"github", "me", "pw2", ""}, EditOutcome::Clash},
        {"another entry's title in other case",
         mail,
         {"GitHub", "me", "pw2", ""},
         EditOutcome::Edited},
        {"its own title", github, {"github", "octo", "pw9", "work"}, EditOutcome::Edited},
        {"an entry no longer stored", mail, {"whatever", "", "x", ""}, EditOutcome::NotFound},
        {"an empty title is no rule",
         {"github", "octo", "pw9", "work"},
         {"", "", "x", ""},
         EditOutcome::Edited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = fileBytes(data3());
        EXPECT_EQ(EditPassword(c.from, c.to, key), c.outcome);
        if (c.outcome != EditOutcome::Edited) {
            EXPECT_EQ(fileBytes(data3()), before);
        }
    }
}

TEST_F(EntryOperations, KeepingATitleThatAnotherEntryAlsoHasIsAClash) {
    add(github);
    add({"github", "imported", "pw", ""});
    // Only the edited entry itself is left out of the title check; the second entry with the same
    // title still clashes, though the edit does not touch the title.
    EXPECT_EQ(EditPassword(github, {"github", "octo", "changed", "work"}, key), EditOutcome::Clash);
}

TEST_F(EntryOperations, AnEditThatCannotBeStoredIsRefusedNamingFieldAndCharacter) {
    add(github);
    add(mail);
    const std::string before = fileBytes(data3());
    try {
        EditPassword(mail, {"mail", "me", "pw2", "caf\xC3\xA9 notes"}, key);
        FAIL() << "accepted";
    } catch (const VaultError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("notes"), std::string::npos) << message;
        EXPECT_NE(message.find("\xC3\xA9"), std::string::npos) << message;
    }
    EXPECT_EQ(fileBytes(data3()), before);
    EXPECT_EQ(entries(), (std::vector<FieldList>{github, mail}));
}

TEST_F(EntryOperations, AFailedRewriteLeavesTheEntriesFileAsItWas) {
    add(github);
    add(mail);
    const std::string before = fileBytes(data3());
    // Fails only the commit step, for any path, so the earlier steps run and the old file must
    // outlast them. The fault stays in force to the end of the test.
    ScopedWriteFault fault(
        [](const std::string&, WriteStep step) { return step == WriteStep::Commit; });
    EXPECT_THROW(DelPassword(github, key), VaultError);
    EXPECT_EQ(fileBytes(data3()), before);
    // github is still stored because the delete failed; otherwise this edit would return NotFound
    // without reaching the write.
    EXPECT_THROW(EditPassword(github, {"x", "y", "z", ""}, key), VaultError);
    EXPECT_EQ(fileBytes(data3()), before);
}

TEST_F(EntryOperations, TitlesComeInFileOrderWithRepeats) {
    add(github);
    add(mail);
    add({"github", "", "p", ""});
    EXPECT_EQ(GetAllPasswordTitles(key), (std::vector<std::string>{"github", "mail", "github"}));
}

TEST(CheckFunction, LooksForAnExactTitleAmongTheLists) {
    const std::vector<FieldList> lists = {{"Alpha", "u", "p", "n"}, {"beta", "", "", ""}};
    // Only the first field of the first argument is compared: the extra x does not matter, while
    // equal other fields do not make up for alpha against Alpha.
    EXPECT_TRUE(CheckFunction({"beta", "x"}, lists));
    EXPECT_FALSE(CheckFunction({"alpha", "u", "p", "n"}, lists));
    EXPECT_FALSE(CheckFunction({"beta "}, lists));
    EXPECT_FALSE(CheckFunction({"beta"}, {}));
}
