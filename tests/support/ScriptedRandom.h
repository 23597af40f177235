#pragma once

#include "cipher/Random.h"

#include <cstdint>
#include <span>

namespace tollivar::testing {

// A repeatable byte stream for tests that need to know what the random source gave.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::uint64_t seed) : guard_(&next) { state() = seed | 1; }

private:
    static std::uint64_t& state() {
        static std::uint64_t value = 1;
        return value;
    }
    static void next(std::span<unsigned char> out) {
        for (auto& byte : out) {
            std::uint64_t& x = state();
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            byte = static_cast<unsigned char>(x >> 24);
        }
    }
    random::ScopedByteSource guard_;
};

} // namespace tollivar::testing
