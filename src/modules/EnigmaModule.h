#pragma once

#include "cipher/Alphabet.h"
#include "cipher/Key.h"

#include <string>
#include <string_view>

// The rotor cipher under its long-standing names: settings and the transform that enciphers
// and deciphers alike, and the making of a user's key list.
namespace EnigmaModule {

// The 96 symbols the rotor cipher knows, in the order that gives each its position.
inline constexpr std::string_view Ordered_List = tollivar::AlphabetSymbols;

// A fresh random setting: seven pieces (plugboard halves, three rotors, reflector halves)
// joined by the field separator, 654 symbols in all.
std::string One_Setting_Generator();

// Enciphers msg_str, or deciphers it: the transform is its own inverse under one setting.
// Throws tollivar::CipherError for a symbol outside the alphabet or a setting it cannot use.
std::string EnigmaMachine(std::string_view msg_str, std::string_view enigma_setting_str);

// Rotates a working rotor one place toward its front.
std::string& move_rotor(std::string& rotor);

// Creates Data2.dat: 50 fresh settings, one a line, sealed with the key derived from the
// new master password. The data folder must exist.
void Default_Unique_User_EnigmaSettings(const tollivar::Key& master_password);

} // namespace EnigmaModule
