/*
 * Checks two rules for sharing: the least length of a common password, and how a typed list of
 * names is cut into pieces.
 */
#include "entries/ShareRules.h"
#include "entries/Rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tollivar::sharing::cutAtCommas;

TEST(ShareRules, ACommonPasswordIsCountedInCharactersNotBytes) {
    const std::string e = "\xC3\xA9"; // two bytes, one character
    std::string elevenWide, twelveWide;
    for (int i = 0; i < 11; ++i) {
        elevenWide += e;
    }
    // Eleven wide characters take 22 bytes and must still fail; the twelfth makes 24 bytes and
    // passes.
    twelveWide = elevenWide + e;
    const struct {
        std::string password;
        bool enough;
    } cases[] = {
        {"", false},
        {"eleven char", false},
        {"twelve chars", true},
        {std::string(12, ' '), true},
        {elevenWide, false}, // 22 bytes
        {twelveWide, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tollivar::rules::commonPasswordRule(c.password).ok(), c.enough)
            << '"' << c.password << '"';
    }
}

TEST(ShareRules, NamesAreCutAtEveryCommaAndKeptAsTyped) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(cutAtCommas("Ann"), Pieces{"Ann"});
    // Spaces stay, and a comma at the end leaves an empty piece behind it, so two commas give
    // three pieces.
    EXPECT_EQ(cutAtCommas("Ann, Bo ,"), (Pieces{"Ann", " Bo ", ""}));
    EXPECT_EQ(cutAtCommas(","), (Pieces{"", ""}));
    EXPECT_EQ(cutAtCommas(""), Pieces{""});
}
