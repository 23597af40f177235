/*
 * Forwards to the EnigmaSetting code, preparing the setting afresh on each EnigmaMachine call,
 * which costs more than reusing one EnigmaSetting.
 */
#include "cipher/EnigmaModule.h"

#include "cipher/EnigmaSetting.h"

#include <algorithm>

namespace EnigmaModule {

std::string One_Setting_Generator() {
    return tollivar::settingText(tollivar::drawSetting());
}

std::string EnigmaMachine(std::string_view msg_str, std::string_view enigma_setting_str) {
    return tollivar::EnigmaSetting(enigma_setting_str).transform(msg_str);
}

std::string& move_rotor(std::string& rotor) {
    // An empty string has no begin() + 1.
    if (!rotor.empty()) {
        std::rotate(rotor.begin(), rotor.begin() + 1, rotor.end());
    }
    return rotor;
}

} // namespace EnigmaModule
