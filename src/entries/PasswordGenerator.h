#pragma once

#include <string>
#include <string_view>

namespace tollivar {

// n printable ASCII characters (32 to 126), with at least one upper-case letter, one digit,
// one special symbol (punctuation or space) and one lower-case letter.
// Throws Error for n below 4.
std::string generatePassword(int n);

// What a generated password is made of: its length and the kinds of character it holds, at
// least one of each chosen kind.
struct GeneratorOptions {
    static constexpr int DefaultLength = 20;

    int length = DefaultLength;
    bool upper = true;   // A to Z
    bool lower = true;   // a to z
    bool digits = true;  // 0 to 9
    bool symbols = true; // the printable ASCII punctuation, space aside
    bool space = false;
    // Leaves out the characters easily taken for one another: LookAlikes.
    bool noLookAlikes = false;
};

inline constexpr std::string_view LookAlikes = "0O1lI|";

// A password of options.length characters drawn from the chosen kinds, at least one of each,
// the rest from all of them alike, in an order drawn at random. Throws Error when no kind is
// chosen, or the length is below the number of kinds chosen or above rules::SizeMaximum.
std::string generatePassword(const GeneratorOptions& options);

} // namespace tollivar
