#include "platform/Crypto.h"

#include "platform/Errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace tollivar::crypto {

void pbkdf2HmacSha1(std::string_view password, std::span<const unsigned char> salt, int iterations,
                    std::span<unsigned char> out) {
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

Aes256Ctr::Aes256Ctr(std::span<const unsigned char, Aes256KeySize> key,
                     std::span<const unsigned char, AesBlockSize> initialCounter)
    : context_(new Context{EVP_CIPHER_CTX_new()}) {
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

void Aes256Ctr::apply(std::span<const unsigned char> in, std::span<unsigned char> out) {
    if (in.size() != out.size()) {
        throw CipherError("The cipher was given buffers of different sizes.");
    }
    // EVP takes int lengths: feed very large buffers in pieces.
    constexpr std::size_t Piece = std::size_t{1} << 30;
    for (std::size_t done = 0; done < in.size();) {
        const std::size_t length = std::min(Piece, in.size() - done);
        int written = 0;
        if (EVP_EncryptUpdate(context_->evp, out.data() + done, &written, in.data() + done,
                              static_cast<int>(length)) != 1 ||
            static_cast<std::size_t>(written) != length) {
            throw CipherError("The AES cipher failed.");
        }
        done += length;
    }
}

void Aes256Ctr::apply(char* data, std::size_t size) {
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    apply(std::span<const unsigned char>(bytes, size), std::span<unsigned char>(bytes, size));
}

void aes256Ctr(std::span<const unsigned char, Aes256KeySize> key,
               std::span<const unsigned char, AesBlockSize> initialCounter,
               std::span<const unsigned char> in, std::span<unsigned char> out) {
    Aes256Ctr(key, initialCounter).apply(in, out);
}

void cleanse(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) {
        OPENSSL_cleanse(data, size);
    }
}

void wipe(std::string& secret) noexcept {
    cleanse(secret.data(), secret.size());
    secret.clear();
}

void wipe(std::vector<std::string>& secrets) noexcept {
    for (std::string& secret : secrets) {
        wipe(secret);
    }
}

} // namespace tollivar::crypto
