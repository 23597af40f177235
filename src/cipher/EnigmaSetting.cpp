#include "cipher/EnigmaSetting.h"

#include "cipher/Alphabet.h"
#include "cipher/EnigmaModule.h"
#include "cipher/Errors.h"
#include "cipher/Text.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace tollivar {

namespace {

constexpr unsigned char Poison = 192;
constexpr std::size_t Period = AlphabetSize;
constexpr std::size_t SplitPoint = 48; // the half-swap's split, whatever the halves' lengths

std::array<std::string_view, SettingPieces> splitSetting(std::string_view setting) {
    std::array<std::string_view, SettingPieces> pieces;
    std::size_t count = 0;
    std::size_t start = 0;
    while (count < SettingPieces) {
        const std::size_t at = setting.find(FieldSeparator, start);
        if (at == std::string_view::npos) {
            pieces[count++] = setting.substr(start);
            break;
        }
        pieces[count++] = setting.substr(start, at - start);
        start = at + FieldSeparator.size();
    }
    if (count < SettingPieces) {
        throw CipherError("The Enigma setting is damaged: it has " + std::to_string(count) +
                          (count == 1 ? " piece" : " pieces") + " instead of seven.");
    }
    return pieces;
}

[[noreturn]] void failOnSettingSymbol() {
    throw CipherError(
        "The Enigma setting is damaged: it holds a character outside the cipher alphabet.");
}

void requireAlphabet(const std::array<std::string_view, SettingPieces>& pieces) {
    for (std::string_view piece : pieces) {
        if (findOutsideAlphabet(piece) != std::string_view::npos) {
            failOnSettingSymbol();
        }
    }
}

// Alphabet position, or 0xFF (bit 7 set) for a byte outside the alphabet.
inline unsigned char indexOf(char c) noexcept {
    return static_cast<unsigned char>(alphabetPosition(c));
}

[[noreturn]] void failAt(std::string_view text, std::size_t index) {
    if (alphabetPosition(text[index]) < 0) {
        throw CipherError("The text holds " + text::describeCharacter(text, index) +
                          " at character " + std::to_string(text::characterNumber(text, index)) +
                          ", which cannot be stored: only English letters, digits, ASCII "
                          "punctuation and the space can.");
    }
    throw CipherError("The Enigma setting is damaged: it cannot encipher character " +
                      std::to_string(text::characterNumber(text, index)) + " of the text.");
}

// Half-swap as position to position, over all 256 byte values: the first occurrence j of a
// symbol in h0 + h1 gives h1[j] when j < 48, else h0[j - 48]; no occurrence, or a place
// past the end of a short half, poisons. ORs every symbol's index into seen.
void halfSwapTable(std::string_view h0, std::string_view h1, std::array<unsigned char, 256>& table,
                   unsigned& seen) {
    table.fill(Poison);
    auto target = [&](std::size_t j) -> unsigned char {
        if (j < SplitPoint) {
            return j < h1.size() ? indexOf(h1[j]) : Poison;
        }
        return j - SplitPoint < h0.size() ? indexOf(h0[j - SplitPoint]) : Poison;
    };
    // Backwards, so that the first occurrence is the one written last.
    for (std::size_t j = h1.size(); j-- > 0;) {
        const unsigned char symbol = indexOf(h1[j]);
        seen |= symbol;
        table[symbol] = target(h0.size() + j);
    }
    for (std::size_t j = h0.size(); j-- > 0;) {
        const unsigned char symbol = indexOf(h0[j]);
        seen |= symbol;
        table[symbol] = target(j);
    }
}

// Fills places 0-191 with two periods of `period`, the rest with poison.
template <class T>
void twoPeriods(std::array<T, 384>& table, const std::array<T, Period>& period, T poison) {
    std::memcpy(table.data(), period.data(), Period * sizeof(T));
    std::memcpy(table.data() + Period, period.data(), Period * sizeof(T));
    std::fill(table.begin() + 2 * Period, table.end(), poison);
}

// Half-swap step by step, for the reference rule.
char halfSwap(std::string_view h0, std::string_view h1, char c) {
    std::size_t at = h0.find(c);
    if (at == std::string_view::npos) {
        const std::size_t inH1 = h1.find(c);
        if (inH1 == std::string_view::npos) {
            throw std::out_of_range("no position");
        }
        at = h0.size() + inH1;
    }
    if (at < SplitPoint) {
        return h1.at(at);
    }
    return h0.at(at - SplitPoint);
}

std::size_t placeIn(std::string_view sequence, char c) {
    const std::size_t at = sequence.find(c);
    if (at == std::string_view::npos) {
        throw std::out_of_range("no position");
    }
    return at;
}

std::size_t positionOf(char c) {
    const int p = alphabetPosition(c);
    if (p < 0) {
        throw std::out_of_range("no position");
    }
    return static_cast<std::size_t>(p);
}

void stepwise(std::string_view text, const std::array<std::string_view, SettingPieces>& pieces,
              char* out) {
    const std::string_view p0 = pieces[0], p1 = pieces[1], r0 = pieces[5], r1h = pieces[6];
    std::string rotor1(pieces[2]), rotor2(pieces[3]), rotor3(pieces[4]);
    const std::string_view alphabet = EnigmaModule::Ordered_List;
    for (std::size_t k = 0; k < text.size(); ++k) {
        try {
            const char rotor1_firstchar = rotor1.at(0);
            const char rotor2_firstchar = rotor2.at(0);
            char c = halfSwap(p0, p1, text[k]);
            c = rotor1.at(positionOf(c));
            c = rotor2.at(positionOf(c));
            c = rotor3.at(positionOf(c));
            c = halfSwap(r0, r1h, c);
            c = alphabet.at(placeIn(rotor3, c));
            c = alphabet.at(placeIn(rotor2, c));
            c = alphabet.at(placeIn(rotor1, c));
            c = halfSwap(p0, p1, c);
            out[k] = c;
            EnigmaModule::move_rotor(rotor1);
            if (rotor1.front() == rotor1_firstchar) {
                EnigmaModule::move_rotor(rotor2);
            }
            if (rotor2.front() == rotor2_firstchar) {
                EnigmaModule::move_rotor(rotor3);
            }
        } catch (const std::out_of_range&) {
            failAt(text, k);
        }
    }
}

} // namespace

EnigmaSetting::EnigmaSetting(std::string_view setting) {
    const auto pieces = splitSetting(setting);
    closedForm_ = buildTables(pieces);
    if (!closedForm_) {
        requireAlphabet(pieces);
        for (std::size_t i = 0; i < SettingPieces; ++i) {
            pieces_[i] = pieces[i];
        }
    }
}

bool EnigmaSetting::buildTables(const std::array<std::string_view, SettingPieces>& pieces) {
    if (pieces[2].size() != Period || pieces[3].size() != Period || pieces[4].size() != Period) {
        return false;
    }
    // Indexed by any byte's index, so that a stray symbol cannot reach outside them.
    std::array<unsigned char, 256> place1, place2, place3;
    place1.fill(Poison);
    place2.fill(Poison);
    place3.fill(Poison);
    std::array<unsigned char, Period> rotor1, rotor2, rotor3;
    unsigned seen = 0;
    bool repeats = false;
    for (std::size_t i = 0; i < Period; ++i) {
        rotor1[i] = indexOf(pieces[2][i]);
        rotor2[i] = indexOf(pieces[3][i]);
        rotor3[i] = indexOf(pieces[4][i]);
        seen |= rotor1[i] | rotor2[i] | rotor3[i];
        repeats |= place1[rotor1[i]] != Poison || place3[rotor3[i]] != Poison;
        place1[rotor1[i]] = static_cast<unsigned char>(i);
        place3[rotor3[i]] = static_cast<unsigned char>(i);
    }
    // Rotor 2 never turns, so a repeat there is harmless: its first place counts.
    for (std::size_t i = Period; i-- > 0;) {
        place2[rotor2[i]] = static_cast<unsigned char>(i);
    }
    std::array<unsigned char, 256> plugboard, reflector;
    halfSwapTable(pieces[0], pieces[1], plugboard, seen);
    halfSwapTable(pieces[5], pieces[6], reflector, seen);
    if (seen & 0x80) {
        failOnSettingSymbol();
    }
    if (repeats) {
        return false;
    }

    entry_.fill(Poison);
    std::array<unsigned char, Period> forward, reflect, backward;
    std::array<char, Period> exit;
    for (std::size_t x = 0; x < Period; ++x) {
        entry_[static_cast<unsigned char>(EnigmaModule::Ordered_List[x])] = plugboard[x];
        forward[x] = rotor2[rotor1[x]];
        // Poison indexes a poisoned place, so it stays poison.
        reflect[x] = place3[reflector[rotor3[x]]];
        backward[x] = place1[place2[x]];
        exit[x] = plugboard[x] == Poison ? '\0' : EnigmaModule::Ordered_List[plugboard[x]];
    }
    twoPeriods(forward_, forward, Poison);
    twoPeriods(reflect_, reflect, Poison);
    twoPeriods(backward_, backward, Poison);
    twoPeriods(exit_, exit, '\0');
    return true;
}

std::string EnigmaSetting::transform(std::string_view text) const {
    std::string out(text.size(), '\0');
    transform(text, out.data());
    return out;
}

void EnigmaSetting::transform(std::string_view text, char* out) const {
    if (!closedForm_) {
        const std::array<std::string_view, SettingPieces> views = {
            pieces_[0], pieces_[1], pieces_[2], pieces_[3], pieces_[4], pieces_[5], pieces_[6]};
        stepwise(text, views, out);
        return;
    }
    // At text position k with o = k mod 96: rotor 1 and rotor 3 stand o places on, so the
    // forward pass reads them at (x + o) and the backward pass gives (place - o) mod 96.
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t k = 0; k < n;) {
        const std::size_t end = std::min(n, k + Period);
        for (unsigned o = 0; k < end; ++k, ++o) {
            const unsigned a = entry_[in[k]];
            const unsigned b = forward_[a + o];
            const unsigned f = reflect_[b + o];
            const unsigned g = backward_[f + Period - o];
            out[k] = exit_[g + Period - o];
        }
    }
    // A poisoned lookup anywhere ends as a NUL, which no symbol is.
    if (const void* bad = std::memchr(out, '\0', n)) {
        failAt(text, static_cast<std::size_t>(static_cast<const char*>(bad) - out));
    }
}

std::string EnigmaMachineStepwise(std::string_view text, std::string_view setting) {
    const auto pieces = splitSetting(setting);
    requireAlphabet(pieces);
    std::string out(text.size(), '\0');
    stepwise(text, pieces, out.data());
    return out;
}

} // namespace tollivar
