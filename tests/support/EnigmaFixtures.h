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
        c = EnigmaModule::Ordered_List[random::uniform(0, AlphabetSize - 1)];
    }
    return text;
}

} // namespace tollivar::testing
