#pragma once

#include "cipher/Alphabet.h"

#include <string>
#include <string_view>

// The rotor cipher: settings and the transform that enciphers and deciphers alike.
namespace EnigmaModule {

// A fresh random setting: seven pieces (plugboard halves, three rotors, reflector halves)
// joined by the field separator, 654 symbols in all.
std::string One_Setting_Generator();

// Enciphers msg_str, or deciphers it: the transform is its own inverse under one setting.
// Throws tollivar::CipherError for a symbol outside the alphabet or a setting it cannot use.
std::string EnigmaMachine(std::string_view msg_str, std::string_view enigma_setting_str);

// Rotates a working rotor one place toward its front.
std::string& move_rotor(std::string& rotor);

} // namespace EnigmaModule
