/*
 * Makes a random password by filling every place with a printable character and then overwriting
 * four different places, one for each required kind. The places are drawn at random too, so the
 * kinds have no fixed order.
 */
#include "entries/PasswordGenerator.h"

#include "cipher/Random.h"
#include "platform/Errors.h"

#include <cstdint>

namespace tollivar {

namespace {

// The index drawn for the special symbol picks from this order; the space comes last.
constexpr std::string_view SpecialSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ";
static_assert(SpecialSymbols.size() == 33);

char drawCode(std::uint64_t lo, std::uint64_t hi) {
    return static_cast<char>(random::uniform(lo, hi));
}

} // namespace

std::string generatePassword(int n) {
    // Fewer than four places could never be all different, and the loop below would not end.
    if (n < 4) {
        throw Error("A password needs at least 4 characters.");
    }
    const auto last = static_cast<std::uint64_t>(n - 1);
    std::uint64_t a, b, c, d;
    // All four are drawn again on any clash; a shared place would let one required kind overwrite
    // another.
    do {
        a = random::uniform(0, last);
        b = random::uniform(0, last);
        c = random::uniform(0, last);
        d = random::uniform(0, last);
    } while (a == b || a == c || a == d || b == c || b == d || c == d);

    std::string password(static_cast<std::size_t>(n), '\0');
    for (char& ch : password) {
        ch = drawCode(32, 126);
    }
    password[a] = drawCode('A', 'Z');
    password[b] = drawCode('0', '9');
    password[c] = SpecialSymbols[random::uniform(0, SpecialSymbols.size() - 1)];
    password[d] = drawCode('a', 'z');
    return password;
}

} // namespace tollivar
