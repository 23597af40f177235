// The signed-in vault handle: the rules of a new entry answered with reasons, what an import
// tells, and how its lock nests within one process.
#include "vault/Vault.h"
#include "modules/Password_Read_Write.h"

#include "cipher/Sealing.h"
#include "formats/ShareFile.h"
#include "support/ShareTexts.h"
#include "support/TempVault.h"
#include "vault/VaultLock.h"

using namespace tollivar;
using tollivar::testing::data3;
using tollivar::testing::fileBytes;

class VaultHandle : public tollivar::testing::VaultTest {
protected:
    // Signs in anew on each call, so two calls in a test give two handles on the same stored
    // vault.
    Vault vault() { return *Vault::signIn(User, Password).vault; }
};

TEST_F(VaultHandle, AnAddRefusedByARuleSaysWhyAndWritesNothing) {
    Vault v = vault();
    // This entry makes the title in the last case a taken one, and the bytes read after it are the
    // baseline for every refusal.
    ASSERT_TRUE(v.add({"Bank", "", "pw", ""}).added());
    const std::string before = fileBytes(data3());
    // Each case breaks one rule and is otherwise acceptable. Titles of 2 and 31 characters fall
    // outside the allowed length on either side, the notes hold a two-byte UTF-8 letter, and BANK
    // differs from the stored title only in case.
    const struct {
        FieldList entry;
        rules::Reason reason;
    } cases[] = {
        {{"ab", "", "pw", ""}, rules::Reason::TitleLength},
        {{std::string(31, 't'), "", "pw", ""}, rules::Reason::TitleLength},
        {{"Mail", "", "", ""}, rules::Reason::PasswordEmpty},
        {{"Mail", "", "pw", "caf\xC3\xA9"}, rules::Reason::NotStorable},
        {{"BANK", "", "pw", ""}, rules::Reason::TitleTaken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry[0]);
        const AddResult result = v.add(c.entry);
        EXPECT_FALSE(result.added());
        EXPECT_EQ(result.verdict.reason, c.reason);
        // Compared inside the loop, so a stray write is reported under the case that caused it.
        EXPECT_EQ(fileBytes(data3()), before);
    }
    // The message quotes the title as it was typed, "bank", not as it is stored, "Bank".
    EXPECT_EQ(rules::message(v.add({"bank", "", "pw", ""}).verdict),
              "An entry titled \"bank\" exists already, whatever the letter case.");
}

TEST_F(VaultHandle, AnAddSaysWhetherItWasTheFirstEntry) {
    Vault v = vault();
    EXPECT_TRUE(v.add({"first", "", "pw", ""}).first);
    EXPECT_FALSE(v.add({"second", "", "pw", ""}).first);
    EXPECT_EQ(v.titles(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(VaultHandle, AnImportCountsWhatItAddedAndNamesWhatItLeftOut) {
    Vault v = vault();
    ASSERT_TRUE(v.add({"Bank", "", "pw", ""}).added());
    // Three records for one recipient: Bank clashes with the entry added above, and the two titled
    // Mail clash only with each other. That gives two added and one skipped.
    const std::string text = share::buildShareText({joinFields({"Bank", "", "other", ""}),
                                                    joinFields({"Mail", "", "pw", ""}),
                                                    joinFields({"Mail", "", "again", ""})},
                                                   {User});
    // The text is sealed under a key derived from the common password, so importShare has to be
    // given the same password to open it.
    writeFileAtomically(v.paths().importFile(), SealText(DeriveKey("common password"), text));

    const ImportResult result = v.importShare("common password", User);
    EXPECT_TRUE(result.addressed);
    // Titles are taken as the vault had them: both entries titled Mail come in.
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(result.skipped, std::vector<std::string>{"Bank"});
    // The password is still right here; only the recipient's name is not among those the share was
    // built for.
    EXPECT_FALSE(v.importShare("common password", "somebody else").addressed);
}

// Found by title in any letter case, and changed in the same reading of the vault.
TEST_F(VaultHandle, AnEntryFoundByTitleIsEditedOrDeletedWithWhatItHeld) {
    Vault v = vault();
    ASSERT_TRUE(v.add({"Bank", "me", "pw", ""}).added());
    ASSERT_TRUE(v.add({"Mail", "you", "pw2", "n"}).added());

    FieldList before;
    // The callback receives the stored fields and returns their replacement, while the old fields
    // come back through the last argument. Here "me" is carried over from the stored entry, so
    // Bank becomes Savings, me, new and empty notes.
    const auto renamed = v.editTitled(
        "BANK",
        [](const FieldList& stored) {
            return FieldList{"Savings", stored[1], "new", ""};
        },
        before);
    EXPECT_EQ(renamed, Password_Read_Write::EditOutcome::Edited);
    EXPECT_EQ(before, (FieldList{"Bank", "me", "pw", ""}));
    EXPECT_EQ(v.find("savings"), (FieldList{"Savings", "me", "new", ""}));

    // Baseline for the three calls that follow, a clash, a missing title and a removal that finds
    // nothing, none of which may change the file.
    const std::string unchanged = fileBytes(data3());
    const auto clash = v.editTitled(
        "savings",
        [](const FieldList&) {
            return FieldList{"Mail", "", "x", ""};
        },
        before);
    EXPECT_EQ(clash, Password_Read_Write::EditOutcome::Clash);
    // Shows that the callback is not run when no entry matches; "Bank" no longer exists since the
    // rename above.
    bool asked = false;
    const auto missing = v.editTitled(
        "Bank",
        [&](const FieldList& stored) {
            asked = true;
            return stored;
        },
        before);
    EXPECT_EQ(missing, Password_Read_Write::EditOutcome::NotFound);
    EXPECT_FALSE(asked);
    // An empty field list means that no entry had the title; a successful removal returns the
    // fields of the removed entry.
    EXPECT_TRUE(v.removeTitled("bank").empty());
    EXPECT_EQ(fileBytes(data3()), unchanged);

    EXPECT_EQ(v.removeTitled("mAIL"), (FieldList{"Mail", "you", "pw2", "n"}));
    EXPECT_EQ(v.titles(), (std::vector<std::string>{"Savings"}));
}

TEST_F(VaultHandle, LocksNestWithinOneProcess) {
    const VaultPaths paths = VaultPaths::current();
    {
        // The inner block releases this exclusive lock before the shared one below is taken.
        const VaultLock change(paths, LockMode::Exclusive);
        // A read inside a change shares its lock instead of waiting for it.
        EXPECT_EQ(vault().titles(), std::vector<std::string>{});
    }
    const VaultLock read(paths, LockMode::Shared);
    // A shared lock cannot be raised to an exclusive one in the same process. Waiting would never
    // end, because the lock waited for is held by this very scope, so the attempt throws instead.
    EXPECT_THROW(VaultLock(paths, LockMode::Exclusive), std::logic_error);
}
