// A change of master password: the vault sealed anew under the new one, with a fresh key list,
// and every refusal leaving the files as they were.
#include "support/TempVault.h"
#include "vault/Vault.h"

using namespace tollivar;
using tollivar::testing::fileBytes;

namespace {

constexpr const char* NewPassword = "a new master password";

std::vector<std::string> vaultBytes() {
    return {fileBytes(tollivar::testing::data1()), fileBytes(tollivar::testing::data2()),
            fileBytes(tollivar::testing::data3())};
}

Vault signedIn(const char* user, const char* password) {
    SignInAttempt attempt = Vault::signIn(user, password);
    EXPECT_EQ(attempt.result, SignInResult::SignedIn);
    return std::move(*attempt.vault);
}

} // namespace

class MasterPassword : public tollivar::testing::VaultTest {};

TEST_F(MasterPassword, TheNewPasswordOpensTheSameEntriesUnderAFreshKeyList) {
    add({"Bank", "otter", "fish123", "river"});
    add({"Mail", "otter@river.example", "pebble", ""});
    const std::vector<FieldList> before = entries();
    const std::string oldKeyList = fileBytes(tollivar::testing::data2());
    Vault vault = signedIn(User, Password);

    ASSERT_TRUE(vault.changeMasterPassword(Password, NewPassword, NewPassword).ok());

    EXPECT_EQ(vault.key(), DeriveKey(NewPassword));
    EXPECT_EQ(Vault::signIn(User, Password).result, SignInResult::Refused);
    Vault again = signedIn(User, NewPassword);
    key = again.key();
    EXPECT_EQ(entries(), before);
    // Not the old list sealed again: its plain text would give the new key stream away.
    EXPECT_NE(UnsealText(key, fileBytes(tollivar::testing::data2())),
              UnsealText(DeriveKey(Password), oldKeyList));
    EXPECT_FALSE(again.verify().damaged());
}

TEST_F(MasterPassword, ARefusalChangesNothing) {
    add({"Bank", "otter", "fish123", "river"});
    Vault vault = signedIn(User, Password);
    const auto before = vaultBytes();
    struct Case {
        const char* current;
        const char* next;
        const char* again;
        rules::Reason reason;
    };
    for (const Case& refused : {
             Case{"not the password", NewPassword, NewPassword, rules::Reason::WrongMasterPassword},
             Case{Password, "short", "short", rules::Reason::MasterPasswordShort},
             Case{Password, NewPassword, "another one", rules::Reason::ConfirmationDiffers},
             Case{Password, User, User, rules::Reason::MasterPasswordIsUserName},
             Case{Password, Password, Password, rules::Reason::MasterPasswordUnchanged},
             Case{Password, "caf\xc3\xa9 au lait", "caf\xc3\xa9 au lait",
                  rules::Reason::NotStorable},
         }) {
        SCOPED_TRACE(refused.next);
        EXPECT_EQ(vault.changeMasterPassword(refused.current, refused.next, refused.again).reason,
                  refused.reason);
        EXPECT_EQ(vaultBytes(), before);
        EXPECT_EQ(vault.key(), DeriveKey(Password));
    }
}

TEST_F(MasterPassword, TheSignInKeepsHowStrongTheMasterPasswordIsAndTheChangeJudgesTheNewOne) {
    Vault vault = signedIn(User, Password);
    ASSERT_TRUE(vault.masterPasswordScore().has_value());
    EXPECT_LT(*vault.masterPasswordScore(), strength::Enough);
    const char* strong = "correct horse battery staple lantern quarry";
    ASSERT_TRUE(vault.changeMasterPassword(Password, strong, strong).ok());
    EXPECT_GE(*vault.masterPasswordScore(), strength::Enough);
    EXPECT_FALSE(Vault::forKey(vault.key()).masterPasswordScore().has_value());
}

TEST_F(MasterPassword, ABackupFromBeforeTheChangeIsRestoredWithItsOwnMasterPassword) {
    add({"Bank", "otter", "fish123", "river"});
    Vault vault = signedIn(User, Password);
    vault.backup();
    const auto atBackup = vaultBytes();
    ASSERT_TRUE(vault.changeMasterPassword(Password, NewPassword, NewPassword).ok());
    const auto changed = vaultBytes();

    for (const std::optional<std::string_view> given :
         {std::optional<std::string_view>(), std::optional<std::string_view>("not that one")}) {
        EXPECT_THROW(vault.restore(given), BackupOfAnotherPassword);
        EXPECT_EQ(vaultBytes(), changed);
        EXPECT_EQ(vault.key(), DeriveKey(NewPassword));
    }

    vault.restore(std::string_view(Password));
    EXPECT_EQ(vaultBytes(), atBackup);
    EXPECT_EQ(vault.key(), DeriveKey(Password));
    EXPECT_EQ(Vault::signIn(User, NewPassword).result, SignInResult::Refused);
    EXPECT_EQ(signedIn(User, Password).records().size(), 1U);
}
