#pragma once

#include <cstddef>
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

// A whole buffer through a fresh context.
void aes256Ctr(std::span<const unsigned char, Aes256KeySize> key,
               std::span<const unsigned char, AesBlockSize> initialCounter,
               std::span<const unsigned char> in, std::span<unsigned char> out);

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
