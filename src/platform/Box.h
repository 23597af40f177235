#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one wrapper over libsodium: X25519 key pairs and crypto_box (XSalsa20-Poly1305) for
// the browser extension's messages, which TweetNaCl's nacl.box opens on the other side.
namespace tollivar::box {

inline constexpr std::size_t KeySize = 32;
inline constexpr std::size_t NonceSize = 24;
using PublicKey = std::array<unsigned char, KeySize>;
using Nonce = std::array<unsigned char, NonceSize>;

// A secret key, wiped when it goes.
struct SecretKey {
    std::array<unsigned char, KeySize> bytes{};
    SecretKey() = default;
    SecretKey(const SecretKey&) = default;
    SecretKey& operator=(const SecretKey&) = default;
    ~SecretKey();
};

struct KeyPair {
    PublicKey publicKey{};
    SecretKey secretKey;
};

KeyPair newKeyPair();
Nonce randomNonce();
// Random bytes from libsodium's generator.
std::vector<unsigned char> randomBytes(std::size_t size);

// crypto_box_easy: plain sealed for to, from from.
std::string seal(std::string_view plain, const Nonce& nonce, const PublicKey& to,
                 const SecretKey& from);
// crypto_box_open_easy; nullopt when the box does not open (another key, changed bytes).
std::optional<std::string> open(std::string_view boxed, const Nonce& nonce, const PublicKey& from,
                                const SecretKey& to);

// Standard base64 with padding, and back; nullopt for text that is not that.
std::string toBase64(std::span<const unsigned char> bytes);
std::optional<std::vector<unsigned char>> fromBase64(std::string_view text);
// The same for a value of a fixed size (a key, a nonce): nullopt for any other size. The
// bytes decoded on the way are wiped.
template <std::size_t N>
std::optional<std::array<unsigned char, N>> fixedFromBase64(std::string_view text);

// Compares in time that does not depend on where the bytes differ; false for other sizes.
bool sameBytes(std::span<const unsigned char> a, std::span<const unsigned char> b) noexcept;
// Overwrites memory in a way the compiler cannot drop.
void wipe(std::span<unsigned char> bytes) noexcept;

// The six digits both sides show at an association: the first 4 bytes of SHA-512 of
// "Tollivar association 1", the desktop's public key and the extension's, big-endian,
// modulo 1,000,000.
std::string associationCode(const PublicKey& desktop, const PublicKey& extension);

template <std::size_t N>
std::optional<std::array<unsigned char, N>> fixedFromBase64(std::string_view text) {
    std::optional<std::vector<unsigned char>> bytes = fromBase64(text);
    if (!bytes) {
        return std::nullopt;
    }
    std::optional<std::array<unsigned char, N>> fixed;
    if (bytes->size() == N) {
        fixed.emplace();
        std::copy(bytes->begin(), bytes->end(), fixed->begin());
    }
    wipe(*bytes);
    return fixed;
}

} // namespace tollivar::box
