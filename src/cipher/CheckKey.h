#pragma once

#include "cipher/Key.h"

#include <array>

namespace tollivar {

// The key of the program's own check values over the vault's files, made from the master key
// for that purpose alone, and a tag that names it: a check file written under another master
// password is told from a damaged one by its tag, without trying the key.
class CheckKey {
public:
    explicit CheckKey(const Key& master);
    CheckKey(const CheckKey&) = default;
    CheckKey& operator=(const CheckKey&) = default;
    ~CheckKey() { crypto::cleanse(mac_.data(), mac_.size()); }

    std::span<const unsigned char, 32> mac() const noexcept { return mac_; }
    const std::array<unsigned char, 16>& tag() const noexcept { return tag_; }

private:
    std::array<unsigned char, 32> mac_{};
    std::array<unsigned char, 16> tag_{};
};

} // namespace tollivar
