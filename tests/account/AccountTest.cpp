/*
 * Exercises accounts from the sign-up rules, through the files on disk, to signing in. Sign-up
 * cases run in a temporary home of their own, call account::signUp, then look at the result both
 * through the library and straight through the file system. The Credentials cases start from the
 * account their fixture provides. A refusal comes back as a verdict with a reason and must leave
 * the disk as it was, while a failed write throws VaultError and must leave no account behind.
 * TempHome has to be constructed before path helpers such as data1() are used.
 */
#include "account/Account.h"
#include "cipher/Alphabet.h"
#include "formats/UserKeyList.h"
#include "modules/LoginScreenResponse.h"
#include "modules/Password_Read_Write.h"
#include "modules/SignUpResponse.h"
#include "platform/Errors.h"
#include "support/Faults.h"
#include "support/TempVault.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include <algorithm>
#include <filesystem>
#include <map>

using namespace tollivar;
using namespace LoginScreenResponse;
using tollivar::testing::data1;
using tollivar::testing::data2;
using tollivar::testing::data3;
using tollivar::testing::fileBytes;
using tollivar::testing::ScopedWriteFault;
using tollivar::testing::TempHome;

namespace {

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

} // namespace

TEST(SignUpRules, AcceptOnlyWhatTheRulesAllow) {
    // The lengths sit on the limits: 50 characters is the longest user name accepted, 51 is
    // already too long, and a password of 200 is still within bounds.
    const std::string n50(50, 'n'), n51(51, 'n'), p200(200, 'p');
    struct Case {
        std::string user, password, confirmation;
        bool accepted;
    };
    // Each refused row breaks one rule and keeps the others, so a failure points at the rule
    // concerned. The comma is refused in the user name alone, and "UserName" is allowed as
    // password for "username" because the two are compared with regard to case.
    const Case cases[] = {
        {"8 chars!", "password", "password", true},
        {"7 chars", "password", "password", false},
        {n50, "password", "password", true},
        {n51, "password", "password", false},
        {"username", "7 chars", "7 chars", false},
        {"username", p200, p200, true},
        {",username", "password", "password", false},
        {"user,name", "password", "password", false},
        {"username,", "password", "password", false},
        {"username", "pass,word", "pass,word", true},
        {"username", "username", "username", false},
        {"username", "UserName", "UserName", true},
        {"username", "password", "Password", false},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "password", "password",
         true}, // eight characters in sixteen bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignUpResponse::CheckMainPassword(c.user, c.password, c.confirmation), c.accepted)
            << c.user << " / " << c.password;
    }
}

TEST(SignUp, CreatesTheFoldersAndAnEmptyVault) {
    TempHome home;
    EXPECT_FALSE(CheckUser());
    ASSERT_TRUE(account::signUp("new user", "master password", "master password"));
    EXPECT_TRUE(CheckUser());
    for (const char* sub : {"Export", "Import", "Backup"}) {
        EXPECT_TRUE(std::filesystem::is_directory(exchangeFolder() + "/" + sub));
    }
    // A vault without entries is a file of no bytes, not an enciphered empty list, so code reading
    // it has to accept zero length.
    EXPECT_EQ(fileBytes(data3()).size(), 0u);
    EXPECT_EQ(fileBytes(data2()).size(), 32749u);
    const Key key = DeriveKey("master password");
    // Under the key derived from the master password, the credentials file holds one line: user
    // name, separator, master password. This is the stored format, so changing it affects accounts
    // already on disk.
    EXPECT_EQ(
        Password_Read_Write::ReadDecrypt(data1(), key),
        std::vector<std::string>{"new user" + std::string(FieldSeparator) + "master password"});
    EXPECT_TRUE(CheckCredentials("new user", "master password", key));
}

TEST(SignUp, RefusedByTheRulesTouchesNothing) {
    TempHome home;
    // Five characters are below the minimum of eight. The refusal has to come before either the
    // data folder or the exchange folders are made.
    EXPECT_FALSE(account::signUp("short", "master password", "master password"));
    EXPECT_FALSE(exists(home.path() + "/AppData"));
    EXPECT_FALSE(exists(home.path() + "/Desktop"));
}

TEST(SignUp, UnstorableCharactersAreRefusedBeforeAnythingIsCreated) {
    // Both pairs satisfy the length rules, with names of nine characters and a password of
    // fifteen, so the storage check is what refuses them. CheckMainPassword by itself lets a
    // multi-byte name through; signUp does not.
    const std::pair<const char*, const char*> cases[] = {{"us\xC3\xA9r name", "master password"},
                                                         {"user name", "master\tpassword"}};
    for (const auto& [user, password] : cases) {
        TempHome home;
        EXPECT_EQ(account::signUp(user, password, password).reason, rules::Reason::NotStorable);
        EXPECT_FALSE(exists(home.path() + "/AppData"));
        EXPECT_FALSE(CheckUser());
    }
}

// A sign-up never replaces a vault: with any of its files there (Data1.dat deleted by
// mistake, say), it is refused, naming them, and every file stays as it was.
TEST(SignUp, IsRefusedWhileAnyVaultFileIsThere) {
    // Each row lists the files left in place, and the rest are deleted after a normal sign-up. The
    // one-file rows show that any single file is enough to block a new account.
    const std::vector<std::vector<std::string>> kept = {{"Data1.dat", "Data2.dat", "Data3.dat"},
                                                        {"Data2.dat", "Data3.dat"},
                                                        {"Data2.dat"},
                                                        {"Data3.dat"},
                                                        {"Data1.dat"}};
    for (const std::vector<std::string>& files : kept) {
        TempHome home;
        ASSERT_TRUE(account::signUp("first user", "first password", "first password"));
        // Sign-up leaves data3() empty, so it is given content here; otherwise replacing it with a
        // new empty vault would go unnoticed in the byte comparison.
        Password_Read_Write::WriteEncrypt(data3(), "an entry", DeriveKey("first password"));
        std::map<std::string, std::string> before;
        for (const std::string name : {"Data1.dat", "Data2.dat", "Data3.dat"}) {
            const std::string path = FileHandling::HomeDir(name);
            if (std::find(files.begin(), files.end(), name) == files.end()) {
                std::filesystem::remove(path);
            } else {
                before[path] = fileBytes(path);
            }
        }
        const rules::Verdict refused =
            account::signUp("second user", "second password", "second password");
        EXPECT_EQ(refused.reason, rules::Reason::VaultFilesExist);
        const std::string sentence = rules::message(refused);
        for (const std::string& name : files) {
            EXPECT_NE(sentence.find(name), std::string::npos) << sentence;
        }
        // The same refusal is available without a user name or password, so it can be asked for
        // before either is entered.
        EXPECT_FALSE(account::signUpPossible().ok());
        for (const auto& [path, bytes] : before) {
            EXPECT_EQ(fileBytes(path), bytes) << path;
        }
    }
}

TEST(SignUp, AFailedWriteLeavesNoHalfMadeVault) {
    for (const char* failing : {"Data2.dat", "Data3.dat", "Data1.dat"}) {
        SCOPED_TRACE(failing);
        TempHome home;
        // Only the commit of the chosen file fails, so files committed before it have to be
        // removed again by signUp. The fault is declared after the home and is therefore lifted
        // before the home is destroyed.
        ScopedWriteFault fault([&](const std::string& path, WriteStep step) {
            return step == WriteStep::Commit && path == FileHandling::HomeDir(failing);
        });
        EXPECT_THROW(account::signUp("new user", "master password", "master password"), VaultError);
        EXPECT_FALSE(CheckUser());
        EXPECT_FALSE(exists(data2()));
        EXPECT_FALSE(exists(data3()));
    }
}

TEST(SignUp, TheVaultIsPrivateToItsOwner) {
    TempHome home;
    ASSERT_TRUE(account::signUp("new user", "master password", "master password"));
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(dataFolder()).permissions(), fs::perms::owner_all);
    // Writes data3() again so that the owner-only mode is also checked on a file replaced after
    // sign-up, not just on freshly created ones.
    Password_Read_Write::WriteEncrypt(data3(), "an entry", DeriveKey("master password"));
    for (const std::string& file : {data1(), data2(), data3()}) {
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << file;
    }
}

class Credentials : public tollivar::testing::VaultTest {};

TEST_F(Credentials, MatchOnlyTheExactUserNameAndPassword) {
    const Key wrongKey = DeriveKey("wrong password");
    struct Case {
        const char* user;
        const char* password;
        // Points at the fixture's key or at wrongKey, both of which outlive the table.
        const Key* with;
        bool accepted;
    };
    // The user name must match in letter case and trailing spaces. The last row pairs a wrong
    // password with the right key: the file can be decrypted, so only the comparison of the
    // password itself can refuse it.
    const Case cases[] = {
        {User, Password, &key, true},          {"Test User", Password, &key, false},
        {"test user ", Password, &key, false}, {User, "wrong password", &wrongKey, false},
        {User, "wrong password", &key, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckCredentials(c.user, c.password, *c.with), c.accepted)
            << c.user << " / " << c.password;
    }
}

TEST_F(Credentials, AnEmptyOrMissingCredentialsFileAnswersFalse) {
    // The damage adds up from step to step: first data1() is empty, then data2() is gone as well,
    // then data1() too. Each state must give false rather than an exception.
    writeFileAtomically(data1(), "");
    EXPECT_FALSE(CheckCredentials(User, Password, key));
    std::filesystem::remove(data2());
    EXPECT_FALSE(CheckCredentials(User, Password, key));
    std::filesystem::remove(data1());
    EXPECT_FALSE(CheckCredentials(User, Password, key));
}

// Such an account could never sign in, nor be made again: the separator is refused.
TEST(SignUp, AUserNameOrMasterPasswordHoldingTheFieldSeparatorIsRefused) {
    const std::string separator(FieldSeparator);
    // The explicit std::string conversions give both pairs the same type, which the braced list
    // needs in order to be deduced.
    for (const auto& [user, password] :
         {std::pair{"odd" + separator + "name", std::string("master password")},
          std::pair{std::string("plain name"), "master" + separator}}) {
        TempHome home;
        EXPECT_EQ(account::signUp(user, password, password).reason,
                  rules::Reason::HoldsFieldSeparator);
        EXPECT_FALSE(exists(home.path() + "/AppData"));
    }
}

TEST(SignIn, ReportsWhatItFoundAndHandsOutAVaultOnlyWhenSignedIn) {
    TempHome home;
    const SignInAttempt none = Vault::signIn("new user", "master password");
    EXPECT_EQ(none.result, SignInResult::NoAccount);
    EXPECT_FALSE(none.vault.has_value());

    ASSERT_TRUE(account::signUp("new user", "master password", "master password"));
    // With an account present, a wrong password gives Refused, distinct from the NoAccount above,
    // and still no vault.
    const SignInAttempt wrong = Vault::signIn("new user", "wrong password");
    EXPECT_EQ(wrong.result, SignInResult::Refused);
    EXPECT_FALSE(wrong.vault.has_value());

    const SignInAttempt right = Vault::signIn("new user", "master password");
    EXPECT_EQ(right.result, SignInResult::SignedIn);
    // Has to be an ASSERT: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(right.vault.has_value());
    EXPECT_EQ(right.vault->key(), DeriveKey("master password"));
    EXPECT_EQ(right.vault->user(), "new user");
    EXPECT_EQ(right.vault->paths().home(), home.path());
}
