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

TEST(ShareRules, TitlesNoEntryHasAreNamedWithTheOneDifferingOnlyInCase) {
    using tollivar::sharing::unmatchedTitles;
    const std::vector<std::string_view> vault{"GitHub", "Bank", "bank", "Mail"};
    const std::string tail = " Correct the titles, letter case included, and share again.";
    const struct {
        const char* name;
        std::vector<std::string> asked;
        std::string said;
    } cases[] = {
        {"every title an entry's", {"GitHub", "bank", "Bank"}, ""},
        {"nothing asked", {}, ""},
        {"unknown", {"nosuch"}, "No share file was written: no entry is titled nosuch." + tail},
        {"differs in case",
         {"github"},
         "No share file was written: no entry is titled github; did you mean GitHub?" + tail},
        // The first title of the vault with that case is offered.
        {"two near matches",
         {"BANK"},
         "No share file was written: no entry is titled BANK; did "
         "you mean Bank?" +
             tail},
        {"spaces are no near match",
         {" Mail"},
         "No share file was written: no entry is titled  Mail." + tail},
        {"known and unknown, in the order asked, each once",
         {"Mail", "github", "nosuch", "github"},
         "No share file was written: no entry is titled github; did you mean GitHub? No entry is "
         "titled nosuch." +
             tail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unmatchedTitles(c.asked, vault), c.said) << c.name;
    }
}

TEST(ShareRules, CountsAreSaidInTheSingularAndThePlural) {
    using tollivar::sharing::importedCount;
    using tollivar::sharing::sharedCount;
    EXPECT_EQ(sharedCount(3, 2), "3 entries shared with 2 recipients");
    EXPECT_EQ(sharedCount(1, 1), "1 entry shared with 1 recipient");
    EXPECT_EQ(sharedCount(0, 1), "0 entries shared with 1 recipient");

    using Titles = std::vector<std::string>;
    const std::string skippedWhy = " (a title the vault has already)";
    const std::string unstorableWhy = " (a title, user name or password holding a control "
                                      "character that Tollivar cannot store there)";
    const struct {
        std::size_t added;
        Titles skipped;
        Titles unstorable;
        std::string said;
    } cases[] = {
        {4, {}, {}, "Imported 4 entries."},
        {1, {}, {}, "Imported 1 entry."},
        {0, {}, {}, "Imported no entries: the share file holds none."},
        {4, {"Bank"}, {}, "Imported 4 entries; 1 left out: \"Bank\"" + skippedWhy + "."},
        {0,
         {"alpha", " beta"},
         {},
         "Imported no entries; 2 left out: \"alpha\", \" beta\"" + skippedWhy + "."},
        // A stored line break in a title shows as a space.
        {1,
         {"Bank"},
         {"two\x1Flines"},
         "Imported 1 entry; 2 left out: \"Bank\"" + skippedWhy + "; \"two lines\"" + unstorableWhy +
             "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importedCount(c.added, c.skipped, c.unstorable), c.said) << c.said;
    }
}
