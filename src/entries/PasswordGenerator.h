#pragma once

#include <string>

namespace tollivar {

// n printable ASCII characters (32 to 126), with at least one upper-case letter, one digit,
// one special symbol (punctuation or space) and one lower-case letter.
// Throws Error for n below 4.
std::string generatePassword(int n);

} // namespace tollivar
