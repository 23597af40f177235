// Line breaks in notes: the cipher has none, so they are stored as the unit separator, shown
// as line breaks, and kept through an edit.
#include "entries/Entry.h"
#include "modules/Password_Read_Write.h"
#include "support/CurrentVaultRecords.h"
#include "vault/Vault.h"

#include "support/TempVault.h"

using namespace tollivar;

namespace {

class LineBreaks : public tollivar::testing::VaultTest {
protected:
    // Signs in anew on each call, so an edit starts from the records now on disk and not from a
    // state held since an earlier row.
    Vault vault() { return *Vault::signIn(User, Password).vault; }
};

} // namespace

TEST(LineBreaksInNotes, AreStoredAsTheUnitSeparatorAndShownAsLF) {
    // CR LF, a lone LF and a lone CR each become one separator, so the blank line between d and e
    // gives two. The literals are split because a hex escape would otherwise swallow a following
    // letter such as b.
    EXPECT_EQ(notesStored("a\r\nb\nc\rd\r\n\r\ne"), "a\x1F"
                                                    "b\x1F"
                                                    "c\x1F"
                                                    "d\x1F\x1F"
                                                    "e");
    EXPECT_EQ(notesShown("a\x1F"
                         "b\x1F\x1F"),
              "a\nb\n\n");
    EXPECT_EQ(notesStored(notesShown("x\x1Fy")), "x\x1Fy");
}

// What counts is the number of separators, not their place. The stored notes have two: the rows
// with two, two and none are accepted, the one with three is refused.
TEST_F(LineBreaks, AnEditMayKeepMoveOrRemoveTheLineBreaksOfNotesButAddNone) {
    const FieldList stored{"notes", "u", "pw",
                           "a\x1F"
                           "b\x1F"
                           "c"};
    add(stored);
    const struct {
        std::string notes;
        bool kept;
    } cases[] = {
        {"a\x1F"
         "b\x1F"
         "c",
         true}, // as stored, another field changed
        {"a b\x1F"
         "c\x1F",
         true},        // moved
        {"abc", true}, // removed
        {"a\x1F"
         "b\x1F"
         "c\x1F"
         "d",
         false}, // one more
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        // Puts the original record back, since an accepted edit of the row before has replaced it
        // and edit must find the stored fields.
        rewriteRecords(tollivar::testing::data3(), {joinFields(stored)}, key);
        const FieldList after{"notes", "new user", "pw", c.notes};
        if (c.kept) {
            EXPECT_EQ(vault().edit(stored, after), Password_Read_Write::EditOutcome::Edited);
            EXPECT_EQ(entries(), std::vector<FieldList>{after});
        } else {
            try {
                vault().edit(stored, after);
                ADD_FAILURE() << "edited";
            } catch (const VaultError& error) {
                EXPECT_NE(std::string(error.what()).find("line break"), std::string::npos)
                    << error.what();
            }
            // The attempt also changed the user name, so this shows that a refused edit is not
            // applied in part.
            EXPECT_EQ(entries(), std::vector<FieldList>{stored});
        }
    }
}

// A command may put one line break of its own in notes (the line of a TOTP secret): the add
// and the edit take as many as the program says it put there, and no more.
TEST_F(LineBreaks, TheProgramsOwnBreaksAreTakenAndNoMore) {
    const FieldList oneBreak{"Bank", "otter", "fish123", "notes\x1FTOTP: GEZDGNBV"};
    EXPECT_EQ(vault().add(oneBreak).verdict.reason, rules::Reason::NotStorable);
    EXPECT_TRUE(vault().add(oneBreak, 1).added());

    const FieldList twoBreaks{"Mail", "otter", "pebble",
                              "a\x1F"
                              "b\x1F"
                              "c"};
    EXPECT_EQ(vault().add(twoBreaks, 1).verdict.reason, rules::Reason::NotStorable);

    FieldList before;
    const auto moreNotes = [](const FieldList& stored) {
        FieldList after = stored;
        after[3] += "\x1Flater";
        return after;
    };
    EXPECT_THROW(vault().editTitled("Bank", moreNotes, before), VaultError);
    EXPECT_EQ(vault().editTitled("Bank", moreNotes, before, 1), EditOutcome::Edited);
    EXPECT_EQ(vault().find("Bank")[3], "notes\x1FTOTP: GEZDGNBV\x1Flater");
}
