/*
 * Makes random passwords in two ways, both drawing through random::uniform and throwing Error when
 * the length cannot hold what is asked for. The one with options takes one character of each
 * chosen kind, fills up from all of them together and shuffles. The one with a length alone fills
 * the whole string first, then overwrites four different places with one required kind each.
 */
#include "entries/PasswordGenerator.h"

#include "cipher/Random.h"
#include "entries/Rules.h"
#include "platform/Errors.h"

#include <cstdint>
#include <vector>

namespace tollivar {

namespace {

// The index drawn for the special symbol picks from this order; the space comes last.
constexpr std::string_view SpecialSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~ ";
static_assert(SpecialSymbols.size() == 33);

char drawCode(std::uint64_t lo, std::uint64_t hi) {
    return static_cast<char>(random::uniform(lo, hi));
}

// The characters of one kind, look-alikes left out when asked.
std::string kindOf(std::string_view all, bool noLookAlikes) {
    std::string kind;
    for (const char c : all) {
        if (!noLookAlikes || LookAlikes.find(c) == std::string_view::npos) {
            kind.push_back(c);
        }
    }
    return kind;
}

// characters must not be empty: size() - 1 would wrap round to the largest value.
char drawFrom(std::string_view characters) {
    return characters[random::uniform(0, characters.size() - 1)];
}

} // namespace

std::string generatePassword(const GeneratorOptions& options) {
    // The symbols leave off the last of SpecialSymbols, the space, which is a kind of its own.
    const struct {
        bool chosen;
        std::string_view all;
    } kinds[] = {
        {options.upper, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {options.lower, "abcdefghijklmnopqrstuvwxyz"},
        {options.digits, "0123456789"},
        {options.symbols, SpecialSymbols.substr(0, SpecialSymbols.size() - 1)},
        {options.space, " "},
    };
    std::vector<std::string> chosen;
    std::string every;
    for (const auto& kind : kinds) {
        if (kind.chosen) {
            chosen.push_back(kindOf(kind.all, options.noLookAlikes));
            // Kinds weigh by their size: with upper-case letters and digits chosen, 10 of the 36
            // characters here are digits.
            every += chosen.back();
        }
    }
    if (chosen.empty()) {
        throw Error("A password needs at least one kind of character: choose upper-case "
                    "letters, lower-case letters, digits, symbols or the space.");
    }
    // A negative length becomes 0 and so is refused as too short; cast as it is, it would be a
    // huge size.
    const auto length = static_cast<std::size_t>(options.length < 0 ? 0 : options.length);
    if (length < chosen.size()) {
        const std::string count = std::to_string(chosen.size());
        throw Error(chosen.size() == 1 ? "A password needs at least 1 character: make it longer."
                                       : "A password with one of each of the " + count +
                                             " kinds of character chosen needs at least " + count +
                                             " characters: make it longer or choose fewer kinds.");
    }
    if (options.length > rules::SizeMaximum) {
        throw Error("A generated password has at most " + std::to_string(rules::SizeMaximum) +
                    " characters: make it shorter.");
    }
    // One of each chosen kind, the rest from all of them; then the order is drawn, so that
    // where each kind's first character stands tells nothing.
    std::string password;
    // With the full size reserved, the string does not move as it grows and leaves no partial copy
    // behind.
    password.reserve(length);
    for (const std::string& kind : chosen) {
        password.push_back(drawFrom(kind));
    }
    while (password.size() < length) {
        password.push_back(drawFrom(every));
    }
    random::shuffle(password.begin(), password.end());
    return password;
}

std::string generatePassword(int n) {
    if (n < 4) {
        throw Error("A password needs at least 4 characters.");
    }
    const auto last = static_cast<std::uint64_t>(n - 1);
    std::uint64_t a, b, c, d;
    // The places must differ, or one required character would overwrite another. All four are
    // drawn again on any clash; n >= 4 makes an end possible, and at n = 4, 24 of the 256 draws
    // pass.
    do {
        a = random::uniform(0, last);
        b = random::uniform(0, last);
        c = random::uniform(0, last);
        d = random::uniform(0, last);
    } while (a == b || a == c || a == d || b == c || b == d || c == d);

    std::string password(static_cast<std::size_t>(n), '\0');
    for (char& ch : password) {
        // Space to ~, the printable ASCII characters.
        ch = drawCode(32, 126);
    }
    password[a] = drawCode('A', 'Z');
    password[b] = drawCode('0', '9');
    password[c] = SpecialSymbols[random::uniform(0, SpecialSymbols.size() - 1)];
    password[d] = drawCode('a', 'z');
    return password;
}

} // namespace tollivar
