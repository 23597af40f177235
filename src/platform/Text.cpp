/*
 * Checks, measures, cuts, lowers and prints UTF-8 texts, keeping nothing between calls. Where a
 * code point's value matters, nextCodePoint decodes it and moves the caller's index on, so the
 * loops around it have no increment of their own. Counting characters and finding where one ends
 * need only isContinuation. isAscii spares isValidUtf8 and lowerCase the decoding when no byte has
 * its top bit set.
 */
#include "platform/Text.h"

#include "platform/Icu.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace tollivar::text {

namespace {

// The bytes after a character's first have the form 10xxxxxx: é is C3 A9, where A9 & C0 gives 80
// but C3 & C0 gives C0.
bool isContinuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

bool isAscii(std::string_view bytes) noexcept {
    unsigned char highBits = 0;
    for (char c : bytes) {
        highBits |= static_cast<unsigned char>(c);
    }
    return highBits < 0x80;
}

bool isValidUtf8(std::string_view bytes) noexcept {
    // Sealed texts are ASCII; only the rare other case needs the full decoder.
    if (isAscii(bytes)) {
        return true;
    }
    for (std::size_t i = 0; i < bytes.size();) {
        if (nextCodePoint(bytes, i) < 0) {
            return false;
        }
    }
    return true;
}

std::int32_t nextCodePoint(std::string_view utf8, std::size_t& i) noexcept {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto length = static_cast<std::int32_t>(utf8.size());
    auto at = static_cast<std::int32_t>(i);
    UChar32 point = 0;
    // U8_NEXT reads a byte before it looks at length, so i must be below utf8.size(). It takes at
    // least one byte even from a broken sequence, which lets the callers' loops end.
    U8_NEXT(bytes, at, length, point);
    i = static_cast<std::size_t>(at);
    return point;
}

std::string withControlsShown(std::string_view text, std::size_t most) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(std::min(text.size(), most));
    std::size_t i = 0;
    // The limit is tested between characters, so no escape or multi-byte character is cut in half
    // and the last may run past it: with most 3, a leading byte 01 still gives all four characters
    // of \x01.
    while (i < text.size() && shown.size() < most) {
        const std::size_t start = i;
        const std::int32_t point = nextCodePoint(text, i);
        if (point < 0) {
            for (std::size_t b = start; b < i; ++b) {
                const auto byte = static_cast<unsigned char>(text[b]);
                shown += {'\\', 'x', Hex[byte >> 4], Hex[byte & 0xF]};
            }
        } else if ((point < 0x20 && point != '\n' && point != '\t') || point == 0x7F) {
            shown += {'\\', 'x', Hex[point >> 4], Hex[point & 0xF]};
        } else if (point >= 0x80 && point <= 0x9F) {
            shown += {'\\', 'u', '0', '0', Hex[point >> 4], Hex[point & 0xF]};
        } else {
            shown.append(text.substr(start, i - start));
        }
    }
    if (i < text.size()) {
        shown += "\u2026";
    }
    return shown;
}

std::string listOfNumbers(const std::vector<std::size_t>& numbers, std::size_t most) {
    std::string text;
    const std::size_t named = std::min(numbers.size(), most);
    for (std::size_t i = 0; i < named; ++i) {
        // The last name is judged against the whole list, so a list cut short has commas only and
        // the tail below brings its "and": 1, 2, 3 with most 2 gives "1, 2 and 1 more".
        text += (i == 0                    ? ""
                 : i + 1 == numbers.size() ? " and "
                                           : ", ") +
                std::to_string(numbers[i]);
    }
    if (numbers.size() > named) {
        text += " and " + std::to_string(numbers.size() - named) + " more";
    }
    return text;
}

std::optional<std::uint64_t> parseCount(std::string_view digits) noexcept {
    std::uint64_t count = 0;
    const char* end = digits.data() + digits.size();
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') {
        return std::nullopt; // from_chars would take a sign
    }
    const auto [stop, error] = std::from_chars(digits.data(), end, count);
    // from_chars stops at the first byte that is no digit, so "12a" ends short of end; a number
    // above 18446744073709551615 comes back as an error.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return count;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;
         start = at + separator.size()) {
        pieces.push_back(text.substr(start, at - start));
    }
    // What follows the last separator is a piece even when empty: "a,,b" cut at "," gives "a", ""
    // and "b", and an empty text gives one empty piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string lowerCase(std::string_view utf8) {
    if (isAscii(utf8)) {
        std::string lowered(utf8);
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return lowered;
    }
    // Code point by code point, without context: a title compares the same wherever it
    // stands in a longer one.
    std::string lowered;
    // Only a first guess, as lower case may take more bytes: U+023A has two, its lower case U+2C65
    // three.
    lowered.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const std::int32_t point = nextCodePoint(utf8, i);
        if (point < 0) {
            lowered.append(utf8.substr(start, i - start));
            continue;
        }
        char encoded[U8_MAX_LENGTH];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(encoded, length, icu::toLower(point));
        lowered.append(encoded, static_cast<std::size_t>(length));
    }
    return lowered;
}

std::size_t codePointCount(std::string_view utf8) noexcept {
    std::size_t count = 0;
    for (char c : utf8) {
        count += isContinuation(c) ? 0 : 1;
    }
    return count;
}

std::size_t characterNumber(std::string_view utf8, std::size_t byteIndex) noexcept {
    // byteIndex may equal utf8.size() but not pass it: substr would throw, and out of a noexcept
    // function that ends the process. In "aéb" the b is at byte 3, after two characters, so its
    // number is 3.
    return codePointCount(utf8.substr(0, byteIndex)) + 1;
}

std::string describeCharacter(std::string_view utf8, std::size_t byteIndex) {
    std::size_t end = byteIndex + 1;
    while (end < utf8.size() && isContinuation(utf8[end])) {
        ++end;
    }
    const std::string_view piece = utf8.substr(byteIndex, end - byteIndex);
    std::size_t at = 0;
    // At the very end of the text the piece is empty; it is then described as U+FFFD, like bytes
    // that do not decode.
    const std::int32_t point = piece.empty() ? -1 : nextCodePoint(piece, at);
    const char32_t code = point < 0 ? 0xFFFD : static_cast<char32_t>(point);

    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "U+%04X", static_cast<unsigned>(code));
    switch (code) {
    case 0x0A:
        return std::string("a line break (") + codeText + ")";
    case 0x0D:
        return std::string("a carriage return (") + codeText + ")";
    case 0x09:
        return std::string("a tab (") + codeText + ")";
    default:
        break;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
        return std::string("the control character ") + codeText;
    }
    if (code == 0xFFFD) {
        return std::string("a byte that is not valid text (") + codeText + ")";
    }
    std::string quoted = "\"";
    quoted.append(piece).append("\" (").append(codeText).append(")");
    return quoted;
}

} // namespace tollivar::text
