#pragma once

#include "cipher/Key.h"
#include "platform/Crypto.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tollivar {

// The salt and the counter block are part of the file format: every vault and every
// share file ever written depends on them, across installations. Never change them.
inline constexpr std::array<unsigned char, 8> ProgramSalt{0x10, 0x97, 0xab, 0xae,
                                                          0x49, 0x44, 0x8a, 0x53};
inline constexpr std::array<unsigned char, 16> InitialCounterBlock{
    0xbe, 0x87, 0x90, 0x8d, 0x9b, 0xf8, 0x82, 0xcc, 0xd0, 0xa2, 0xe1, 0x19, 0xe8, 0x73, 0x0f, 0xfd};
inline constexpr int KeyDerivationIterations = 1000;

// The sealing keystream from the first byte of a file on, for files handled piece by piece:
// bytes through it in order come out exactly as SealText (or UnsealText) would give them.
class SealStream {
public:
    explicit SealStream(const Key& key);
    // The same from byte offset on: the counter block advanced by offset / 16 (a 128-bit
    // big-endian sum), the first offset % 16 bytes of that block's keystream skipped.
    SealStream(const Key& key, std::uint64_t offset);
    void apply(char* data, std::size_t size) { cipher_.apply(data, size); }

private:
    SealStream(const Key& key, const std::array<unsigned char, 16>& counter, std::size_t skip);

    crypto::Aes256Ctr cipher_;
};

// What a file that does not open under a key fails with.
[[noreturn]] void throwUnsealFailure();

// PBKDF2-HMAC-SHA1 of the password's UTF-8 bytes, program salt, 1000 iterations.
Key DeriveKey(std::string_view password);

// The keystream over bytes that stand at offset in a file, in place; a large run a piece at a
// time on all the cores.
void applyKeystream(const Key& key, char* bytes, std::size_t size, std::uint64_t offset = 0);

// AES-256-CTR over the text's bytes; the result is exactly as long as the text.
std::string SealText(const Key& key, std::string_view text);

// The inverse; the opened bytes must be strict UTF-8, or the key was wrong.
// Takes the sealed bytes by value so that a moved-in buffer is opened in place.
std::string UnsealText(const Key& key, std::string sealed);

} // namespace tollivar
