/*
 * Checks the rule for a new entry's title: DescriptionCheck returns true to refuse one that is
 * shorter than 3 or longer than 30 characters, or that matches a stored title when case is
 * ignored.
 */
#include "modules/PassGen.h"
#include "modules/Password_Read_Write.h"
#include "platform/Errors.h"
#include "support/TempVault.h"

#include <filesystem>

using namespace tollivar;
using PassGen::DescriptionCheck;

class DescriptionRule : public tollivar::testing::VaultTest {};

TEST_F(DescriptionRule, LengthsCountCharactersInAnEmptyOrFullVault) {
    const std::pair<std::string, bool> cases[] = {
        {"ab", true},
        {"abc", false},
        {std::string(30, 'x'), false},
        {std::string(31, 'x'), true},
        {"   ", false},
        {"\xC3\xA9\xC3\xA9", true},                   // two characters in four bytes
        {"\xC3\xA9\xC3\xA9\xC3\xA9", false},          // three characters
        {"\xF0\x9F\x94\x91\xF0\x9F\x94\x91x", false}, // characters beyond the BMP count once
    };
    // The empty vault comes first, since the entry added for the second turn stays.
    for (bool filled : {false, true}) {
        if (filled) {
            add({"stored", "", "pw", ""});
        }
        for (const auto& [title, refused] : cases) {
            EXPECT_EQ(DescriptionCheck(title, key), refused) << title << " filled " << filled;
        }
    }
}

TEST_F(DescriptionRule, ATitleInUseIgnoringCaseIsRefused) {
    add({"GitHub", "", "pw", ""});
    add({"mail", "", "pw", ""});
    EXPECT_TRUE(DescriptionCheck("github", key));
    EXPECT_TRUE(DescriptionCheck("MAIL", key));
    // A leading space counts, so this is a different title.
    EXPECT_FALSE(DescriptionCheck(" mail", key));
    EXPECT_FALSE(DescriptionCheck("gitlab", key));
}

TEST_F(DescriptionRule, ALongStoredTitleIsReadWhole) {
    const std::string longTitle(80, 'q');
    add({longTitle, "", "pw", ""});
    add({"short", "", "pw", ""});
    // Found only if the reader gets past the 80-character title to the next record; storing does
    // not apply the 30-character limit.
    EXPECT_TRUE(DescriptionCheck("SHORT", key));
    EXPECT_EQ(Password_Read_Write::GetAllPasswordTitles(key),
              (std::vector<std::string>{longTitle, "short"}));
}

TEST_F(DescriptionRule, AMissingEntriesFileIsAnError) {
    std::filesystem::remove(tollivar::testing::data3());
    // The title is acceptable by length, so the error comes from reading the stored titles.
    EXPECT_THROW(DescriptionCheck("title", key), VaultError);
}
