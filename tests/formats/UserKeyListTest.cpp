/*
 * Checks that a new key list holds 50 generated settings sealed under the key it was made with,
 * and that key numbers and letters convert both ways.
 */
#include "formats/UserKeyList.h"
#include "cipher/EnigmaSetting.h"
#include "modules/EnigmaModule.h"
#include "modules/Password_Read_Write.h"
#include "platform/Errors.h"
#include "support/TempVault.h"
#include "vault/VaultPaths.h"

using namespace tollivar;
using namespace Password_Read_Write;
using tollivar::testing::TempHome;

TEST(UserKeyList, NewListIsFiftySettingsSealedIn32749Bytes) {
    TempHome home;
    createFolder(dataFolder());
    const Key key = DeriveKey("new master password");
    EnigmaModule::Default_Unique_User_EnigmaSettings(key);
    // 50 settings of 654 characters and 49 newlines between them: 32,700 + 49.
    EXPECT_EQ(readWholeFile(FileHandling::HomeDir("Data2.dat")).size(), 32749u);
    const UserKeyList list = ReadUserKeyList(key);
    ASSERT_EQ(list.size(), 50u);
    for (const std::string& setting : list) {
        ASSERT_EQ(setting.size(), SettingLength);
        EXPECT_TRUE(EnigmaSetting(setting).usesClosedForm());
    }
    // Opening the list with another key must be an error, not a list of nonsense.
    EXPECT_THROW(ReadUserKeyList(DeriveKey("another password")), CipherError);
}

TEST(UserKeyList, KeyLettersMapBothWays) {
    const std::pair<int, char> cases[] = {{0, 'a'}, {25, 'z'}, {26, 'A'}, {49, 'X'}};
    for (auto [number, letter] : cases) {
        EXPECT_EQ(MapNumAlpha(number), letter);
        EXPECT_EQ(MapAlphaNum(letter), number);
    }
    // Y and Z convert without an error although the list ends at 49, so a number from this
    // function still needs a range check before it picks a setting.
    EXPECT_EQ(MapAlphaNum('Y'), 50);
    EXPECT_EQ(MapAlphaNum('Z'), 51);
    for (char notALetter : {'0', '!', ' ', '\x1F'}) {
        EXPECT_THROW(MapAlphaNum(notALetter), VaultError) << notALetter;
    }
}

TEST(UserKeyList, MissingKeyListFails) {
    TempHome home;
    EXPECT_THROW(ReadUserKeyList(DeriveKey("whatever")), VaultError);
}
