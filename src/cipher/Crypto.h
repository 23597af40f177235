#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The one wrapper over OpenSSL's libcrypto.
namespace tollivar::crypto {

inline constexpr std::size_t Aes256KeySize = 32;
inline constexpr std::size_t AesBlockSize = 16;

// PBKDF2 (RFC 8018) with HMAC-SHA1 over the password's bytes; fills all of out.
void pbkdf2HmacSha1(std::string_view password, std::span<const unsigned char> salt, int iterations,
                    std::span<unsigned char> out);

// AES-256 in CTR mode with the standard incrementing counter, from a fresh context.
// in and out have the same size and may be the same buffer.
void aes256Ctr(std::span<const unsigned char, Aes256KeySize> key,
               std::span<const unsigned char, AesBlockSize> initialCounter,
               std::span<const unsigned char> in, std::span<unsigned char> out);

// Overwrites memory in a way the compiler cannot drop.
void cleanse(void* data, std::size_t size) noexcept;

// Overwrites a string's characters, then empties it.
void wipe(std::string& secret) noexcept;

} // namespace tollivar::crypto
