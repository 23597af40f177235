#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One-time codes through liboath, the library of oathtool: the one wrapper over it.
namespace tollivar::oath {

enum class Hash { Sha1, Sha256, Sha512 };

// Decodes RFC 4648 base32 as authenticator apps write it: any letter case, spaces between
// groups, padding or none. Nothing when it is not base32; the caller wipes what it gets.
std::optional<std::string> base32Decode(std::string_view text);

// The RFC 6238 code of secret at unixSeconds: digits decimal digits, zero-padded, for the
// period of period seconds counted from the epoch.
std::string totp(std::string_view secret, std::int64_t unixSeconds, unsigned period,
                 unsigned digits, Hash hash);

} // namespace tollivar::oath
