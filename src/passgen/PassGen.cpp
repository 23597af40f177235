/*
 * Makes passwords by filling every place at random and then overwriting four different places, one
 * for each required kind of character. The other functions turn a rule's verdict or an error flag
 * into what an input field needs.
 */
#include "passgen/PassGen.h"

#include "cipher/Errors.h"
#include "cipher/Random.h"
#include "passgen/Rules.h"

#include <cstdint>

namespace PassGen {

namespace {

// The index drawn for the special symbol picks from this order; the space comes last.
constexpr std::string_view SpecialSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ";
// Stops the build if an edit loses or doubles a symbol: 32 punctuation marks and the space.
static_assert(SpecialSymbols.size() == 33);

// Callers pass both ends as values that may be drawn, such as 'A' and 'Z'.
char drawCode(std::uint64_t lo, std::uint64_t hi) {
    return static_cast<char>(tollivar::random::uniform(lo, hi));
}

} // namespace

std::string PasswordGen(int n) {
    // Fewer than four places could never satisfy the loop below, which would then run forever. The
    // test also keeps n - 1 from going negative before the unsigned cast.
    if (n < 4) {
        throw tollivar::Error("A password needs at least 4 characters.");
    }
    const auto last = static_cast<std::uint64_t>(n - 1);
    std::uint64_t a, b, c, d;
    // A clash redraws all four, which favours no place over another. For n = 4 a round succeeds in
    // 24 of 256 cases, for n = 20 in about 73 of 100.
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
    // These writes must follow the fill, and their places must differ, or one required character
    // could replace another.
    password[a] = drawCode('A', 'Z');
    password[b] = drawCode('0', '9');
    password[c] = SpecialSymbols[tollivar::random::uniform(0, SpecialSymbols.size() - 1)];
    password[d] = drawCode('a', 'z');
    return password;
}

bool PassCheck(std::string_view text) noexcept {
    return !tollivar::rules::sizeRule(text).ok();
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
