#include "cipher/EnigmaModule.h"

#include "cipher/EnigmaSetting.h"
#include "cipher/Random.h"

#include <algorithm>

namespace EnigmaModule {

std::string One_Setting_Generator() {
    using tollivar::AlphabetSize;
    using tollivar::FieldSeparator;
    constexpr std::size_t Half = AlphabetSize / 2;

    auto permutation = [] {
        std::string symbols(Ordered_List);
        tollivar::random::shuffle(symbols.begin(), symbols.end());
        return symbols;
    };
    // The order of draws is fixed: plugboard, reflector, then rotors 1, 2 and 3.
    const std::string plugboard = permutation();
    const std::string reflector = permutation();
    const std::string rotor1 = permutation();
    const std::string rotor2 = permutation();
    const std::string rotor3 = permutation();

    const std::string_view pieces[] = {std::string_view(plugboard).substr(0, Half),
                                       std::string_view(plugboard).substr(Half),
                                       rotor1,
                                       rotor2,
                                       rotor3,
                                       std::string_view(reflector).substr(0, Half),
                                       std::string_view(reflector).substr(Half)};
    std::string setting;
    setting.reserve(tollivar::SettingLength);
    for (std::size_t i = 0; i < std::size(pieces); ++i) {
        if (i > 0) {
            setting += FieldSeparator;
        }
        setting += pieces[i];
    }
    return setting;
}

std::string EnigmaMachine(std::string_view msg_str, std::string_view enigma_setting_str) {
    return tollivar::EnigmaSetting(enigma_setting_str).transform(msg_str);
}

std::string& move_rotor(std::string& rotor) {
    if (!rotor.empty()) {
        std::rotate(rotor.begin(), rotor.begin() + 1, rotor.end());
    }
    return rotor;
}

} // namespace EnigmaModule
