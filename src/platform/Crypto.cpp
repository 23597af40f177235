/*
 * Wraps OpenSSL for key derivation, AES-256 in counter mode, GMAC, AES-256-GCM, random bytes and
 * hex text, and wipes memory. Aes256Ctr and Gmac each own a context from constructor to destructor
 * and carry state from call to call, so the order of calls decides the result; the two GCM
 * functions use a context for one call only. Library failures throw CipherError, except in
 * aes256GcmOpen and fromHex, which answer nullopt.
 */
#include "platform/Crypto.h"

#include "platform/Errors.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <string.h>

#include <algorithm>
#include <climits>

namespace tollivar::crypto {

// Password, salt and iteration count together decide the key: change one and data sealed under the
// old key no longer opens. HMAC-SHA1 gives 20 bytes a block, so a 32-byte key takes two blocks,
// each running all the iterations.
void pbkdf2HmacSha1(std::string_view password, std::span<const unsigned char> salt, int iterations,
                    std::span<unsigned char> out) {
    // OpenSSL takes these lengths as int; a larger size would be changed by the casts below.
    if (password.size() > INT_MAX || salt.size() > INT_MAX || out.size() > INT_MAX) {
        throw CipherError("The password is too long to derive a key from.");
    }
    const int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                     salt.data(), static_cast<int>(salt.size()), iterations,
                                     EVP_sha1(), static_cast<int>(out.size()), out.data());
    if (ok != 1) {
        throw CipherError("The key could not be derived from the password.");
    }
}

struct Aes256Ctr::Context {
    EVP_CIPHER_CTX* evp;
};

// The counter block is the starting point of the keystream, so the same key and counter give the
// same keystream again. That is how a second object deciphers, and why two different texts must
// not share the pair.
Aes256Ctr::Aes256Ctr(std::span<const unsigned char, Aes256KeySize> key,
                     std::span<const unsigned char, AesBlockSize> initialCounter)
    : context_(new Context{EVP_CIPHER_CTX_new()}) {
    // The destructor does not run when a constructor throws, so both allocations are released
    // here. EVP_CIPHER_CTX_free accepts null.
    if (context_->evp == nullptr ||
        EVP_EncryptInit_ex2(context_->evp, EVP_aes_256_ctr(), key.data(), initialCounter.data(),
                            nullptr) != 1) {
        EVP_CIPHER_CTX_free(context_->evp);
        delete context_;
        throw CipherError("The AES cipher could not be set up.");
    }
}

Aes256Ctr::~Aes256Ctr() {
    EVP_CIPHER_CTX_free(context_->evp); // also wipes the key schedule
    delete context_;
}

// The keystream goes on where the last call stopped: 10 bytes and then 6 give the same result as
// 16 at once. Pieces must therefore come in the order of the data. Enciphering and deciphering are
// the same operation.
void Aes256Ctr::apply(std::span<const unsigned char> in, std::span<unsigned char> out) {
    if (in.size() != out.size()) {
        throw CipherError("The cipher was given buffers of different sizes.");
    }
    // EVP takes int lengths: feed very large buffers in pieces.
    constexpr std::size_t Piece = std::size_t{1} << 30;
    // A buffer of 2.5 GiB goes through as 1, 1 and 0.5 GiB; an empty one makes no call.
    for (std::size_t done = 0; done < in.size();) {
        const std::size_t length = std::min(Piece, in.size() - done);
        int written = 0;
        // Counter mode holds no bytes back for a later block, so a shorter output counts as a
        // failure, and no final call is needed.
        if (EVP_EncryptUpdate(context_->evp, out.data() + done, &written, in.data() + done,
                              static_cast<int>(length)) != 1 ||
            static_cast<std::size_t>(written) != length) {
            throw CipherError("The AES cipher failed.");
        }
        done += length;
    }
}

// Works in place: both spans cover exactly the same memory, which EVP allows, unlike a partial
// overlap.
void Aes256Ctr::apply(char* data, std::size_t size) {
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    apply(std::span<const unsigned char>(bytes, size), std::span<unsigned char>(bytes, size));
}

// A different info gives an unrelated key from the same secret, so info must stay the same for a
// key to be derived again. No salt is passed. HKDF with SHA-256 yields at most 255 * 32 = 8160
// bytes; a larger out makes the derivation fail and throw.
void hkdfSha256(std::span<const unsigned char> secret, std::string_view info,
                std::span<unsigned char> out) {
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* context = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
    // The context keeps its own reference to the algorithm, so this one can go at once; null is
    // accepted.
    EVP_KDF_free(kdf);
    char digest[] = "SHA256";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY,
                                          const_cast<unsigned char*>(secret.data()), secret.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()),
                                          info.size()),
        OSSL_PARAM_construct_end()};
    const bool ok =
        context != nullptr && EVP_KDF_derive(context, out.data(), out.size(), params) == 1;
    EVP_KDF_CTX_free(context);
    if (!ok) {
        throw CipherError("A check key could not be derived.");
    }
}

void randomBytes(std::span<unsigned char> out) {
    // RAND_bytes takes an int length and returns 1 only on success; after a throw the contents of
    // out must not be used.
    if (out.size() > INT_MAX || RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        throw CipherError("The system's secure random generator failed.");
    }
}

struct Gmac::Context {
    EVP_MAC_CTX* evp;
};

namespace {

// The one GMAC implementation, fetched once: a fetch is a lookup by name.
EVP_MAC* gmac() {
    // Kept for the life of the process and never freed. A failed fetch is kept too, so later calls
    // throw without trying again.
    static EVP_MAC* const fetched = EVP_MAC_fetch(nullptr, "GMAC", nullptr);
    if (fetched == nullptr) {
        throw CipherError("GMAC is not available.");
    }
    return fetched;
}

} // namespace

// GMAC is GCM with nothing to encrypt, hence the GCM cipher name. A nonce must serve for one
// message only under a key: tags of two messages with the same nonce give away what is needed to
// forge others.
Gmac::Gmac(std::span<const unsigned char, Aes256KeySize> key, const GmacNonce& nonce)
    : context_(new Context{EVP_MAC_CTX_new(gmac())}) {
    char cipher[] = "AES-256-GCM";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0),
        OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_IV,
                                          const_cast<unsigned char*>(nonce.data()), nonce.size()),
        OSSL_PARAM_construct_end()};
    // As in Aes256Ctr, no destructor follows a throw from here, so the contexts are freed by hand.
    if (context_->evp == nullptr ||
        EVP_MAC_init(context_->evp, key.data(), key.size(), params) != 1) {
        EVP_MAC_CTX_free(context_->evp);
        delete context_;
        throw CipherError("GMAC could not be set up.");
    }
}

Gmac::~Gmac() {
    EVP_MAC_CTX_free(context_->evp); // also wipes the key schedule
    delete context_;
}

// Calls are joined without a mark between them: "ab" then "c" has the same tag as "abc". Where the
// division matters, the bytes themselves must show it.
void Gmac::update(std::string_view bytes) {
    if (EVP_MAC_update(context_->evp, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size()) != 1) {
        throw CipherError("GMAC failed.");
    }
}

// Ends the message, so it comes after the last update; another message needs a new Gmac with its
// own nonce.
GmacTag Gmac::finish() {
    GmacTag tag{};
    std::size_t length = 0;
    if (EVP_MAC_final(context_->evp, tag.data(), &length, tag.size()) != 1 ||
        length != tag.size()) {
        throw CipherError("GMAC failed.");
    }
    return tag;
}

bool sameTag(const GmacTag& a, const GmacTag& b) noexcept {
    // Takes the same time wherever the tags differ, so timing does not tell how much of a tag was
    // right.
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

// One EVP cipher context, freed (and its key schedule wiped) however the scope ends.
struct CipherContext {
    // Null when the allocation failed; nothing is thrown here, so users test it before the first
    // EVP call.
    EVP_CIPHER_CTX* evp = EVP_CIPHER_CTX_new();
    CipherContext() = default;
    ~CipherContext() { EVP_CIPHER_CTX_free(evp); }
    CipherContext(const CipherContext&) = delete;
    CipherContext& operator=(const CipherContext&) = delete;
};

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

} // namespace

// Returns the encrypted text followed by the tag, so the result is GmacTagSize bytes longer than
// plain. Nonce and associated data are not included: opening needs the same ones again. A nonce
// must not be used twice under one key.
std::string aes256GcmSeal(std::span<const unsigned char, Aes256KeySize> key, const GmacNonce& nonce,
                          std::string_view associated, std::string_view plain) {
    if (plain.size() > INT_MAX || associated.size() > INT_MAX) {
        throw CipherError("The text is too long to seal.");
    }
    const CipherContext context;
    std::string sealed(plain.size() + GmacTagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    int written = 0;
    int last = 0;
    // The order is fixed by GCM: associated data first, passed with a null output, then the text,
    // and the tag only after the final call. The chain stops at the first step that fails.
    const bool ok = context.evp != nullptr &&
                    EVP_EncryptInit_ex2(context.evp, EVP_aes_256_gcm(), key.data(), nonce.data(),
                                        nullptr) == 1 &&
                    EVP_EncryptUpdate(context.evp, nullptr, &written, bytesOf(associated),
                                      static_cast<int>(associated.size())) == 1 &&
                    EVP_EncryptUpdate(context.evp, out, &written, bytesOf(plain),
                                      static_cast<int>(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(context.evp, out + written, &last) == 1 &&
                    static_cast<std::size_t>(written + last) == plain.size() &&
                    EVP_CIPHER_CTX_ctrl(context.evp, EVP_CTRL_GCM_GET_TAG,
                                        static_cast<int>(GmacTagSize), out + plain.size()) == 1;
    if (!ok) {
        cleanse(sealed.data(), sealed.size());
        throw CipherError("AES-GCM failed.");
    }
    return sealed;
}

std::optional<std::string> aes256GcmOpen(std::span<const unsigned char, Aes256KeySize> key,
                                         const GmacNonce& nonce, std::string_view associated,
                                         std::string_view sealed) {
    // A shorter input has no room for the tag, and the subtraction below would wrap; one of
    // exactly GmacTagSize bytes is a sealed empty text.
    if (sealed.size() < GmacTagSize || sealed.size() > INT_MAX || associated.size() > INT_MAX) {
        return std::nullopt;
    }
    const std::size_t length = sealed.size() - GmacTagSize;
    GmacTag tag{};
    std::copy(sealed.end() - GmacTagSize, sealed.end(), tag.begin());
    const CipherContext context;
    std::string plain(length, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int written = 0;
    int last = 0;
    // The text is written to plain before it is known to be genuine: only the final call compares
    // the tag, which must be set before it. On failure the unproven text is therefore wiped and
    // nothing of it is returned.
    if (context.evp == nullptr ||
        EVP_DecryptInit_ex2(context.evp, EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) !=
            1 ||
        EVP_DecryptUpdate(context.evp, nullptr, &written, bytesOf(associated),
                          static_cast<int>(associated.size())) != 1 ||
        EVP_DecryptUpdate(context.evp, out, &written, bytesOf(sealed), static_cast<int>(length)) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.evp, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()),
                            tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.evp, out + written, &last) != 1) {
        cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

std::string toHex(std::span<const unsigned char> bytes) {
    // Two digits a byte and a terminating zero, with no separator: 3 bytes need 7 characters, and
    // the resize below leaves 6.
    std::string text(bytes.size() * 2 + 1, '\0');
    std::size_t length = 0;
    if (OPENSSL_buf2hexstr_ex(text.data(), text.size(), &length, bytes.data(), bytes.size(),
                              '\0') != 1) {
        throw CipherError("A check value could not be written out.");
    }
    text.resize(length > 0 ? length - 1 : 0); // without the terminating zero
    return text;
}

std::optional<std::vector<unsigned char>> fromHex(std::string_view text) {
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    // OpenSSL reads up to a terminating zero, which a string_view need not have.
    const std::string terminated(text);
    std::vector<unsigned char> bytes(text.size() / 2);
    std::size_t length = 0;
    // The length check catches a zero character inside the text: "0A" followed by two zeros has
    // size 4 and should give 2 bytes, but reading stops after 1.
    if (OPENSSL_hexstr2buf_ex(bytes.data(), bytes.size(), &length, terminated.c_str(), '\0') != 1 ||
        length != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

void cleanse(void* data, std::size_t size) noexcept {
    // glibc's, a memset the compiler may not drop: a large vault's texts are wiped by the
    // megabyte, and OpenSSL's took a few per cent of a rewrite.
    if (data != nullptr && size > 0) {
        ::explicit_bzero(data, size);
    }
}

// The overwrite must come before clear(), which sets the size to 0 and would leave cleanse nothing
// to do.
void wipe(std::string& secret) noexcept {
    cleanse(secret.data(), secret.size());
    secret.clear();
}

// The vector keeps its length; each of its strings ends up empty.
void wipe(std::vector<std::string>& secrets) noexcept {
    for (std::string& secret : secrets) {
        wipe(secret);
    }
}

} // namespace tollivar::crypto
