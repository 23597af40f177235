#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one wrapper over OpenSSL's libcrypto.
namespace tollivar::crypto {

inline constexpr std::size_t Aes256KeySize = 32;
inline constexpr std::size_t AesBlockSize = 16;

// PBKDF2 (RFC 8018) with HMAC-SHA1 over the password's bytes; fills all of out.
void pbkdf2HmacSha1(std::string_view password, std::span<const unsigned char> salt, int iterations,
                    std::span<unsigned char> out);

// AES-256 in CTR mode with the standard incrementing counter, one fresh context per object.
// The keystream goes on from call to call, so a file can be handled piece by piece.
class Aes256Ctr {
public:
    Aes256Ctr(std::span<const unsigned char, Aes256KeySize> key,
              std::span<const unsigned char, AesBlockSize> initialCounter);
    ~Aes256Ctr();
    Aes256Ctr(const Aes256Ctr&) = delete;
    Aes256Ctr& operator=(const Aes256Ctr&) = delete;

    // in and out have the same size and may be the same buffer.
    void apply(std::span<const unsigned char> in, std::span<unsigned char> out);
    void apply(char* data, std::size_t size);

private:
    struct Context;
    Context* context_;
};

// HKDF (RFC 5869) with SHA-256 and no salt: fills out with key material for the one purpose
// info names, so that keys made from one secret for different purposes are unrelated.
void hkdfSha256(std::span<const unsigned char> secret, std::string_view info,
                std::span<unsigned char> out);

// Fills out from the system's secure generator, apart from the cipher's own pool of draws.
void randomBytes(std::span<unsigned char> out);

inline constexpr std::size_t GmacNonceSize = 12;
inline constexpr std::size_t GmacTagSize = 16;
using GmacNonce = std::array<unsigned char, GmacNonceSize>;
using GmacTag = std::array<unsigned char, GmacTagSize>;

// GMAC (NIST SP 800-38D: AES-256-GCM over bytes that are authenticated only) given piece by
// piece. A nonce must never serve two different texts under one key: each new value draws
// its own.
class Gmac {
public:
    Gmac(std::span<const unsigned char, Aes256KeySize> key, const GmacNonce& nonce);
    ~Gmac();
    Gmac(const Gmac&) = delete;
    Gmac& operator=(const Gmac&) = delete;

    void update(std::string_view bytes);
    // The tag of every byte given so far; the object is used up.
    GmacTag finish();

private:
    struct Context;
    Context* context_;
};

// Compares two tags in time that does not depend on where they differ.
bool sameTag(const GmacTag& a, const GmacTag& b) noexcept;

// AES-256-GCM: plain enciphered under key, it and associated authenticated; gives the
// ciphertext followed by its 16-byte tag. A nonce must never serve two texts under one key.
std::string aes256GcmSeal(std::span<const unsigned char, Aes256KeySize> key, const GmacNonce& nonce,
                          std::string_view associated, std::string_view plain);
// Back again; nullopt when the tag does not hold (another key, changed bytes).
std::optional<std::string> aes256GcmOpen(std::span<const unsigned char, Aes256KeySize> key,
                                         const GmacNonce& nonce, std::string_view associated,
                                         std::string_view sealed);

// Bytes as hexadecimal digits, and back; nullopt for text that is not an even number of them.
std::string toHex(std::span<const unsigned char> bytes);
std::optional<std::vector<unsigned char>> fromHex(std::string_view text);

// Overwrites memory in a way the compiler cannot drop.
void cleanse(void* data, std::size_t size) noexcept;

// Overwrites a string's characters, then empties it.
void wipe(std::string& secret) noexcept;

// The same for every text of a list; the list keeps its length.
void wipe(std::vector<std::string>& secrets) noexcept;

// Wipes a string when the scope ends, however it ends.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& secret) noexcept : secret_(secret) {}
    ~WipeOnExit() { wipe(secret_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& secret_;
};

// Overwrites a buffer when the scope ends, however it ends.
class CleanseOnExit {
public:
    CleanseOnExit(void* data, std::size_t size) noexcept : data_(data), size_(size) {}
    ~CleanseOnExit() { cleanse(data_, size_); }
    CleanseOnExit(const CleanseOnExit&) = delete;
    CleanseOnExit& operator=(const CleanseOnExit&) = delete;

private:
    void* data_;
    std::size_t size_;
};

// Texts that may hold secrets (opened records, an entry's fields), each wiped when the scope
// ends, however it ends.
struct WipedTexts {
    std::vector<std::string> texts;
    ~WipedTexts() { clear(); }
    // Wipes every text and empties the list, to be filled again.
    void clear() {
        wipe(texts);
        texts.clear();
    }
};

} // namespace tollivar::crypto
