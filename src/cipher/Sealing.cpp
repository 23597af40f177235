#include "cipher/Sealing.h"

#include "cipher/Errors.h"
#include "cipher/Text.h"

namespace tollivar {

namespace {

std::span<unsigned char> asBytes(std::string& s) noexcept {
    return {reinterpret_cast<unsigned char*>(s.data()), s.size()};
}

} // namespace

Key DeriveKey(std::string_view password) {
    Key key;
    crypto::pbkdf2HmacSha1(password, ProgramSalt, KeyDerivationIterations, key.mutableBytes());
    return key;
}

std::string SealText(const Key& key, std::string_view text) {
    std::string sealed(text);
    crypto::aes256Ctr(key.bytes(), InitialCounterBlock, asBytes(sealed), asBytes(sealed));
    return sealed;
}

std::string UnsealText(const Key& key, std::string sealed) {
    crypto::aes256Ctr(key.bytes(), InitialCounterBlock, asBytes(sealed), asBytes(sealed));
    if (!text::isValidUtf8(sealed)) {
        crypto::wipe(sealed);
        throw CipherError(
            "The file could not be opened: the password is wrong or the file is damaged.");
    }
    return sealed;
}

} // namespace tollivar
