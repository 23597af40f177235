// The signed-in vault handle: the rules of a new entry answered with reasons, what an import
// tells, and how its lock nests within one process.
#include "vault/Vault.h"

#include "cipher/Sealing.h"
#include "sharing/ShareFile.h"
#include "support/TempVault.h"
#include "vault/VaultLock.h"

using namespace tollivar;
using tollivar::testing::data3;
using tollivar::testing::fileBytes;

class VaultHandle : public tollivar::testing::VaultTest {
protected:
    Vault vault() { return *Vault::signIn(User, Password).vault; }
};

TEST_F(VaultHandle, AnAddRefusedByARuleSaysWhyAndWritesNothing) {
    Vault v = vault();
    ASSERT_TRUE(v.add({"Bank", "", "pw", ""}).added());
    const std::string before = fileBytes(data3());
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
        EXPECT_EQ(fileBytes(data3()), before);
    }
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
    const std::string text = share::buildShareText({joinFields({"Bank", "", "other", ""}),
                                                    joinFields({"Mail", "", "pw", ""}),
                                                    joinFields({"Mail", "", "again", ""})},
                                                   {User});
    writeFileAtomically(v.paths().importFile(), SealText(DeriveKey("common password"), text));

    const ImportResult result = v.importShare("common password", User);
    EXPECT_TRUE(result.addressed);
    // Titles are taken as the vault had them: both entries titled Mail come in.
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(result.skipped, std::vector<std::string>{"Bank"});
    EXPECT_FALSE(v.importShare("common password", "somebody else").addressed);
}

TEST_F(VaultHandle, LocksNestWithinOneProcess) {
    const VaultPaths paths = VaultPaths::current();
    {
        const VaultLock change(paths, LockMode::Exclusive);
        // A read inside a change shares its lock instead of waiting for it.
        EXPECT_EQ(vault().titles(), std::vector<std::string>{});
    }
    const VaultLock read(paths, LockMode::Shared);
    EXPECT_THROW(VaultLock(paths, LockMode::Exclusive), std::logic_error);
}
