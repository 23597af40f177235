/*
 * Checks the password generator, the check on a length given as text, and the colours and hints of
 * input fields. PassCheck returns true to refuse a text. PasswordGen fills a password with random
 * printable characters and then overwrites four distinct positions, one for each class, so that no
 * class is missing. Scripted draws pin down the order in which it uses random numbers, and a fake
 * input field records what ColorChange sets.
 */
#include "modules/PassGen.h"

#include "cipher/Random.h"
#include "platform/Errors.h"
#include "support/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>

using namespace tollivar;

namespace {

// Written out here rather than taken from the code, so a wrong table there shows.
const std::string Specials = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ";

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isSpecial(char c) {
    return Specials.find(c) != std::string::npos;
}

} // namespace

TEST(PassCheck, AcceptsExactlyWholeNumbersFrom8To50) {
    struct Case {
        const char* text;
        bool refused;
    };
    // Leading zeros do not count against a number, so a limit on the text's length could not stand
    // in for a check of its value.
    const Case cases[] = {
        {"8", false},
        {"50", false},
        {"23", false},
        {"008", false},
        {"0000000000000000000000000000000000000000050", false},
        {"\xD9\xA1\xD9\xA2", false},         // Arabic-Indic 1 2
        {"\xE0\xA5\xA8\xE0\xA5\xAA", false}, // Devanagari 2 4
        {"4\xD9\xA2", false},                // scripts mixed: 42
        {"7", true},
        {"51", true},
        {"0", true},
        {"", true},
        {"+8", true},
        {"-8", true},
        {" 8", true},
        {"8 ", true},
        {"8.0", true},
        {"8a", true},
        {"ten", true},
        {"\xC2\xB2\xC2\xB2", true}, // superscript two twice
        {"1\xC2\xBD", true},        // 1 and a fraction one half
        {"\xE2\x85\xAB", true},     // Roman numeral twelve
        {"1234567890123456789012345678901234567890", true},
        {"9999999999999999999999999999999999999999", true},
        {"4294967304", true},           // 2^32 + 8: wraps to 8 in 32 bits
        {"18446744073709551624", true}, // 2^64 + 8: wraps to 8 in 64 bits
        {"1\xFF", true},                // invalid UTF-8
        {"\xD9", true},                 // cut-off sequence
        {"\xC0\xB8", true},             // overlong '8'
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PassGen::PassCheck(c.text), c.refused) << '"' << c.text << '"';
    }
    // Given with its length, because a plain C string would end at the NUL and the check would see
    // just 1.
    EXPECT_TRUE(PassGen::PassCheck(std::string_view("1\0", 2)));
}

TEST(PasswordGen, HoldsNPrintableCharactersWithEveryClass) {
    // The smallest and largest lengths PassCheck accepts.
    for (int n : {8, 50}) {
        SCOPED_TRACE(n);
        for (int round = 0; round < 2000; ++round) {
            const std::string password = PassGen::PasswordGen(n);
            ASSERT_EQ(password.size(), static_cast<std::size_t>(n));
            bool upper = false, digit = false, special = false, lower = false;
            for (char c : password) {
                ASSERT_GE(c, 32);
                ASSERT_LE(c, 126);
                upper |= isUpper(c);
                digit |= isDigit(c);
                special |= isSpecial(c);
                lower |= isLower(c);
            }
            ASSERT_TRUE(upper && digit && special && lower) << "round " << round;
        }
    }
}

// With four characters every position is forced once, so the four must never collide, and
// the special one shows which symbols the index can pick.
TEST(PasswordGen, FourCharactersAreOneOfEachClassAndSpecialsCoverTheTable) {
    std::set<char> specialsSeen;
    // Each round shows one of the 33 specials, so in 5,000 rounds each is expected about 150
    // times, and one that is missing is all but certainly out of the index's reach.
    for (int round = 0; round < 5000; ++round) {
        const std::string password = PassGen::PasswordGen(4);
        ASSERT_EQ(password.size(), 4u);
        int upper = 0, digit = 0, special = 0, lower = 0;
        for (char c : password) {
            upper += isUpper(c);
            digit += isDigit(c);
            lower += isLower(c);
            if (isSpecial(c)) {
                ++special;
                specialsSeen.insert(c);
            }
        }
        ASSERT_TRUE(upper == 1 && digit == 1 && special == 1 && lower == 1) << "round " << round;
    }
    EXPECT_EQ(specialsSeen, std::set<char>(Specials.begin(), Specials.end()));
}

TEST(PasswordGen, DrawsPositionsThenCodesThenUpperDigitSpecialLower) {
    for (int n : {4, 8, 50}) {
        for (std::uint64_t seed : {1u, 2u, 3u, 99u}) {
            SCOPED_TRACE(::testing::Message() << "n " << n << " seed " << seed);
            std::string generated;
            {
                // The generator runs on a script of its own, which ends with this block so that
                // the same draws can be replayed below.
                tollivar::testing::ScriptedRandom script(seed);
                generated = PassGen::PasswordGen(n);
            }
            tollivar::testing::ScriptedRandom script(seed);
            const auto last = static_cast<std::uint64_t>(n - 1);
            std::uint64_t a, b, c, d;
            // A clash redraws all four positions, not just the clashing one. For n = 4 only 24 of
            // the 256 combinations are distinct, so about eleven rounds are needed on average, and
            // a different way of retrying would soon lose step with the script.
            do {
                a = random::uniform(0, last);
                b = random::uniform(0, last);
                c = random::uniform(0, last);
                d = random::uniform(0, last);
            } while (a == b || a == c || a == d || b == c || b == d || c == d);
            std::string expected;
            // Positions that are overwritten below still use up a draw here; skipping them would
            // shift the later ones.
            for (int i = 0; i < n; ++i) {
                expected += static_cast<char>(random::uniform(32, 126));
            }
            expected[a] = static_cast<char>(random::uniform(65, 90));
            expected[b] = static_cast<char>(random::uniform(48, 57));
            // Both ends of uniform are included, so 0 to 32 covers the 33 entries.
            expected[c] = Specials[random::uniform(0, 32)];
            expected[d] = static_cast<char>(random::uniform(97, 122));
            EXPECT_EQ(generated, expected);
        }
    }
}

// Four distinct positions do not exist below four characters, so drawing until they differ would
// never end.
TEST(PasswordGen, RefusesSizesBelowFour) {
    for (int n : {3, 0, -1}) {
        EXPECT_THROW(PassGen::PasswordGen(n), Error) << n;
    }
}

namespace {

// Keeps the last value given to each setter. A property that was not set stays empty and so
// differs from any expected value.
struct FakeInput : InputLook {
    std::optional<Rgba> background, hintColor, cursor;
    std::optional<std::string> hint;

    void setBackgroundColor(Rgba color) override { background = color; }
    void setHintTextColor(Rgba color) override { hintColor = color; }
    void setCursorColor(Rgba color) override { cursor = color; }
    void setHintText(const std::string& text) override { hint = text; }
};

} // namespace

namespace tollivar {

// googletest finds this through the type's namespace, so it has to stand in tollivar, where Rgba
// is, for failures to show the colour values.
void PrintTo(const Rgba& c, std::ostream* out) {
    *out << '(' << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

} // namespace tollivar

TEST(ColorChange, SetsAllFourPropertiesOfEachLook) {
    const Rgba red{0.8, 0, 0, 1}, darkGrey{0.2, 0.2, 0.2, 1}, black{0, 0, 0, 1};
    const Rgba grey{0.5, 0.5, 0.5, 1}, accent{0, 171.0 / 255, 174.0 / 255, 1};
    const Rgba defaultBackground{45.0 / 255, 45.0 / 255, 45.0 / 255, 1};
    const Rgba custom{0.1, 0.2, 0.3, 0.4};

    struct Case {
        const char* name;
        // A plain function pointer, which only lambdas without captures convert to; that is why
        // the given colour is written out in its case instead of using custom.
        void (*call)(InputLook&);
        Rgba background, hintColor, cursor;
        std::string hint;
    };
    const Case cases[] = {
        {"error with text", [](InputLook& in) { PassGen::ColorChange(in, true, "Invalid Field"); },
         red, darkGrey, black, "Invalid Field"},
        {"error without text", [](InputLook& in) { PassGen::ColorChange(in, true); }, red, darkGrey,
         black, ""},
        {"normal with text", [](InputLook& in) { PassGen::ColorChange(in, false, "Username"); },
         defaultBackground, grey, accent, "Username"},
        {"normal without text", [](InputLook& in) { PassGen::ColorChange(in, false); },
         defaultBackground, grey, accent, ""},
        {"normal over a given colour",
         [](InputLook& in) {
             PassGen::ColorChange(in, false, "Title", {0.1, 0.2, 0.3, 0.4});
         },
         custom, grey, accent, "Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeInput input;
        // Set beforehand so that a call without text must clear the hint, not just leave it alone.
        input.hint = "previous hint";
        c.call(input);
        EXPECT_EQ(input.background, c.background);
        EXPECT_EQ(input.hintColor, c.hintColor);
        EXPECT_EQ(input.cursor, c.cursor);
        EXPECT_EQ(input.hint, c.hint);
    }
}
