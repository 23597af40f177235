#pragma once

#include "cipher/Alphabet.h"
#include "cipher/Random.h"

#include <array>
#include <string>
#include <string_view>

namespace tollivar::testing {

inline std::string joinSetting(const std::array<std::string, 7>& pieces) {
    std::string setting;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            setting += FieldSeparator;
        }
        setting += pieces[i];
    }
    return setting;
}

inline std::string randomAlphabetText(std::size_t length) {
    std::string text(length, ' ');
    for (char& c : text) {
        c = tollivar::AlphabetSymbols[random::uniform(0, AlphabetSize - 1)];
    }
    return text;
}

// 96 rounds of the alphabet, each turned one place further than the last: every symbol
// stands at every offset of the 96-symbol period, so that a transform of this text reads
// every entry of a setting's folded table.
inline std::string everySymbolAtEveryOffset() {
    std::string text;
    text.reserve(AlphabetSize * AlphabetSize);
    for (int round = 0; round < AlphabetSize; ++round) {
        for (int offset = 0; offset < AlphabetSize; ++offset) {
            text += tollivar::AlphabetSymbols[(round + offset) % AlphabetSize];
        }
    }
    return text;
}

} // namespace tollivar::testing
