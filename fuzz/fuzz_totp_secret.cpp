// A TOTP secret as a user or an import gives it: an otpauth://totp/ URI, whose query is read
// by hand, or base32; and notes that may hold one on any line.
#include "FuzzSupport.h"

#include "entries/Totp.h"

using namespace tollivar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    try {
        const totp::Secret secret = totp::parseSecret(text);
        fuzz::require(!secret.key.empty(), "a secret read has a key");
        fuzz::require(secret.digits >= 6 && secret.digits <= 8, "a secret read has 6 to 8 digits");
        fuzz::require(secret.period >= 1, "a secret read has a period");
        const totp::Code code = totp::codeAt(secret, 1'700'000'000);
        fuzz::require(code.digits.size() == secret.digits, "a code has the secret's digits");
        fuzz::require(code.secondsLeft >= 1 && code.secondsLeft <= secret.period,
                      "a code's seconds left lie in its period");
        // What parses alone parses as the line the command line stores.
        fuzz::require(totp::secretInNotes(totp::secretLine(text)).has_value(),
                      "a secret read is read again from its line");
    } catch (const totp::TotpError&) {
    }
    bool held = false;
    try {
        held = totp::secretInNotes(text).has_value();
    } catch (const totp::TotpError&) {
        held = true;
    }
    fuzz::require(held == totp::holdsSecret(text), "notes hold a secret where one is read");
    if (held) {
        const std::string hidden = totp::hideSecret(text, "(hidden)");
        fuzz::require(hidden.find("(hidden)") != std::string::npos,
                      "the secret's line is replaced");
    }
    return 0;
}
