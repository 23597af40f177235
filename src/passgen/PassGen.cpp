#include "passgen/PassGen.h"

#include "cipher/Errors.h"
#include "cipher/Random.h"
#include "cipher/Text.h"

#include <QChar>

#include <cstdint>

namespace PassGen {

namespace {

// The index drawn for the special symbol picks from this order; the space comes last.
constexpr std::string_view SpecialSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ";
static_assert(SpecialSymbols.size() == 33);

constexpr int MinimumSize = 8;
constexpr int MaximumSize = 50;

char drawCode(std::uint64_t lo, std::uint64_t hi) {
    return static_cast<char>(tollivar::random::uniform(lo, hi));
}

// Decodes the code point at i of valid UTF-8 and moves i past it. Decoding in place keeps
// the check free of allocations, so it cannot fail.
char32_t nextCodePoint(std::string_view utf8, std::size_t& i) noexcept {
    const auto lead = static_cast<unsigned char>(utf8[i++]);
    if (lead < 0x80) {
        return lead;
    }
    const int continuations = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t point = lead & (0x3F >> continuations);
    for (int k = 0; k < continuations; ++k) {
        point = (point << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3F);
    }
    return point;
}

} // namespace

std::string PasswordGen(int n) {
    if (n < 4) {
        throw tollivar::Error("A password needs at least 4 characters.");
    }
    const auto last = static_cast<std::uint64_t>(n - 1);
    std::uint64_t a, b, c, d;
    do {
        a = tollivar::random::uniform(0, last);
        b = tollivar::random::uniform(0, last);
        c = tollivar::random::uniform(0, last);
        d = tollivar::random::uniform(0, last);
    } while (a == b || a == c || a == d || b == c || b == d || c == d);

    std::string password(static_cast<std::size_t>(n), '\0');
    for (char& ch : password) {
        ch = drawCode(32, 126);
    }
    password[a] = drawCode('A', 'Z');
    password[b] = drawCode('0', '9');
    password[c] = SpecialSymbols[tollivar::random::uniform(0, SpecialSymbols.size() - 1)];
    password[d] = drawCode('a', 'z');
    return password;
}

bool PassCheck(std::string_view text) noexcept {
    if (text.empty() || !tollivar::text::isValidUtf8(text)) {
        return true;
    }
    // Any value past the maximum is refused alike, so it stops growing there: a long run of
    // digits cannot overflow.
    int value = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t point = nextCodePoint(text, i);
        if (!QChar::isDigit(point)) {
            return true;
        }
        if (value <= MaximumSize) {
            value = value * 10 + QChar::digitValue(point);
        }
    }
    return value < MinimumSize || value > MaximumSize;
}

void ColorChange(tollivar::InputLook& n, bool error, const std::string& error_text,
                 tollivar::Rgba color) {
    if (error) {
        n.setBackgroundColor(tollivar::colors::ErrorBackground);
        n.setHintTextColor(tollivar::colors::ErrorHintText);
        n.setCursorColor(tollivar::colors::ErrorCursor);
    } else {
        n.setBackgroundColor(color);
        n.setHintTextColor(tollivar::colors::NormalHintText);
        n.setCursorColor(tollivar::colors::Accent);
    }
    n.setHintText(error_text);
}

} // namespace PassGen
