// The naming rule that the import and the merge share: a taken title gets the first free
// " (n)", compared without letter case, and still fits the longest title there may be.
#include "entries/FreeTitles.h"
#include "entries/Rules.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

using tollivar::FreeTitles;
using tollivar::rules::TitleMaximum;

namespace {

std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

std::vector<std::string> giveEach(FreeTitles& titles, const std::vector<std::string>& wanted) {
    std::vector<std::string> given;
    for (const std::string& title : wanted) {
        given.push_back(titles.give(title, lower(title)));
    }
    return given;
}

} // namespace

TEST(FreeTitles, ATakenTitleGetsTheFirstFreeNumberWhateverItsCase) {
    std::unordered_set<std::string> taken{"mail", "mail (2)", "x (3)"};
    FreeTitles titles(taken);
    EXPECT_EQ(giveEach(titles, {"Shop", "MAIL", "x", "x", "x", "SHOP", "Mail"}),
              (std::vector<std::string>{"Shop", "MAIL (3)", "x", "x (2)", "x (4)", "SHOP (2)",
                                        "Mail (4)"}));
    // Every title given is taken from then on, in lower case.
    EXPECT_EQ(taken,
              (std::unordered_set<std::string>{"mail", "mail (2)", "mail (3)", "mail (4)", "x",
                                               "x (2)", "x (3)", "x (4)", "shop", "shop (2)"}));
}

TEST(FreeTitles, ANumberedTitleIsCutToFitTheLongestTitle) {
    const std::string longest(TitleMaximum, 'a');
    std::unordered_set<std::string> taken;
    FreeTitles titles(taken);
    std::vector<std::string> given;
    for (int i = 0; i < 10; ++i) {
        given.push_back(titles.give(longest, longest));
    }
    EXPECT_EQ(given[0], longest);
    EXPECT_EQ(given[1], std::string(TitleMaximum - 4, 'a') + " (2)");
    EXPECT_EQ(given[9], std::string(TitleMaximum - 5, 'a') + " (10)");
    for (const std::string& title : given) {
        EXPECT_LE(title.size(), TitleMaximum) << title;
    }
    EXPECT_EQ(taken.size(), given.size());
}
