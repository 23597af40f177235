/*
 * Reads a TOTP secret from typed text, an otpauth URI or a line of an entry's notes, and works out
 * the code for a given time. parseSecret() hands a URI to fromUri() and other text to
 * decodedKey(); a secret that cannot be read throws TotpError. The functions that take notes share
 * eachLine() and secretTextOf(), so they agree on which line holds the secret: the first that
 * qualifies. Secret and Code wipe the key and the digits when they are destroyed.
 */
#include "entries/Totp.h"

#include "entries/Entry.h"
#include "platform/Crypto.h"

#include <charconv>
#include <string>

namespace tollivar::totp {

namespace {

constexpr std::string_view LinePrefix = "TOTP:";
constexpr std::string_view Scheme = "otpauth://";
constexpr std::string_view TotpScheme = "otpauth://totp/";
// A day in seconds, 86400, the upper limit for period= in a URI.
constexpr unsigned LongestPeriod = 24 * 60 * 60;

bool isBreak(char c) {
    return c == '\n' || c == '\r' || c == StoredLineBreak;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds ASCII letters only, whatever the locale; other bytes stay as they are.
char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lowered(text[i]) != lowered(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsIgnoringCase(a, b);
}

// The secret a line holds, unread: after "TOTP:", or the line itself where it is a URI.
std::optional<std::string_view> secretTextOf(std::string_view line) {
    const std::string_view text = trimmed(line);
    // Whatever follows the label counts as a secret here, even nothing at all; whether it can be
    // read is settled later, by parseSecret().
    if (startsIgnoringCase(text, LinePrefix)) {
        return trimmed(text.substr(LinePrefix.size()));
    }
    if (startsIgnoringCase(text, TotpScheme)) {
        return text;
    }
    return std::nullopt;
}

// Calls onLine(start, length) for every line of notes, in order, until it returns true.
template <class OnLine>
void eachLine(std::string_view notes, OnLine onLine) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= notes.size(); ++i) {
        // The end of notes closes the last line too, so empty notes give one empty line. A "\r\n"
        // pair gives an empty line between its two characters, which no caller takes for a secret.
        if (i == notes.size() || isBreak(notes[i])) {
            if (onLine(start, i - start)) {
                return;
            }
            start = i + 1;
        }
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char l = lowered(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// A query value as written in a URI: %XX escapes and + for a space.
std::string percentDecoded(std::string_view value) {
    std::string out;
    // The decoded text is never longer than value, so out does not grow by reallocation and leave
    // part of a secret behind in freed memory.
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An escape needs two hex digits after the sign: "%3D" gives 3 * 16 + 13 = 61, which is
        // "=", while a cut-off "%3" stays as written.
        if (value[i] == '%' && i + 2 < value.size() && hexValue(value[i + 1]) >= 0 &&
            hexValue(value[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(value[i + 1]) * 16 + hexValue(value[i + 2]));
            i += 2;
        } else if (value[i] == '+') {
            out += ' ';
        } else {
            out += value[i];
        }
    }
    return out;
}

unsigned wholeNumber(std::string_view text, std::string_view what, unsigned least, unsigned most) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so end has to be checked to refuse
    // "30s". An empty text, a sign or an overflow already shows in error.
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
        throw TotpError("The TOTP " + std::string(what) + " must be a whole number from " +
                        std::to_string(least) + " to " + std::to_string(most) + ", not \"" +
                        std::string(text) + "\".");
    }
    return value;
}

std::string decodedKey(std::string_view base32) {
    const std::string_view text = trimmed(base32);
    if (text.empty()) {
        throw TotpError("The TOTP secret is empty.");
    }
    std::optional<std::string> key = oath::base32Decode(text);
    if (!key || key->empty()) {
        if (key) {
            crypto::wipe(*key);
        }
        throw TotpError("The TOTP secret is not base32: it may hold only the letters A to Z, "
                        "the digits 2 to 7, spaces, and = at its end.");
    }
    return std::move(*key);
}

// Reads only the query; the label in the path is passed over. Parameters with other names are
// ignored, those left out keep the defaults of Secret, and of a repeated one the last wins.
Secret fromUri(std::string_view uri) {
    if (!startsIgnoringCase(uri, TotpScheme)) {
        throw TotpError("The otpauth URI is not a time-based one (otpauth://totp/): Tollivar "
                        "makes time-based codes only.");
    }
    Secret secret;
    const std::size_t query = uri.find('?');
    bool sawSecret = false;
    if (query != std::string_view::npos) {
        std::string_view rest = uri.substr(query + 1);
        while (!rest.empty()) {
            const std::size_t amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
            const std::size_t eq = pair.find('=');
            const std::string_view name = pair.substr(0, eq);
            // Decoded only after the cuts at "&" and "=", so that an escaped "%26" in an issuer
            // stays part of the value.
            std::string value =
                eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1));
            // Wipes value at the end of each round, also when one of the branches below throws.
            const crypto::WipeOnExit wipeValue(value);
            if (equalIgnoringCase(name, "secret")) {
                // A repeated secret= would otherwise replace the earlier key without wiping it.
                crypto::wipe(secret.key);
                secret.key = decodedKey(value);
                sawSecret = true;
            } else if (equalIgnoringCase(name, "algorithm")) {
                if (equalIgnoringCase(value, "SHA1")) {
                    secret.hash = oath::Hash::Sha1;
                } else if (equalIgnoringCase(value, "SHA256")) {
                    secret.hash = oath::Hash::Sha256;
                } else if (equalIgnoringCase(value, "SHA512")) {
                    secret.hash = oath::Hash::Sha512;
                } else {
                    throw TotpError("The TOTP algorithm \"" + value +
                                    "\" is not one Tollivar knows: it takes SHA1, SHA256 or "
                                    "SHA512.");
                }
            } else if (equalIgnoringCase(name, "digits")) {
                secret.digits = wholeNumber(value, "digits", 6, 8);
            } else if (equalIgnoringCase(name, "period")) {
                secret.period = wholeNumber(value, "period", 1, LongestPeriod);
            } else if (equalIgnoringCase(name, "issuer")) {
                secret.issuer = value;
            }
        }
    }
    if (!sawSecret) {
        throw TotpError("The otpauth URI holds no secret (its secret= is missing).");
    }
    return secret;
}

} // namespace

// Also runs when fromUri() throws after it has read the key, for instance over a bad period.
Secret::~Secret() {
    crypto::wipe(key);
}

Code::~Code() {
    crypto::wipe(digits);
}

Secret parseSecret(std::string_view text) {
    const std::string_view given = trimmed(text);
    // Tests the scheme alone, so an otpauth URI of another kind gets the message about time-based
    // codes and not the one about base32.
    if (startsIgnoringCase(given, Scheme)) {
        return fromUri(given);
    }
    Secret secret;
    secret.key = decodedKey(given);
    return secret;
}

std::optional<Secret> secretInNotes(std::string_view notes) {
    std::optional<Secret> found;
    eachLine(notes, [&](std::size_t start, std::size_t length) {
        if (const auto text = secretTextOf(notes.substr(start, length))) {
            // The first line that qualifies decides: if it cannot be read, the exception goes to
            // the caller and later lines are not tried.
            found = parseSecret(*text);
            return true;
        }
        return false;
    });
    return found;
}

// Does not decode the secret, so it neither throws TotpError nor makes a copy of the key; it is
// true for an unreadable secret as well.
bool holdsSecret(std::string_view notes) {
    bool held = false;
    eachLine(notes, [&](std::size_t start, std::size_t length) {
        held = secretTextOf(notes.substr(start, length)).has_value();
        return held;
    });
    return held;
}

std::string hideSecret(std::string_view notes, std::string_view replacement) {
    std::string out(notes);
    eachLine(notes, [&](std::size_t start, std::size_t length) {
        if (!secretTextOf(notes.substr(start, length))) {
            return false;
        }
        // Cleansed before the replacement, which may be shorter and leave old bytes in the buffer.
        // start and length were measured in notes and fit out only while the two are equal, so the
        // walk ends after this one replacement.
        crypto::cleanse(out.data() + start, length);
        out.replace(start, length, replacement);
        return true;
    });
    return out;
}

std::string secretLine(std::string_view given) {
    const std::string_view text = trimmed(given);
    parseSecret(text); // refuses what cannot be read
    // A URI gets the label too, and secretTextOf() takes it off again, so the line reads back as
    // the same text.
    return std::string(LinePrefix) + " " + std::string(text);
}

// Gives 1 only when a secret line is new to the notes; replacing one secret by another gives 0.
std::size_t secretLineBreaks(std::string_view notes, std::string_view storedNotes) {
    return holdsSecret(notes) && !holdsSecret(storedNotes) ? 1 : 0;
}

// The period must not be 0, as the time is divided by it; fromUri() takes none below 1.
Code codeAt(const Secret& secret, std::int64_t unixSeconds) {
    Code code;
    code.digits = oath::totp(secret.key, unixSeconds, secret.period, secret.digits, secret.hash);
    const auto period = static_cast<std::int64_t>(secret.period);
    // % keeps the sign of a negative time, so the period is added and the remainder taken again.
    // With a period of 30, second 65 leaves 30 - 5 = 25, second 60 leaves 30, and second -5 leaves
    // 30 - 25 = 5. The result runs from 1 to the period and is never 0.
    code.secondsLeft = static_cast<unsigned>(period - (unixSeconds % period + period) % period);
    return code;
}

} // namespace tollivar::totp
