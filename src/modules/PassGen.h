#pragma once

#include "cipher/Key.h"
#include "modules/InputLook.h"

#include <string>
#include <string_view>

// The password generator and the checks of the input fields. Both checks answer true when
// the input is NOT acceptable.
namespace PassGen {

// n printable ASCII characters (32 to 126), with at least one upper-case letter, one digit,
// one special symbol (punctuation or space) and one lower-case letter.
// Throws tollivar::Error for n below 4.
std::string PasswordGen(int n);

// True unless the UTF-8 text is a whole number from 8 to 50 written only with decimal
// digits, of any script.
bool PassCheck(std::string_view text);

// True when the title is shorter than 3 or longer than 30 characters, or an entry of the
// vault opened with key already has it, ignoring letter case.
bool DescriptionCheck(std::string_view description, const tollivar::Key& key);

// Gives an input the error look, or the normal look over the given background; both
// replace the hint with error_text.
void ColorChange(tollivar::InputLook& n, bool error, const std::string& error_text = "",
                 tollivar::Rgba color = tollivar::colors::InputBackground);

} // namespace PassGen
