/*
 * Turns hex text into bytes and bytes into lowercase hex.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tollivar::testing {

inline std::vector<unsigned char> fromHex(std::string_view hex) {
    std::vector<unsigned char> bytes;
    // Takes whole pairs only: "abc" gives the one byte 0xab.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(
            static_cast<unsigned char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

template <class Bytes>
std::string toHex(const Bytes& bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (auto b : bytes) {
        // A plain char may be negative, which would index before Digits; as unsigned, 0xC3 gives
        // 12 and 3, "c3".
        const auto v = static_cast<unsigned char>(b);
        hex += Digits[v >> 4];
        hex += Digits[v & 15];
    }
    return hex;
}

} // namespace tollivar::testing
