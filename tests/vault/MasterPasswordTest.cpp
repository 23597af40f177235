// A change of master password: the vault sealed anew under the new one, with a fresh key list,
// and every refusal leaving the files as they were.
#include "support/OpenedByHand.h"
#include "support/TempVault.h"
#include "vault/Vault.h"
#include "vault/VaultAudit.h"
#include "vault/VaultPaths.h"

#include <filesystem>
#include <functional>

using namespace tollivar;
using tollivar::testing::fileBytes;

namespace {

constexpr const char* NewPassword = "a new master password";

// A snapshot of the three vault files as raw bytes, always in the same order so that two snapshots
// can be compared directly. Comparing bytes rather than entries also catches a change to the
// credentials or the key list that would leave the entries readable.
std::vector<std::string> vaultBytes() {
    return {fileBytes(tollivar::testing::data1()), fileBytes(tollivar::testing::data2()),
            fileBytes(tollivar::testing::data3())};
}

// Hands the signed-in vault over to the caller by moving it out of the attempt. The check is an
// EXPECT because the fatal ASSERT macros can be used only in functions that return void.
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
    // Taken before the change, which replaces this file; the last comparison needs the old bytes
    // together with the old key.
    const std::string oldKeyList = fileBytes(tollivar::testing::data2());
    Vault vault = signedIn(User, Password);

    ASSERT_TRUE(vault.changeMasterPassword(Password, NewPassword, NewPassword).ok());

    // The handle that made the change goes on under the new key without another sign-in.
    EXPECT_EQ(vault.key(), DeriveKey(NewPassword));
    EXPECT_EQ(Vault::signIn(User, Password).result, SignInResult::Refused);
    Vault again = signedIn(User, NewPassword);
    // The entries in "before" were read under the old key, so the fixture's key has to follow the
    // change before they are read again.
    key = again.key();
    EXPECT_EQ(entries(), before);
    // Not the old list sealed again: its plain text would give the new key stream away.
    EXPECT_NE(UnsealText(key, fileBytes(tollivar::testing::data2())),
              UnsealText(DeriveKey(Password), oldKeyList));
    EXPECT_FALSE(again.verify().damaged());
}

// A window or command signed in before the change, and acting after it, is told what happened.
TEST_F(MasterPassword, OneSignedInBeforeTheChangeIsToldItHappened) {
    add({"Bank", "otter", "fish123", "river"});
    // Two handles on one vault: this one keeps the key from before the change, while the other
    // makes the change behind its back.
    Vault before = signedIn(User, Password);
    Vault changing = signedIn(User, Password);
    ASSERT_TRUE(changing.changeMasterPassword(Password, NewPassword, NewPassword).ok());
    // Taken after the change, so the comparison at the end shows that the outdated handle's add
    // and removal wrote nothing over the newly sealed files.
    const auto after = vaultBytes();
    // One read and two writes, since a handle with an outdated key must be stopped on either path.
    const std::function<void()> uses[] = {
        [&] { before.titles(); },
        [&] {
            before.add({"Mail", "otter", "pebble", ""});
        },
        [&] { before.removeTitled("Bank"); },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "no failure";
        } catch (const VaultError& e) {
            EXPECT_NE(std::string(e.what()).find("master password of this vault was changed"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(vaultBytes(), after);
}

TEST_F(MasterPassword, ARefusalChangesNothing) {
    add({"Bank", "otter", "fish123", "river"});
    Vault vault = signedIn(User, Password);
    const auto before = vaultBytes();
    // What is typed as the current password, the new one and its confirmation, with the reason
    // expected. Apart from the confirmation case, the new password is repeated exactly, so a
    // mismatch can't be what gets it refused. In the last case the accented letter is the two
    // bytes C3 A9 in UTF-8, and the password is refused as not storable.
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
        // One handle serves all the cases, so it must still hold the old key after each refusal,
        // or the next case would start from another state.
        EXPECT_EQ(vault.key(), DeriveKey(Password));
    }
}

TEST_F(MasterPassword, TheSignInKeepsHowStrongTheMasterPasswordIsAndTheChangeJudgesTheNewOne) {
    Vault vault = signedIn(User, Password);
    ASSERT_TRUE(vault.masterPasswordScore().has_value());
    // The fixture's password has to score below Enough, or the rise after the change would prove
    // nothing.
    EXPECT_LT(*vault.masterPasswordScore(), strength::Enough);
    const char* strong = "correct horse battery staple lantern quarry";
    ASSERT_TRUE(vault.changeMasterPassword(Password, strong, strong).ok());
    EXPECT_GE(*vault.masterPasswordScore(), strength::Enough);
    // A handle made from a key alone has seen no password to judge, so it has no score rather than
    // a low one.
    EXPECT_FALSE(Vault::forKey(vault.key()).masterPasswordScore().has_value());
}

TEST_F(MasterPassword, ABackupFromBeforeTheChangeIsRestoredWithItsOwnMasterPassword) {
    add({"Bank", "otter", "fish123", "river"});
    Vault vault = signedIn(User, Password);
    vault.backup();
    const auto atBackup = vaultBytes();
    ASSERT_TRUE(vault.changeMasterPassword(Password, NewPassword, NewPassword).ok());
    const auto changed = vaultBytes();

    // The backup is sealed under the old password while the handle now holds the new key. With no
    // password given, or a wrong one, the restore must stop before it touches the files or the
    // handle's key.
    for (const std::optional<std::string_view> given :
         {std::optional<std::string_view>(), std::optional<std::string_view>("not that one")}) {
        EXPECT_THROW(vault.restore(given), BackupOfAnotherPassword);
        EXPECT_EQ(vaultBytes(), changed);
        EXPECT_EQ(vault.key(), DeriveKey(NewPassword));
    }

    // The restore brings back the credentials along with the entries, so the old password signs in
    // again and the new one is refused. The handle takes on the old key as well.
    vault.restore(std::string_view(Password));
    EXPECT_EQ(vaultBytes(), atBackup);
    EXPECT_EQ(vault.key(), DeriveKey(Password));
    EXPECT_EQ(Vault::signIn(User, NewPassword).result, SignInResult::Refused);
    EXPECT_EQ(signedIn(User, Password).records().size(), 1U);
}

// A set from before check files has nothing but its own bytes to tell another master
// password from damage: the first is refused as another password's, the second as damaged.
TEST_F(MasterPassword, ARestoreTellsABackupOfAnotherPasswordFromADamagedOne) {
    struct Case {
        const char* what;
        bool checkFile;       // kept beside the backup set
        bool changed;         // the master password changed since the backup
        bool damaged;         // the backup's credentials cut short
        const char* given;    // the backup password given, or none
        bool anotherPassword; // BackupOfAnotherPassword, not a plain refusal
    };
    for (const Case& c : {
             Case{"checked, none given", true, true, false, nullptr, true},
             Case{"checked, a wrong one given", true, true, false, "not that one", true},
             Case{"unchecked, none given", false, true, false, nullptr, true},
             Case{"unchecked, a wrong one given", false, true, false, "not that one", true},
             Case{"unchecked and damaged", false, false, true, nullptr, false},
         }) {
        SCOPED_TRACE(c.what);
        // Each case gets a home and account of its own, because the backup, the removed check file
        // and the changed password would otherwise carry over into the next.
        const tollivar::testing::TempHome fresh;
        ASSERT_TRUE(account::signUp(User, Password, Password));
        const VaultPaths paths = VaultPaths::current();
        Vault vault = signedIn(User, Password);
        ASSERT_TRUE(vault.add({"Bank", "otter", "fish123", "river"}).added());
        vault.backup();
        if (!c.checkFile) {
            std::filesystem::remove(paths.backupCheckFile());
        }
        if (c.damaged) {
            // The first backup file is the credentials; half of it is kept, so the file is present
            // but can't be whole. The password is unchanged in this case, which leaves damage as
            // the only cause for the refusal.
            const std::string credentials = fileBytes(paths.backupFiles()[0]);
            writeFileAtomically(paths.backupFiles()[0],
                                std::string_view(credentials).substr(0, credentials.size() / 2));
        }
        // Follows the password in force, so that the key check after the refused restore holds for
        // cases with and without a change.
        const char* current = Password;
        if (c.changed) {
            ASSERT_TRUE(vault.changeMasterPassword(Password, NewPassword, NewPassword).ok());
            current = NewPassword;
        }
        const auto before = vaultBytes();
        const std::optional<std::string_view> given =
            c.given ? std::optional<std::string_view>(c.given) : std::nullopt;
        // The handler for BackupOfAnotherPassword stands before the general one, so a
        // wrong-password refusal can't be taken for a plain VaultError. Each handler then checks
        // that its kind of refusal was the one expected.
        try {
            vault.restore(given);
            ADD_FAILURE() << "restored";
        } catch (const BackupOfAnotherPassword&) {
            EXPECT_TRUE(c.anotherPassword) << "a damaged backup taken for another password's";
        } catch (const VaultError&) {
            EXPECT_FALSE(c.anotherPassword) << "not told that the backup's password is needed";
        }
        EXPECT_EQ(vaultBytes(), before);
        EXPECT_EQ(vault.key(), DeriveKey(current));
        // The refused attempt must not have spoiled the backup: the password it was made under
        // still restores it, with or without the check file. The damaged case is left out here,
        // being the only one without a change.
        if (c.changed) {
            vault.restore(std::string_view(Password));
            EXPECT_EQ(vault.key(), DeriveKey(Password));
            EXPECT_EQ(signedIn(User, Password).records().size(), 1U);
        }
    }
}

TEST_F(MasterPassword, TheAuditNamesAWeakMasterPasswordFirstAndNeverThePassword) {
    add({"Bank", "otter", "fish123", "river"});
    const char* weakOne = "otterotter1";
    Vault vault = signedIn(User, Password);
    ASSERT_TRUE(vault.changeMasterPassword(Password, weakOne, weakOne).ok());
    const audit::Report weak = audit::audit(vault);
    ASSERT_TRUE(weak.masterPassword.has_value());
    EXPECT_EQ(weak.masterPassword->score, *vault.masterPasswordScore());
    EXPECT_NE(weak.masterPassword->advice.find("change it"), std::string::npos);
    EXPECT_EQ(weak.masterPassword->advice.find(weakOne), std::string::npos);
    // The entries' part of the report is as it ever was.
    EXPECT_EQ(weak.findings.size(), 1U);
    // The whole report counts as many entries needing attention as an audit of the records alone,
    // so the weak master password isn't added to that number.
    EXPECT_EQ(weak.needingAttention(), audit::auditRecords(vault.records()).needingAttention());

    struct Case {
        const char* what;
        std::optional<strength::Score> score;
        bool named;
    };
    // Enough is the boundary: a score below it is named, while Enough itself and anything above
    // are not. A missing score gives no finding, since nothing is known about the password.
    for (const Case& c : {
             Case{"a handle made from a key alone", std::nullopt, false},
             Case{"fair, one step short", strength::Score::Fair, true},
             Case{"strong enough", strength::Enough, false},
             Case{"very strong", strength::Score::VeryStrong, false},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(audit::masterPasswordFinding(c.score).has_value(), c.named);
    }
    EXPECT_FALSE(audit::audit(Vault::forKey(vault.key())).masterPassword.has_value());
    const char* strong = "correct horse battery staple lantern quarry";
    // The current password is weakOne by now, not the fixture's, because of the change made
    // earlier in this test.
    ASSERT_TRUE(vault.changeMasterPassword(weakOne, strong, strong).ok());
    EXPECT_FALSE(audit::audit(vault).masterPassword.has_value());
}

// The files after a change, opened by the format's own description rather than by the
// program's readers: the sizes it gives, the key list of fifty settings, the credentials
// record and every entry under the new key.
TEST_F(MasterPassword, TheChangedFilesHaveTheirSizesAndOpenByHand) {
    namespace byHand = tollivar::testing::byHand;
    struct Case {
        const char* what;
        std::vector<FieldList> entries;
    };
    // The empty vault is a case of its own because its entry file must come out with no bytes at
    // all, while the key list and credentials are still written in full.
    for (const Case& c : {
             Case{"no entries", {}},
             Case{"three entries",
                  {{"Bank", "otter", "fish123", "river"},
                   {"Mail", "", "pebble", ""},
                   {"Notes", "me", "pw three", "kept"}}},
         }) {
        SCOPED_TRACE(c.what);
        const tollivar::testing::TempHome fresh;
        ASSERT_TRUE(account::signUp(User, Password, Password));
        Vault vault = signedIn(User, Password);
        for (const FieldList& entry : c.entries) {
            ASSERT_TRUE(vault.add(entry).added());
        }
        ASSERT_TRUE(vault.changeMasterPassword(Password, NewPassword, NewPassword).ok());
        const Key newKey = DeriveKey(NewPassword);

        // The same size is expected in both cases, as the key list doesn't grow with the entries.
        EXPECT_EQ(fileBytes(tollivar::testing::data2()).size(), 32749U);
        const std::vector<std::string> keys = byHand::keyList(newKey);
        ASSERT_EQ(keys.size(), 50U);
        for (const std::string& setting : keys) {
            EXPECT_EQ(setting.size(), byHand::SettingLength);
        }

        const std::string credentials = byHand::joinFields({User, NewPassword});
        // A sealed record takes 655 bytes more than its plain text, and this file holds just one
        // record, so no separator is counted.
        EXPECT_EQ(fileBytes(tollivar::testing::data1()).size(), credentials.size() + 655);
        const auto credentialRecords = byHand::openRecordFile(newKey, tollivar::testing::data1());
        ASSERT_EQ(credentialRecords.size(), 1U);
        EXPECT_EQ(credentialRecords[0].text, credentials);

        // Starts from the single bytes between records, one fewer than there are entries. Three
        // entries give 2 + 3 * 655 = 1967 bytes plus the lengths of their joined texts. The empty
        // case is set apart because 0 - 1 would wrap around in an unsigned size.
        std::size_t size = c.entries.empty() ? 0 : c.entries.size() - 1;
        std::vector<std::string> expected;
        for (const FieldList& entry : c.entries) {
            expected.push_back(byHand::joinFields(entry));
            size += expected.back().size() + 655;
        }
        EXPECT_EQ(fileBytes(tollivar::testing::data3()).size(), size);
        std::vector<std::string> opened;
        for (const auto& record : byHand::openRecordFile(newKey, tollivar::testing::data3())) {
            opened.push_back(record.text);
        }
        // Comparing whole lists checks the order and number of the records as well as their text.
        EXPECT_EQ(opened, expected);
    }
}
