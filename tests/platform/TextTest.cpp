/*
 * Compares the text helpers, and the size rule and transliterator that rest on Unicode data, with
 * expected results written out as bytes. The larger sets of cases are tables walked by one loop,
 * with the row named in the failure message. The tests share no state, except that one of them
 * holds a guard which makes ICU count as missing until that test ends.
 */
#include "platform/Text.h"

#include "entries/Rules.h"
#include "platform/Errors.h"
#include "platform/Transliterate.h"
#include "support/Faults.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

using namespace tollivar;
using tollivar::testing::ScopedIcuMissing;

// Each bad row breaks one rule: C0 AF spells 0x2F in two bytes where one is enough, ED A0 80
// decodes to U+D800, F4 90 80 80 to U+110000, and E2 82 announces three bytes but ends after two.
TEST(Text, Utf8IsCheckedAsTheStandardDefinesIt) {
    const struct {
        const char* trial;
        // A std::string, because the NUL row gives its length of 3; a plain char pointer would end
        // at the NUL and test only "a".
        std::string bytes;
        bool valid;
    } cases[] = {
        {"ASCII", "plain text", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x94\x91", true},
        {"a NUL byte", std::string("a\0b", 3), true},
        {"a lone continuation byte", "a\x80", false},
        {"an overlong slash", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short at the end", "ok \xE2\x82", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        EXPECT_EQ(text::isValidUtf8(c.bytes), c.valid);
    }
}

TEST(Text, LowerCaseMapsEachCodePointAlone) {
    EXPECT_EQ(text::lowerCase("Mail ACCOUNT"), "mail account");
    // The literal is split because a hex escape takes in every hex digit after it: the C of COLE
    // would become part of \x89.
    EXPECT_EQ(text::lowerCase("\xC3\x89"
                              "COLE"),
              "\xC3\xA9"
              "cole"); // ÉCOLE
    // A title compares the same whatever follows it: a closing capital sigma takes no
    // final form. ΟΔΟΣ:
    EXPECT_EQ(text::lowerCase("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"),
              "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83");
    EXPECT_EQ(text::lowerCase("a\xFF"
                              "B"),
              "a\xFF"
              "b"); // bytes that are not text stay
}

TEST(Text, DescribedCharactersNameTheirCodePoint) {
    // The second argument is a byte offset, not a count of characters: 3 is where the two bytes of
    // the last letter begin.
    EXPECT_EQ(text::describeCharacter("caf\xC3\xA9", 3), "\"\xC3\xA9\" (U+00E9)");
    EXPECT_EQ(text::describeCharacter("a\nb", 1), "a line break (U+000A)");
    EXPECT_EQ(text::describeCharacter("a\x01", 1), "the control character U+0001");
    EXPECT_EQ(text::describeCharacter("\xF0\x9F\x94\x91", 0), "\"\xF0\x9F\x94\x91\" (U+1F511)");
    EXPECT_EQ(text::describeCharacter("a\xFF", 1), "a byte that is not valid text (U+FFFD)");
}

TEST(Text, SizesAreWholeNumbersInAnyScriptsDigits) {
    const struct {
        const char* text;
        bool ok;
        int size;
    } cases[] = {
        {"12", true, 12},
        {"\xD9\xA1\xD9\xA2", true, 12}, // Arabic-Indic digits one and two
        {"\xEF\xBC\x99", true, 9},      // a full-width nine
        {"1\xC2\xBD", false, 0},        // a vulgar fraction is no digit
        {"12a", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compared only for accepted rows; the 0 in a refused row is filler and says nothing about
        // what sizeRule leaves here.
        int size = 0;
        EXPECT_EQ(rules::sizeRule(c.text, &size).ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(size, c.size);
        }
    }
}

TEST(Text, TransliterationGivesAsciiHoweverMuchTheTextGrows) {
    AsciiTransliterator ascii;
    EXPECT_EQ(ascii("Caf\xC3\xA9"), "Cafe");
    EXPECT_EQ(ascii("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"), "Moskva"); // Москва
    EXPECT_EQ(ascii("plain"), "plain");
    // Each Han character becomes a syllable, several times its length: the buffer grows.
    std::string han;
    for (int i = 0; i < 300; ++i) {
        han += "\xE4\xB8\xAD"; // 中
    }
    const std::string latin = ascii(han);
    EXPECT_TRUE(text::isAscii(latin));
    EXPECT_EQ(latin.rfind("zhong", 0), 0u) << latin.substr(0, 40);
    // 300 characters of three bytes are 900 bytes in, and "zhong" for each makes at least 1500
    // out, so the bound of 1200 holds only if the result outgrew its input.
    EXPECT_GT(latin.size(), 4 * 300u);
}

// Without ICU, every use of it says the same sentence, and text in ASCII needs none.
TEST(Text, WithoutIcuEveryUseSaysTheSameSentenceAndAsciiStillWorks) {
    // Stays in force to the end of the test, so the ASCII calls at the bottom also run without
    // ICU.
    const ScopedIcuMissing missing;

    const std::pair<const char*, std::function<void()>> uses[] = {
        {"lower case", [] { (void)text::lowerCase("\xC3\x89t\xC3\xA9"); }},
        {"a size in Arabic-Indic digits", [] { (void)rules::sizeRule("\xD9\xA2\xD9\xA0"); }},
        {"transliteration", [] { (void)AsciiTransliterator()("Caf\xC3\xA9"); }},
    };
    // Equal messages fall together in a set, so a size of one means that the uses which threw all
    // said the same; a use that throws nothing is reported in the loop.
    std::set<std::string> sentences;
    for (const auto& [use, call] : uses) {
        SCOPED_TRACE(use);
        try {
            call();
            ADD_FAILURE() << "nothing thrown";
        } catch (const Error& e) {
            sentences.insert(e.what());
        }
    }
    ASSERT_EQ(sentences.size(), 1u);
    EXPECT_NE(sentences.begin()->find("Unicode library ICU"), std::string::npos);

    int size = 0;
    EXPECT_TRUE(rules::sizeRule("20", &size).ok());
    EXPECT_EQ(size, 20);
    EXPECT_EQ(text::lowerCase("Mail ACCOUNT"), "mail account");
    EXPECT_EQ(AsciiTransliterator()("plain"), "plain");
}

// Lengths in the journal and the check file: digits alone, within 64 bits.
TEST(Text, ACountIsDigitsAloneThatFitIn64Bits) {
    // The largest accepted value is 2^64 - 1 and the next number is refused. The optional keeps a
    // count of 0 apart from a refusal.
    const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"8000", 8000},
        {"18446744073709551615", 18446744073709551615u},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& [digits, count] : cases) {
        EXPECT_EQ(tollivar::text::parseCount(digits), count) << digits;
    }
}

// What the command line prints from outside the vault: nothing in it steers the terminal.
TEST(Text, ControlCharactersAreShownNotSent) {
    const struct {
        std::string_view text;
        // The limit counts characters as shown, escapes included: "bell\x07 del\x7F" written out
        // is 8 + 4 + 4 = 16, so it just fits and the rest gives way to an ellipsis, which comes on
        // top of the limit. Text that fits exactly gets no ellipsis.
        std::size_t most;
        std::string_view shown;
    } cases[] = {
        {"GitHub", std::string_view::npos, "GitHub"},
        {"a\tb\nc", std::string_view::npos, "a\tb\nc"},
        {"\x1b[2Jgone", std::string_view::npos, "\\x1B[2Jgone"},
        {"bell\x07 del\x7f nul\0!", 16, "bell\\x07 del\\x7F\u2026"},
        {"csi \xc2\x9b"
         "31m",
         std::string_view::npos, "csi \\u009B31m"},
        {"caf\xc3\xa9 \xff\xfe", std::string_view::npos, "caf\xc3\xa9 \\xFF\\xFE"},
        {"abcdef", 3, "abc\u2026"},
        {"abc", 3, "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tollivar::text::withControlsShown(c.text, c.most), c.shown) << c.text;
    }
}
