#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tollivar {

// The 96 symbols the rotor cipher knows, in the order that gives each its position.
// The order is part of every stored file.
inline constexpr std::string_view AlphabetSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"
                                                    "abcdefghijklmnopqrstuvwxyz"
                                                    "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                    "0123456789"
                                                    " \x1F";

inline constexpr int AlphabetSize = 96;
static_assert(AlphabetSymbols.size() == AlphabetSize);

// Joins the pieces of a setting and the fields of a record.
inline constexpr std::string_view FieldSeparator = "voyofhgmju***kvshosiqumjszcrp";

// Position of each byte in the alphabet, or -1.
inline constexpr std::array<signed char, 256> AlphabetPositions = [] {
    std::array<signed char, 256> table{};
    table.fill(-1);
    for (int i = 0; i < AlphabetSize; ++i) {
        table[static_cast<unsigned char>(AlphabetSymbols[i])] = static_cast<signed char>(i);
    }
    return table;
}();

inline int alphabetPosition(char c) noexcept {
    return AlphabetPositions[static_cast<unsigned char>(c)];
}

// Byte index of the first character the cipher cannot take, or npos.
std::size_t findOutsideAlphabet(std::string_view text) noexcept;

// Says, for the user, which character of a text at byteIndex the cipher cannot take and
// where: "The <what> holds "é" (U+00E9) at character 3, which cannot be stored: ...".
std::string outsideAlphabetMessage(std::string_view what, std::string_view text,
                                   std::size_t byteIndex);

// The same for a text that may hold a password: says where, but names no character a
// password could hold, so that no part of the secret reaches a message.
std::string secretOutsideAlphabetMessage(std::string_view what, std::string_view text,
                                         std::size_t byteIndex);

} // namespace tollivar
