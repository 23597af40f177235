#pragma once

#include "cipher/Key.h"
#include "support/Hex.h"

#include <string_view>

namespace tollivar::testing {

// A common password beyond ASCII, which only the common password may be, since it is never
// stored: five accented letters and U+1F511, a character outside the Basic Multilingual
// Plane, as UTF-8.
inline constexpr const char* NonAsciiCommonPassword = "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                                      "e f\xC3\xBCr Zo\xC3\xAB \xF0\x9F\x94\x91";

// Its key, computed outside the program with:
// clang-format off
// python3 -c "import hashlib; print(hashlib.pbkdf2_hmac('sha1', 'Cr\u00e8me br\u00fbl\u00e9e f\u00fcr Zo\u00eb \U0001f511'.encode('utf-8'), bytes.fromhex('1097abae49448a53'), 1000, 32).hex())"
// clang-format on
inline constexpr std::string_view NonAsciiCommonPasswordKey =
    "d69071f7d105ae1f0c7cfc750a4aca0aa6c54bcea5036f04a6fe89ba01b946a5";

inline Key nonAsciiCommonKey() {
    const auto bytes = fromHex(NonAsciiCommonPasswordKey);
    return Key(std::span<const unsigned char, Key::Size>(bytes.data(), Key::Size));
}

} // namespace tollivar::testing
