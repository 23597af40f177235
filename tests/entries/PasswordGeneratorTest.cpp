#include "entries/PasswordGenerator.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace tollivar;

namespace {

// Written out here rather than taken from the code, so a wrong table there shows.
const std::string Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string Lower = "abcdefghijklmnopqrstuvwxyz";
const std::string Digits = "0123456789";
const std::string Symbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
const std::string Space = " ";
const std::string Alikes = "0O1lI|";

bool holdsAny(const std::string& password, const std::string& kind) {
    return password.find_first_of(kind) != std::string::npos;
}

std::string refusal(const GeneratorOptions& options) {
    try {
        generatePassword(options);
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(GeneratorOptions, EveryChosenKindAndNoOtherInEveryDraw) {
    const struct {
        const char* trial;
        GeneratorOptions options;
    } cases[] = {
        {"the defaults", {}},
        {"the defaults without look-alikes", {.noLookAlikes = true}},
        {"all five kinds in five characters", {.length = 5, .space = true}},
        {"all five without look-alikes", {.length = 12, .space = true, .noLookAlikes = true}},
        {"digits alone", {.length = 8, .upper = false, .lower = false, .symbols = false}},
        {"digits alone without look-alikes",
         {.length = 8, .upper = false, .lower = false, .symbols = false, .noLookAlikes = true}},
        {"the space alone",
         {.length = 3,
          .upper = false,
          .lower = false,
          .digits = false,
          .symbols = false,
          .space = true}},
        {"letters at the maximum", {.length = 50, .digits = false, .symbols = false}},
        {"symbols and space",
         {.length = 2, .upper = false, .lower = false, .digits = false, .space = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        const GeneratorOptions& o = c.options;
        const std::pair<bool, const std::string&> kinds[] = {{o.upper, Upper},
                                                             {o.lower, Lower},
                                                             {o.digits, Digits},
                                                             {o.symbols, Symbols},
                                                             {o.space, Space}};
        std::set<char> seen;
        for (int draw = 0; draw < 400; ++draw) {
            const std::string password = generatePassword(o);
            ASSERT_EQ(password.size(), static_cast<std::size_t>(o.length)) << password;
            for (const auto& [chosen, kind] : kinds) {
                ASSERT_EQ(holdsAny(password, kind), chosen) << '"' << password << '"';
            }
            if (o.noLookAlikes) {
                ASSERT_FALSE(holdsAny(password, Alikes)) << '"' << password << '"';
            }
            seen.insert(password.begin(), password.end());
        }
        // Every character of the chosen kinds comes up: none is left out by mistake.
        std::size_t expected = 0;
        for (const auto& [chosen, kind] : kinds) {
            for (const char ch : kind) {
                expected += chosen && !(o.noLookAlikes && holdsAny(std::string(1, ch), Alikes));
            }
        }
        EXPECT_EQ(seen.size(), expected);
    }
}

TEST(GeneratorOptions, TheFirstCharacterOfEachKindStandsAnywhere) {
    // The kinds are drawn one each first, then the order: each place holds a digit at times.
    const GeneratorOptions digitOnce{.length = 4, .upper = false, .symbols = false};
    std::set<std::size_t> places;
    for (int draw = 0; draw < 400; ++draw) {
        const std::string password = generatePassword(digitOnce);
        for (std::size_t i = 0; i < password.size(); ++i) {
            if (Digits.find(password[i]) != std::string::npos) {
                places.insert(i);
            }
        }
    }
    EXPECT_EQ(places.size(), 4u);
}

TEST(GeneratorOptions, RefusesNoKindAndLengthsItCannotKeep) {
    const struct {
        const char* trial;
        GeneratorOptions options;
        const char* says;
    } cases[] = {
        {"no kind",
         {.upper = false, .lower = false, .digits = false, .symbols = false},
         "at least one kind of character"},
        {"fewer characters than kinds", {.length = 3}, "needs at least 4 characters"},
        {"five kinds in four", {.length = 4, .space = true}, "needs at least 5 characters"},
        {"no length",
         {.length = 0, .upper = false, .digits = false, .symbols = false},
         "at least 1 character:"},
        {"a negative length", {.length = -5}, "needs at least 4 characters"},
        {"above the maximum", {.length = 51}, "at most 50 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trial);
        const std::string said = refusal(c.options);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}
