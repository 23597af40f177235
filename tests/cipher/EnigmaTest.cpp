/*
 * Holds the cipher to its rule by comparing EnigmaMachine, and an EnigmaSetting with expanded
 * tables, against EnigmaMachineStepwise as the reference. Settings come from One_Setting_Generator
 * or from a table of hand-made ones with irregular pieces, and a helper turns a refusal into a
 * value so that refusals are compared like texts. Other cases check properties that need no
 * reference, such as reciprocity, the period of 96 and the order of the random draws. Settings
 * differ from run to run unless a ScriptedRandom is in force.
 */
#include "cipher/EnigmaSetting.h"
#include "cipher/Random.h"
#include "modules/EnigmaModule.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "support/EnigmaFixtures.h"
#include "support/EnigmaStepwise.h"
#include "support/ScriptedRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using EnigmaModule::EnigmaMachine;
using EnigmaModule::Ordered_List;
using namespace tollivar;
using tollivar::testing::EnigmaMachineStepwise;
using tollivar::testing::joinSetting;
using tollivar::testing::randomAlphabetText;

namespace {

// Two strings hold the same symbols equally often exactly when their sorted forms are equal, which
// is how pieces are recognised as permutations of the alphabet.
std::string sorted(std::string s) {
    std::sort(s.begin(), s.end());
    return s;
}

const std::string AlphabetSorted = sorted(std::string(Ordered_List));

// Copies each piece into a string of its own, so the result stays valid after the setting text is
// gone.
std::vector<std::string> splitAtSeparator(std::string_view setting) {
    const auto pieces = tollivar::text::split(setting, FieldSeparator);
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

// Plugboard halves 0-47 and 48-95 in order, rotors the alphabet, reflector halves 0-47
// and 95 down to 48.
std::string identityLikeSetting() {
    // The second reflector half is reversed so that place i of one half faces 95 - i in the other:
    // 0 pairs with 95 and 47 with 48. Symbol x is thus reflected to 95 - x, which gives the
    // formula used for this setting further down.
    const std::string alphabet(Ordered_List);
    std::string reflectorHalf1(alphabet.substr(48));
    std::reverse(reflectorHalf1.begin(), reflectorHalf1.end());
    return joinSetting({alphabet.substr(0, 48), alphabet.substr(48), alphabet, alphabet, alphabet,
                        alphabet.substr(0, 48), reflectorHalf1});
}

// Gives the transformed text, or nullopt when a CipherError refuses it, so two implementations
// agree if they return the same text or both refuse. The messages are not compared, and any other
// exception passes through and fails the test.
std::optional<std::string> outcome(std::string_view text, std::string_view setting, bool stepwise) {
    try {
        return stepwise ? EnigmaMachineStepwise(text, setting) : EnigmaMachine(text, setting);
    } catch (const CipherError&) {
        return std::nullopt;
    }
}

struct HandMadeSetting {
    const char* name;
    std::string setting;
    // The answer usesClosedForm() is expected to give for this setting.
    bool closedForm;
};

// Settings the generator never makes but the rule accepts or refuses in its own way: the
// corners where prepared tables could part from the rule.
std::vector<HandMadeSetting> handMadeSettings() {
    auto shuffled = [] {
        std::string p(Ordered_List);
        random::shuffle(p.begin(), p.end());
        return p;
    };
    // Overwrites one place with the symbol of another: the symbol at from then occurs twice, and
    // the one that stood at to is lost. The piece is taken by value, so the caller's permutation
    // stays whole.
    auto withRepeat = [](std::string piece, std::size_t from, std::size_t to) {
        piece[to] = piece[from];
        return piece;
    };
    // One permutation is cut into the plugboard halves, one into the reflector halves, and three
    // serve as rotors. They are drawn anew at each call.
    const std::string p = shuffled(), r = shuffled(), r1 = shuffled(), r2 = shuffled(),
                      r3 = shuffled();
    // The closed form is expected to survive irregular plugboards and reflectors, and a repeat in
    // rotor 2, but not a repeat in rotor 1 or 3 nor any rotor whose length is not 96. In the
    // repeat across the halves, place 60 becomes place 12 of the second half and copies place 5 of
    // the first. The overlong rotors have 97, 288 and 192 symbols; substr(0, 104) stops at the 96
    // that exist. The reflector lacking a symbol takes 47 from place 48 on and so drops the last
    // one.
    return {
        {"generated form",
         joinSetting({p.substr(0, 48), p.substr(48), r1, r2, r3, r.substr(0, 48), r.substr(48)}),
         true},
        {"plugboard repeats a symbol: first occurrence wins",
         joinSetting({withRepeat(p.substr(0, 48), 3, 40), p.substr(48), r1, r2, r3, r.substr(0, 48),
                      r.substr(48)}),
         true},
        {"repeat across the plugboard halves",
         joinSetting({p.substr(0, 48), withRepeat(p, 5, 60).substr(48), r1, r2, r3, r.substr(0, 48),
                      r.substr(48)}),
         true},
        {"plugboard halves of 40 and 56",
         joinSetting({p.substr(0, 40), p.substr(40), r1, r2, r3, r.substr(0, 48), r.substr(48)}),
         true},
        {"reflector halves of 60 and 36",
         joinSetting({p.substr(0, 48), p.substr(48), r1, r2, r3, r.substr(0, 60), r.substr(60)}),
         true},
        {"reflector lacks a symbol",
         joinSetting(
             {p.substr(0, 48), p.substr(48), r1, r2, r3, r.substr(0, 48), r.substr(48, 47)}),
         true},
        {"rotor 2 repeats a symbol",
         joinSetting({p.substr(0, 48), p.substr(48), r1, withRepeat(r2, 10, 70), r3,
                      r.substr(0, 48), r.substr(48)}),
         true},
        {"rotor 1 repeats a symbol",
         joinSetting({p.substr(0, 48), p.substr(48), withRepeat(r1, 0, 1), r2, r3, r.substr(0, 48),
                      r.substr(48)}),
         false},
        {"rotor 1 repeats a symbol at its ends",
         joinSetting({p.substr(0, 48), p.substr(48), withRepeat(r1, 0, 95), r2, r3, r.substr(0, 48),
                      r.substr(48)}),
         false},
        {"rotor 3 repeats a symbol",
         joinSetting({p.substr(0, 48), p.substr(48), r1, r2, withRepeat(r3, 20, 21),
                      r.substr(0, 48), r.substr(48)}),
         false},
        {"short rotor 2",
         joinSetting({p.substr(0, 48), p.substr(48), r1, r2.substr(0, 50), r3, r.substr(0, 48),
                      r.substr(48)}),
         false},
        {"one-symbol rotor 1",
         joinSetting({p.substr(0, 48), p.substr(48), r1.substr(0, 1), r2, r3, r.substr(0, 48),
                      r.substr(48)}),
         false},
        {"rotors longer than the alphabet",
         joinSetting({p.substr(0, 48), p.substr(48), r1 + r2.substr(0, 1), r2 + r3 + r1,
                      r3 + r3.substr(0, 104), r.substr(0, 48), r.substr(48)}),
         false},
        {"long plugboard halves",
         joinSetting({p + p + p, p.substr(10) + p, r1, r2, r3, r.substr(0, 48), r.substr(48)}),
         true},
        {"short rotor 3",
         joinSetting({p.substr(0, 48), p.substr(48), r1, r2, r3.substr(0, 95), r.substr(0, 48),
                      r.substr(48)}),
         false},
        {"empty rotor 3",
         joinSetting({p.substr(0, 48), p.substr(48), r1, r2, "", r.substr(0, 48), r.substr(48)}),
         false},
        {"pieces after the seventh are ignored",
         joinSetting({p.substr(0, 48), p.substr(48), r1, r2, r3, r.substr(0, 48), r.substr(48)}) +
             std::string(FieldSeparator) + "junk",
         true},
        {"identity-like", identityLikeSetting(), true},
    };
}

} // namespace

TEST(OneSettingGenerator, MakesSevenPiecesOfTheGeneratedForm) {
    for (int round = 0; round < 20; ++round) {
        const std::string setting = EnigmaModule::One_Setting_Generator();
        ASSERT_EQ(setting.size(), SettingLength);
        const auto pieces = splitAtSeparator(setting);
        ASSERT_EQ(pieces.size(), 7u);
        // The pieces add up to 480 symbols; SettingLength also counts the six separators between
        // them.
        const std::size_t lengths[] = {48, 48, 96, 96, 96, 48, 48};
        for (std::size_t i = 0; i < 7; ++i) {
            EXPECT_EQ(pieces[i].size(), lengths[i]) << "piece " << i;
        }
        EXPECT_EQ(sorted(pieces[0] + pieces[1]), AlphabetSorted);
        EXPECT_EQ(sorted(pieces[2]), AlphabetSorted);
        EXPECT_EQ(sorted(pieces[3]), AlphabetSorted);
        EXPECT_EQ(sorted(pieces[4]), AlphabetSorted);
        EXPECT_EQ(sorted(pieces[5] + pieces[6]), AlphabetSorted);
        // The separators are part of this check, so they too must consist of alphabet symbols.
        // That is what allows a whole setting to be enciphered under another one.
        EXPECT_EQ(findOutsideAlphabet(setting), std::string_view::npos);
    }
}

TEST(OneSettingGenerator, DrawsPlugboardThenReflectorThenRotorsInOrder) {
    std::string generated;
    {
        // The inner scope ends this script before a second one with the same seed starts, so the
        // shuffles below read the same random bytes from the beginning.
        tollivar::testing::ScriptedRandom script(42);
        generated = EnigmaModule::One_Setting_Generator();
    }
    tollivar::testing::ScriptedRandom script(42);
    std::array<std::string, 5> perms;
    for (auto& p : perms) {
        p = std::string(Ordered_List);
        random::shuffle(p.begin(), p.end());
    }
    // Draw order and piece order differ: the reflector is drawn second but stands last, after the
    // three rotors. Swapping draws in the generator would still give valid settings, yet break
    // this reproduction.
    const std::string expected =
        joinSetting({perms[0].substr(0, 48), perms[0].substr(48), perms[2], perms[3], perms[4],
                     perms[1].substr(0, 48), perms[1].substr(48)});
    EXPECT_EQ(generated, expected);
}

TEST(EnigmaMachine, TransformingTwiceGivesTheTextBack) {
    for (int round = 0; round < 30; ++round) {
        const std::string setting = EnigmaModule::One_Setting_Generator();
        // 95, 96 and 97 lie around one full turn of 96 symbols, where a slip in the wrap-around
        // would show; 0 and 1 are the smallest texts.
        for (std::size_t length : {0, 1, 95, 96, 97, 1000}) {
            const std::string text = randomAlphabetText(length);
            const std::string once = EnigmaMachine(text, setting);
            ASSERT_EQ(once.size(), text.size());
            EXPECT_EQ(findOutsideAlphabet(once), std::string_view::npos);
            EXPECT_EQ(EnigmaMachine(once, setting), text);
        }
    }
}

// The reflector pairs each symbol with a different one, and the way back undoes the way in, so at
// no position can a symbol come out unchanged.
TEST(EnigmaMachine, NoSymbolBecomesItself) {
    for (int round = 0; round < 30; ++round) {
        const std::string setting = EnigmaModule::One_Setting_Generator();
        const std::string text = randomAlphabetText(500);
        const std::string out = EnigmaMachine(text, setting);
        for (std::size_t k = 0; k < text.size(); ++k) {
            ASSERT_NE(out[k], text[k]) << "at " << k;
        }
    }
}

TEST(EnigmaMachine, SubstitutionRepeatsEvery96Symbols) {
    const std::string setting = EnigmaModule::One_Setting_Generator();
    for (char symbol : Ordered_List) {
        // 192 copies of one symbol cover two periods, so the second half of the output must repeat
        // the first. The message prints the symbol's code because not every symbol is visible.
        const std::string out = EnigmaMachine(std::string(192, symbol), setting);
        EXPECT_EQ(out.substr(96), out.substr(0, 96)) << "symbol " << int(symbol);
    }
}

TEST(EnigmaMachine, IdentityLikeSettingReflectsAndShiftsByFourPerSymbol) {
    const std::string setting = identityLikeSetting();
    for (int x = 0; x < AlphabetSize; ++x) {
        const std::string out = EnigmaMachine(std::string(300, Ordered_List[x]), setting);
        for (int k = 0; k < 300; ++k) {
            // The remainder of a negative number is negative in C++, hence the added 96. For x =
            // 10 and k = 25 the sum is 95 - 10 - 100 = -15, which becomes 81. With a shift of four
            // per symbol the pattern returns after 24 symbols, so 300 wrap many times.
            const int expected = (((95 - x - 4 * k) % 96) + 96) % 96;
            ASSERT_EQ(out[k], Ordered_List[expected]) << "x " << x << " k " << k;
        }
    }
}

TEST(EnigmaMachine, TablesMatchTheStepwiseRuleOnGeneratedSettings) {
    for (int round = 0; round < 100; ++round) {
        const std::string setting = EnigmaModule::One_Setting_Generator();
        // Makes sure the comparison below really runs through the closed form; on another path the
        // two could agree without testing it.
        ASSERT_TRUE(EnigmaSetting(setting).usesClosedForm());
        const std::string text = randomAlphabetText(300);
        ASSERT_EQ(EnigmaMachine(text, setting), EnigmaMachineStepwise(text, setting));
    }
}

TEST(EnigmaMachine, PreparedSettingsMatchTheLiteralRuleOnHandMadeSettings) {
    for (const HandMadeSetting& c : handMadeSettings()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EnigmaSetting(c.setting).usesClosedForm(), c.closedForm);
        // The empty text shows whether a setting is refused by itself. The short runs of each
        // symbol reach those that an irregular setting lacks, which random text might miss.
        std::vector<std::string> texts = {"", randomAlphabetText(300), randomAlphabetText(700)};
        for (char symbol : Ordered_List) {
            texts.push_back(std::string(3, symbol));
        }
        for (const std::string& text : texts) {
            ASSERT_EQ(outcome(text, c.setting, false), outcome(text, c.setting, true))
                << "text of " << text.size();
        }
    }
}

// The folded tables are what a key list setting switches to once it serves many records in
// one operation, so every large vault is written and read through them.
TEST(EnigmaMachine, FoldedTablesMatchTheStepwiseRule) {
    std::vector<std::string> settings;
    for (int round = 0; round < 200; ++round) {
        settings.push_back(EnigmaModule::One_Setting_Generator());
    }
    for (const HandMadeSetting& c : handMadeSettings()) {
        settings.push_back(c.setting);
    }
    // The last four texts contain a character outside the alphabet and must be refused, in three
    // of them next to valid symbols. The NUL needs its explicit length, since a plain literal
    // would end before it.
    const std::string texts[] = {"",
                                 randomAlphabetText(1),
                                 randomAlphabetText(97),
                                 randomAlphabetText(1000),
                                 tollivar::testing::everySymbolAtEveryOffset(),
                                 randomAlphabetText(300) + "\n",
                                 randomAlphabetText(150) + "caf\xC3\xA9",
                                 std::string("\0", 1),
                                 "\x7F" + randomAlphabetText(5)};
    for (const std::string& setting : settings) {
        // Built outside the try block, so a constructor that refused one of these settings would
        // fail the test. expand() comes before the first transform, so each text goes through the
        // folded tables.
        EnigmaSetting folded(setting);
        folded.expand();
        for (const std::string& text : texts) {
            // Stays empty when transform throws, matching the nullopt that outcome gives for a
            // refusal.
            std::optional<std::string> out;
            try {
                out = folded.transform(text);
            } catch (const CipherError&) {
            }
            // The index in the message identifies the setting: below 200 it is a generated one,
            // and from 200 on it counts through handMadeSettings(), starting with "generated
            // form".
            ASSERT_EQ(out, outcome(text, setting, true))
                << "text of " << text.size() << " under setting " << &setting - &settings[0];
        }
    }
}

TEST(EnigmaMachine, RefusesWhatItCannotTransform) {
    const std::string good = EnigmaModule::One_Setting_Generator();
    struct Case {
        const char* name;
        std::string text;
        std::string setting;
    };
    // A malformed setting is refused even for an empty text, so it has to be checked before any
    // symbol is transformed. Cutting at the last separator leaves six pieces. In the last row, 500
    // valid symbols do not earn a partial result.
    const Case cases[] = {
        {"line break", "ab\ncd", good},
        {"carriage return", "ab\rcd", good},
        {"tab", "a\tb", good},
        {"accented letter", "caf\xC3\xA9", good},
        {"DEL", "a\x7f", good},
        {"NUL", std::string("a\0b", 3), good},
        {"setting without separator, empty text", "", std::string(Ordered_List)},
        {"setting of six pieces, empty text", "", good.substr(0, good.rfind(FieldSeparator))},
        {"setting with a line break", "abc", good.substr(0, 10) + "\n" + good.substr(11)},
        {"bad symbol after good ones", std::string(500, 'a') + "\xC3\xA9", good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(EnigmaMachine(c.text, c.setting), CipherError);
        EXPECT_THROW(EnigmaMachineStepwise(c.text, c.setting), CipherError);
    }
}

TEST(EnigmaMachine, FailureNamesTheCharacterAndWhereItStands) {
    const std::string setting = EnigmaModule::One_Setting_Generator();
    try {
        EnigmaMachine("abc\ncaf\xC3\xA9", setting);
        FAIL() << "no error";
    } catch (const CipherError& e) {
        EXPECT_NE(std::string(e.what()).find("line break"), std::string::npos) << e.what();
        // The position counts from one: the line break at index 3 is character 4. The accented
        // letter further on is also invalid, but the first offender is the one reported.
        EXPECT_NE(std::string(e.what()).find("character 4"), std::string::npos) << e.what();
    }
}

TEST(EnigmaMachine, SpaceAndUnitSeparatorAreOrdinarySymbols) {
    const std::string setting = EnigmaModule::One_Setting_Generator();
    // The literal is split because a hex escape takes every hex digit that follows; joined up, the
    // c would become part of the escape.
    const std::string text = "a b\x1F"
                             "c";
    EXPECT_EQ(EnigmaMachine(EnigmaMachine(text, setting), setting), text);
}

TEST(EnigmaMachine, SettingEncipheredUnderAnotherComesBack) {
    const std::string key = EnigmaModule::One_Setting_Generator();
    const std::string setting = EnigmaModule::One_Setting_Generator();
    // This works because the separators are alphabet symbols as well, so the hidden setting keeps
    // its length and contains nothing the cipher would refuse.
    const std::string hidden = EnigmaMachine(setting, key);
    EXPECT_EQ(hidden.size(), SettingLength);
    EXPECT_EQ(findOutsideAlphabet(hidden), std::string_view::npos);
    EXPECT_EQ(EnigmaMachine(hidden, key), setting);
}

TEST(MoveRotor, TurnsTheRotorOnePlaceTowardItsFront) {
    std::string rotor = "abcd";
    EXPECT_EQ(EnigmaModule::move_rotor(rotor), "bcda");
    // An empty rotor has no front symbol to move to the back and must come back empty.
    std::string empty;
    EXPECT_EQ(EnigmaModule::move_rotor(empty), "");
}
