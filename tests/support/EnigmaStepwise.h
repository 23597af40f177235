#pragma once

#include "cipher/Alphabet.h"
#include "platform/Errors.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tollivar::testing {

namespace stepwise {

// Seven pieces at the separators, the last taking whatever follows.
inline std::array<std::string_view, 7> pieces(std::string_view setting) {
    std::array<std::string_view, 7> out;
    std::size_t count = 0, start = 0;
    while (count < out.size()) {
        const std::size_t at = setting.find(FieldSeparator, start);
        if (at == std::string_view::npos) {
            out[count++] = setting.substr(start);
            break;
        }
        out[count++] = setting.substr(start, at - start);
        start = at + FieldSeparator.size();
    }
    if (count < out.size()) {
        throw CipherError("the setting has " + std::to_string(count) + " pieces, not seven");
    }
    for (std::string_view piece : out) {
        if (findOutsideAlphabet(piece) != std::string_view::npos) {
            throw CipherError("the setting holds a symbol outside the alphabet");
        }
    }
    return out;
}

// Where c first stands in sequence; out_of_range when it stands nowhere.
inline std::size_t placeIn(std::string_view sequence, char c) {
    const std::size_t at = sequence.find(c);
    if (at == std::string_view::npos) {
        throw std::out_of_range("no place");
    }
    return at;
}

inline std::size_t positionOf(char c) {
    return placeIn(AlphabetSymbols, c);
}

// A half-swap: the first occurrence of c in h0 + h1, from before the split to after it.
inline char halfSwap(std::string_view h0, std::string_view h1, char c) {
    constexpr std::size_t Split = 48;
    std::size_t at = h0.find(c);
    if (at == std::string_view::npos) {
        at = h0.size() + placeIn(h1, c);
    }
    return at < Split ? h1.at(at) : h0.at(at - Split);
}

inline void turn(std::string& rotor) {
    if (!rotor.empty()) {
        std::rotate(rotor.begin(), rotor.begin() + 1, rotor.end());
    }
}

} // namespace stepwise

// The rule exactly as stated, working rotors turning one symbol at a time: the reference
// the engine's tables are checked against. Throws CipherError wherever the rule stops.
inline std::string EnigmaMachineStepwise(std::string_view text, std::string_view setting) {
    using namespace stepwise;
    const auto p = pieces(setting);
    const std::string_view alphabet = AlphabetSymbols;
    std::string rotor1(p[2]), rotor2(p[3]), rotor3(p[4]);
    std::string out(text.size(), '\0');
    for (std::size_t k = 0; k < text.size(); ++k) {
        try {
            const char rotor1First = rotor1.at(0);
            const char rotor2First = rotor2.at(0);
            char c = halfSwap(p[0], p[1], text[k]);
            c = rotor1.at(positionOf(c));
            c = rotor2.at(positionOf(c));
            c = rotor3.at(positionOf(c));
            c = halfSwap(p[5], p[6], c);
            c = alphabet.at(placeIn(rotor3, c));
            c = alphabet.at(placeIn(rotor2, c));
            c = alphabet.at(placeIn(rotor1, c));
            out[k] = halfSwap(p[0], p[1], c);
            turn(rotor1);
            if (rotor1.front() == rotor1First) {
                turn(rotor2);
            }
            if (rotor2.front() == rotor2First) {
                turn(rotor3);
            }
        } catch (const std::out_of_range&) {
            throw CipherError("the rule cannot go on at byte " + std::to_string(k) +
                              " of the text");
        }
    }
    return out;
}

} // namespace tollivar::testing
