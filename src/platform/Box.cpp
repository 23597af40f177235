/*
 * Seals and opens messages between two key holders, and makes the key pairs, nonces, base64 text
 * and six-digit code that go with them. Functions that can throw call ready() first; the
 * comparison and the wiping are noexcept and do without it. A box or text that does not open or
 * decode gives nullopt, while a failure to start the library, make keys or seal throws
 * CipherError.
 */
#include "platform/Box.h"

#include "platform/Errors.h"

#include <sodium.h>

#include <cstdint>

namespace tollivar::box {

namespace {

// sodium_init() is safe to call more than once, from any thread; done before every use.
void ready() {
    // The static is set once, at the first call, while other threads wait for it. sodium_init()
    // returns 1 when the library was already started, hence >= 0. A failure is remembered too, so
    // each later call throws again.
    static const bool initialised = sodium_init() >= 0;
    if (!initialised) {
        throw CipherError("The cryptography library (libsodium) could not be started.");
    }
}

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

// Every copy wipes its own bytes only. Moving a SecretKey copies it as well, because the copy
// operations are declared, so the source keeps the key until it is destroyed itself.
SecretKey::~SecretKey() {
    sodium_memzero(bytes.data(), bytes.size());
}

KeyPair newKeyPair() {
    ready();
    KeyPair pair;
    if (crypto_box_keypair(pair.publicKey.data(), pair.secretKey.bytes.data()) != 0) {
        throw CipherError("A key pair for the browser extension could not be made.");
    }
    return pair;
}

Nonce randomNonce() {
    ready();
    Nonce nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    return nonce;
}

std::vector<unsigned char> randomBytes(std::size_t size) {
    ready();
    std::vector<unsigned char> bytes(size);
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

// The result is the 16-byte authenticator and the encrypted text, so 100 bytes become 116. The
// nonce is not part of it: it must reach the other side separately, and must not be used again
// between the same two keys.
std::string seal(std::string_view plain, const Nonce& nonce, const PublicKey& to,
                 const SecretKey& from) {
    ready();
    std::string boxed(plain.size() + crypto_box_MACBYTES, '\0');
    if (crypto_box_easy(reinterpret_cast<unsigned char*>(boxed.data()), bytesOf(plain),
                        plain.size(), nonce.data(), to.data(), from.bytes.data()) != 0) {
        throw CipherError("A message to the browser extension could not be sealed.");
    }
    return boxed;
}

std::optional<std::string> open(std::string_view boxed, const Nonce& nonce, const PublicKey& from,
                                const SecretKey& to) {
    ready();
    // Without this check the subtraction below would wrap round to a huge size. A box of exactly
    // crypto_box_MACBYTES is valid and opens to an empty text.
    if (boxed.size() < crypto_box_MACBYTES) {
        return std::nullopt;
    }
    std::string plain(boxed.size() - crypto_box_MACBYTES, '\0');
    if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytesOf(boxed),
                             boxed.size(), nonce.data(), from.data(), to.bytes.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

std::string toBase64(std::span<const unsigned char> bytes) {
    ready();
    // The encoded length counts a terminating zero: 4 bytes need 8 characters and get room for 9,
    // and an empty input gets 1, so the resize below can always take one off.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // without the terminating zero
    return text;
}

std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
    ready();
    // An upper bound, cut to the real length at the end: the 44 characters of a 32-byte key give
    // 44 / 4 * 3 + 3 = 36. The extra 3 cover a text whose length is no multiple of 4.
    std::vector<unsigned char> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first character that is not base64 and still
    // reports success, so the text is valid only if the end was reached. The null before the
    // length means that no characters, such as spaces or line breaks, are skipped.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    bytes.resize(length);
    return bytes;
}

bool sameBytes(std::span<const unsigned char> a, std::span<const unsigned char> b) noexcept {
    // Sizes are compared first, since sodium_memcmp reads the same number of bytes from both; two
    // empty spans are equal without their pointers being used.
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

void wipe(std::span<unsigned char> bytes) noexcept {
    if (!bytes.empty()) {
        sodium_memzero(bytes.data(), bytes.size());
    }
}

// The desktop's key is hashed first on both sides; swapping the keys would give another code. Both
// keys have a fixed size, so no separator is needed between them. If the hash begins 00 0F 42 45,
// the number is 1,000,005, the remainder is 5 and the code is "000005".
std::string associationCode(const PublicKey& desktop, const PublicKey& extension) {
    ready();
    constexpr std::string_view label = "Tollivar association 1";
    crypto_hash_sha512_state state;
    crypto_hash_sha512_init(&state);
    crypto_hash_sha512_update(&state, bytesOf(label), label.size());
    crypto_hash_sha512_update(&state, desktop.data(), desktop.size());
    crypto_hash_sha512_update(&state, extension.data(), extension.size());
    std::array<unsigned char, crypto_hash_sha512_BYTES> hash{};
    crypto_hash_sha512_final(&state, hash.data());
    const std::uint32_t number = (std::uint32_t{hash[0]} << 24) | (std::uint32_t{hash[1]} << 16) |
                                 (std::uint32_t{hash[2]} << 8) | std::uint32_t{hash[3]};
    std::string digits = std::to_string(number % 1'000'000);
    // The remainder is at most 999,999, so it has no more than six digits and the subtraction
    // cannot go below zero.
    return std::string(6 - digits.size(), '0') + digits;
}

} // namespace tollivar::box
