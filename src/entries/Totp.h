#pragma once

#include "platform/Errors.h"
#include "platform/Oath.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Time-based one-time codes (RFC 6238) from the TOTP secret an entry's notes hold: a line
// "TOTP: …", as the CSV import writes it, or a line that is an otpauth://totp/ URI. The secret
// is an otpauth://totp/ URI with its secret, algorithm, digits, period and issuer, or a bare
// base32 secret. Secrets and codes are secrets like passwords: wiped when dropped, never told.
namespace tollivar::totp {

// A secret that cannot be read; the sentence says what is wrong and names no part of it.
class TotpError : public Error {
public:
    using Error::Error;
};

inline constexpr unsigned DefaultDigits = 6;
inline constexpr unsigned DefaultPeriod = 30;

struct Secret {
    std::string key; // the decoded secret
    oath::Hash hash = oath::Hash::Sha1;
    unsigned digits = DefaultDigits;
    unsigned period = DefaultPeriod;
    std::string issuer;

    Secret() = default;
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = default;
    Secret(Secret&&) noexcept = default;
    Secret& operator=(Secret&&) noexcept = default;
    ~Secret();
};

// The code of a period and the whole seconds left of it.
struct Code {
    std::string digits;
    unsigned secondsLeft = 0;

    Code() = default;
    Code(const Code&) = default;
    Code& operator=(const Code&) = default;
    Code(Code&&) noexcept = default;
    Code& operator=(Code&&) noexcept = default;
    ~Code();
};

// Reads an otpauth://totp/ URI or a bare base32 secret (spaces and lower case allowed,
// padding optional). Throws TotpError.
Secret parseSecret(std::string_view text);

// The secret of the first line of notes that holds one, notes as stored (line breaks as
// U+001F) or as shown; nothing when no line does. Throws TotpError for such a line whose
// secret cannot be read.
std::optional<Secret> secretInNotes(std::string_view notes);

// Whether a line of notes holds a secret, readable or not.
bool holdsSecret(std::string_view notes);

// Notes with the line that holds the secret replaced by replacement, every other line and
// line break as it was.
std::string hideSecret(std::string_view notes, std::string_view replacement);

// The line that puts a secret given to a command into notes: "TOTP: " and the secret,
// checked first (throws TotpError).
std::string secretLine(std::string_view given);

// The line break that notes typed by hand may gain: the one that puts a TOTP secret on a line
// of its own, where the stored notes held none. 1 or 0, for Vault::add and edit.
std::size_t secretLineBreaks(std::string_view notes, std::string_view storedNotes);

// The code at unixSeconds, counted in periods from the epoch.
Code codeAt(const Secret& secret, std::int64_t unixSeconds);

} // namespace tollivar::totp
