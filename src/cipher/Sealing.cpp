#include "cipher/Sealing.h"

#include "platform/Errors.h"
#include "platform/Text.h"

namespace tollivar {

void throwUnsealFailure() {
    throw CipherError(
        "The file could not be opened: the password is wrong or the file is damaged.");
}

SealStream::SealStream(const Key& key) : cipher_(key.bytes(), InitialCounterBlock) {}

Key DeriveKey(std::string_view password) {
    Key key;
    crypto::pbkdf2HmacSha1(password, ProgramSalt, KeyDerivationIterations, key.mutableBytes());
    return key;
}

std::string SealText(const Key& key, std::string_view text) {
    std::string sealed(text);
    SealStream(key).apply(sealed.data(), sealed.size());
    return sealed;
}

std::string UnsealText(const Key& key, std::string sealed) {
    SealStream(key).apply(sealed.data(), sealed.size());
    if (!text::isValidUtf8(sealed)) {
        crypto::wipe(sealed);
        throwUnsealFailure();
    }
    return sealed;
}

} // namespace tollivar
