#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Helpers for the UTF-8 texts the engine passes around.
namespace tollivar::text {

bool isValidUtf8(std::string_view bytes) noexcept;

// The code point starting at byte i, moving i past it; a negative number for a byte
// sequence that is not valid UTF-8, with i past the bytes it spoils.
std::int32_t nextCodePoint(std::string_view utf8, std::size_t& i) noexcept;

// No byte above 0x7F. Has no early exit, so that it vectorises.
bool isAscii(std::string_view bytes) noexcept;

// Unicode code points in valid UTF-8; lengths in every rule count these.
std::size_t codePointCount(std::string_view utf8) noexcept;

// 1-based character number of the code point that starts at byteIndex.
std::size_t characterNumber(std::string_view utf8, std::size_t byteIndex) noexcept;

// Names the character at byteIndex for a message: "a line break (U+000A)", "\"é\" (U+00E9)".
std::string describeCharacter(std::string_view utf8, std::size_t byteIndex);

// The pieces of text between the separators, cut at every occurrence from the start; the
// text itself when there is none. Views into text.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

// A count written in decimal digits alone (no sign, no spaces) that fits in 64 bits.
std::optional<std::uint64_t> parseCount(std::string_view digits) noexcept;

// The text as a terminal may show it: control characters but the line break and the tab,
// and bytes that are not UTF-8, written as \xNN (\u0080 to \u009F for the C1 controls), so
// that no text from outside can move the cursor or clear the screen. At most most bytes of
// it, then "…".
std::string withControlsShown(std::string_view text, std::size_t most = std::string_view::npos);

// "3, 9 and 12" for a message: the first most numbers, then "and N more".
std::string listOfNumbers(const std::vector<std::size_t>& numbers, std::size_t most = 10);

// Unicode lower case, each code point's own mapping; ASCII takes a fast path.
std::string lowerCase(std::string_view utf8);

} // namespace tollivar::text
