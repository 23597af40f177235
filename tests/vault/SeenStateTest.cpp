// What this computer saw of the vault: an older copy put back is said, one the program put
// back itself is not, and a check file that came before its entries file is a sync under way.
#include "vault/SeenState.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include "platform/FileIO.h"
#include "support/TempVault.h"

using namespace tollivar;
using tollivar::testing::fileBytes;

namespace {

class SeenState : public tollivar::testing::VaultTest {
protected:
    Vault signedIn(std::vector<std::string>* told) {
        SignInAttempt attempt =
            Vault::signIn(User, Password, [told](const std::string& s) { told->push_back(s); });
        EXPECT_EQ(attempt.result, SignInResult::SignedIn);
        return std::move(*attempt.vault);
    }

    static VaultPaths paths() { return VaultPaths::current(); }

    // The vault's files and check file as they are now.
    static std::vector<std::string> set() {
        std::vector<std::string> bytes;
        for (const std::string& path : paths().vaultFiles()) {
            bytes.push_back(fileBytes(path));
        }
        bytes.push_back(fileBytes(paths().checkFile()));
        return bytes;
    }
    static void putBack(const std::vector<std::string>& bytes) {
        for (std::size_t i = 0; i < 3; ++i) {
            writeFileAtomically(paths().vaultFiles()[i], bytes[i]);
        }
        writeFileAtomically(paths().checkFile(), bytes[3]);
    }

    static bool saysOne(const std::vector<std::string>& told, const std::string& part) {
        return told.size() == 1 && told.front().find(part) != std::string::npos;
    }
};

} // namespace

TEST_F(SeenState, AnOlderSetPutBackIsSaidAndChangesWaitUntilAccepted) {
    std::vector<std::string> told;
    Vault vault = signedIn(&told);
    ASSERT_TRUE(vault.add({"Bank", "otter", "pebble", ""}).added());
    const std::vector<std::string> older = set();
    ASSERT_TRUE(vault.add({"Mail", "otter", "stones", ""}).added());
    EXPECT_EQ(told, std::vector<std::string>{});

    putBack(older); // as a sync tool or a copy by hand might, the whole set at once
    told.clear();
    Vault again = signedIn(&told);
    EXPECT_TRUE(saysOne(told, "an earlier copy than one this computer saw")) << told.front();
    EXPECT_EQ(again.titles(), std::vector<std::string>{"Bank"});
    EXPECT_THROW(again.add({"Shop", "", "pw", ""}), VaultError);
    EXPECT_EQ(set(), older);

    again.acceptFilesAsTheyAre();
    told.clear();
    Vault accepted = signedIn(&told);
    EXPECT_TRUE(accepted.add({"Shop", "", "pw", ""}).added());
    EXPECT_EQ(told, std::vector<std::string>{});
}

TEST_F(SeenState, TheProgramsOwnRestoreIsNoEarlierCopy) {
    std::vector<std::string> told;
    Vault vault = signedIn(&told);
    ASSERT_TRUE(vault.add({"Bank", "otter", "pebble", ""}).added());
    vault.backup();
    ASSERT_TRUE(vault.add({"Mail", "otter", "stones", ""}).added());
    vault.restore();
    Vault again = signedIn(&told);
    EXPECT_EQ(again.titles(), std::vector<std::string>{"Bank"});
    EXPECT_TRUE(again.add({"Shop", "", "pw", ""}).added());
    EXPECT_EQ(told, std::vector<std::string>{});
}

// A sync tool may deliver the check file before the entries file it goes with: reads go on
// with the entries here, and changes wait.
TEST_F(SeenState, ACheckFileBeforeItsEntriesFileIsASyncUnderWay) {
    std::vector<std::string> told;
    Vault vault = signedIn(&told);
    ASSERT_TRUE(vault.add({"Bank", "otter", "pebble", ""}).added());
    const std::string entriesHere = fileBytes(paths().entries());
    const std::string seenHere = fileBytes(seenPath(paths()));
    // Another computer's change, synced in: its check file has come, its entries file not yet.
    ASSERT_TRUE(vault.add({"Mail", "otter", "stones", ""}).added());
    writeFileAtomically(seenPath(paths()), seenHere);
    writeFileAtomically(paths().entries(), entriesHere);

    told.clear();
    Vault again = signedIn(&told);
    EXPECT_EQ(again.titles(), std::vector<std::string>{"Bank"});
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.back().find("a sync is still delivering"), std::string::npos) << told.back();
    EXPECT_THROW(again.add({"Shop", "", "pw", ""}), VaultError);
    EXPECT_EQ(fileBytes(paths().entries()), entriesHere);
}
