/*
 * Holds key bytes by value: each copy owns its array and cleanses it when destroyed, so one holder
 * going away leaves the other copies usable.
 */
#pragma once

#include "platform/Crypto.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace tollivar {

// A 32-byte AES key, wiped from memory when dropped.
class Key {
public:
    static constexpr std::size_t Size = crypto::Aes256KeySize;

    Key() = default;
    explicit Key(std::span<const unsigned char, Size> bytes) {
        std::copy(bytes.begin(), bytes.end(), bytes_.begin());
    }
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    ~Key() { crypto::cleanse(bytes_.data(), bytes_.size()); }

    std::span<const unsigned char, Size> bytes() const noexcept { return bytes_; }
    std::span<unsigned char, Size> mutableBytes() noexcept { return bytes_; }

    bool operator==(const Key& other) const noexcept { return bytes_ == other.bytes_; }

private:
    // Zero-filled, so a default-constructed key has defined bytes until mutableBytes() is written
    // through.
    std::array<unsigned char, Size> bytes_{};
};

} // namespace tollivar
