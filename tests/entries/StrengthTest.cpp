// The strength estimate: kinds of password people use, in the band each belongs to.
#include "entries/Strength.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tollivar;
using strength::Score;

TEST(Strength, PutsEachKindOfPasswordInItsBand) {
    struct Case {
        const char* what;
        std::string password;
        std::vector<std::string_view> userWords;
        // A range instead of one score, so the estimate may shift a little without breaking the
        // test. Where both ends are equal, the score is fixed.
        Score lowest, highest;
    };
    const Case cases[] = {
        {"a dictionary word", "sunshine", {}, Score::VeryWeak, Score::VeryWeak},
        {"a word with a digit", "dragon123", {}, Score::VeryWeak, Score::VeryWeak},
        {"a keyboard walk", "asdfghjkl", {}, Score::VeryWeak, Score::VeryWeak},
        {"a keyboard walk over rows", "1qaz2wsx3edc", {}, Score::VeryWeak, Score::Weak},
        {"a date", "1987-03-14", {}, Score::VeryWeak, Score::Weak},
        {"a date without separators", "14031987", {}, Score::VeryWeak, Score::Weak},
        {"a generated 16-character password",
         "Xk9#mP2!vQ7@zL4$",
         {},
         Score::Strong,
         Score::VeryStrong},
        {"a generated 50-character password",
         "r>8Qe,V2m!x{0Lp^s7K&d4W(z9N#b3T]c6H+g1J=f5Y*a0U~q!",
         {},
         Score::VeryStrong,
         Score::VeryStrong},
        {"the user name, which alone is fair", "river.otter.1987", {}, Score::Fair, Score::Fair},
        {"the user name, told",
         "river.otter.1987",
         {"river.otter.1987"},
         Score::VeryWeak,
         Score::VeryWeak},
        {"the user name in other case, told",
         "River.Otter.1987",
         {"river.otter.1987"},
         Score::VeryWeak,
         Score::VeryWeak},
        {"the title, told",
         "Bank of the River",
         {"", "Bank of the River"},
         Score::VeryWeak,
         Score::VeryWeak},
        {"empty", "", {}, Score::VeryWeak, Score::VeryWeak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const strength::Estimate estimate = strength::estimate(c.password, c.userWords);
        EXPECT_GE(estimate.score, c.lowest) << estimate.log10Guesses;
        EXPECT_LE(estimate.score, c.highest) << estimate.log10Guesses;
        // Both numbers describe the same estimate: 0.30103 is the base-10 logarithm of 2, so 40
        // bits are about 12.04 powers of ten.
        EXPECT_NEAR(estimate.log10Guesses, estimate.bits * 0.30103, 1e-3);
        // Relies on the scores being declared from weakest to strongest; fair is not enough,
        // strong is.
        EXPECT_EQ(estimate.enough(), estimate.score >= Score::Strong);
    }
}

TEST(Strength, EachScoreBeginsAtItsThreshold) {
    // A band is six powers of ten wide and its lower end belongs to it: 5.99 is still very weak, 6
    // is already weak. From 24 upwards there is no higher band, so 300 scores the same as 24.
    const std::pair<double, Score> cases[] = {
        {0, Score::VeryWeak},     {5.99, Score::VeryWeak}, {6, Score::Weak},
        {11.99, Score::Weak},     {12, Score::Fair},       {17.99, Score::Fair},
        {18, Score::Strong},      {23.99, Score::Strong},  {24, Score::VeryStrong},
        {300, Score::VeryStrong},
    };
    for (const auto& [log10Guesses, score] : cases) {
        EXPECT_EQ(strength::scoreFor(log10Guesses), score) << log10Guesses;
    }
    EXPECT_EQ(strength::word(Score::VeryWeak), "very weak");
    EXPECT_EQ(strength::word(Score::VeryStrong), "very strong");
}

TEST(Strength, ReadsAPasswordUpToANulAndLeavesItsUserWordsAlone) {
    // The length is given because a string built from the literal alone would end at the NUL: 8
    // characters, the NUL and 16 more make 25. The strong tail must add nothing, so the bits equal
    // those of "sunshine".
    const std::string cut("sunshine\0Xk9#mP2!vQ7@zL4$", 25);
    EXPECT_EQ(strength::estimate(cut).bits, strength::estimate("sunshine").bits);
    // An empty word would match everywhere; it is left out, not taken as a hint.
    const std::string_view empty[] = {""};
    // The bits are compared exactly, so even a slight influence of the empty word would show.
    EXPECT_EQ(strength::estimate("Xk9#mP2!vQ7@zL4$", empty).bits,
              strength::estimate("Xk9#mP2!vQ7@zL4$").bits);
}
