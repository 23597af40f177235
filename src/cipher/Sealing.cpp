/*
 * Derives a key from a password and runs bytes through an AES-256-CTR keystream, from the start of
 * a file or from any offset in it. Sealing and opening are the same operation, because a second
 * pass through the same keystream undoes the first; only opening has a result to check. Both go
 * through applyKeystream, where each piece of a large buffer builds its own SealStream at its own
 * offset, so the pieces share no cipher state.
 */
#include "cipher/Sealing.h"

#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "platform/Text.h"

#include <algorithm>

namespace tollivar {

void throwUnsealFailure() {
    throw CipherError(
        "The file could not be opened: the password is wrong or the file is damaged.");
}

SealStream::SealStream(const Key& key) : cipher_(key.bytes(), InitialCounterBlock) {}

namespace {

std::array<unsigned char, 16> counterAt(std::uint64_t offset) {
    // Offset 100 adds 6 blocks: the last byte 0xfd becomes 0x03 and carries 1 into 0x0f, giving
    // 0x10.
    std::array<unsigned char, 16> counter = InitialCounterBlock;
    std::uint64_t add = offset / 16;
    unsigned carry = 0;
    for (std::size_t i = counter.size(); i-- > 0;) {
        const unsigned sum = counter[i] + static_cast<unsigned>(add & 0xff) + carry;
        counter[i] = static_cast<unsigned char>(sum);
        carry = sum >> 8;
        add >>= 8;
    }
    return counter;
}

} // namespace

SealStream::SealStream(const Key& key, std::uint64_t offset)
    : SealStream(key, counterAt(offset), static_cast<std::size_t>(offset % 16)) {}

SealStream::SealStream(const Key& key, const std::array<unsigned char, 16>& counter,
                       std::size_t skip)
    : cipher_(key.bytes(), counter) {
    // Discarding skip bytes of output moves the cipher inside its block; skip is at most 15, so
    // one block is room enough.
    std::array<char, 16> unused{};
    cipher_.apply(unused.data(), skip);
}

Key DeriveKey(std::string_view password) {
    Key key;
    crypto::pbkdf2HmacSha1(password, ProgramSalt, KeyDerivationIterations, key.mutableBytes());
    return key;
}

void applyKeystream(const Key& key, char* bytes, std::size_t size, std::uint64_t offset) {
    constexpr std::size_t Piece = 256 * 1024;
    if (size <= 2 * Piece) {
        SealStream(key, offset).apply(bytes, size);
        return;
    }
    inParallel(
        (size + Piece - 1) / Piece,
        [&](std::size_t begin, std::size_t end) {
            const std::size_t from = begin * Piece;
            SealStream(key, offset + from).apply(bytes + from, std::min(size, end * Piece) - from);
        },
        1);
}

std::string SealText(const Key& key, std::string_view text) {
    std::string sealed(text);
    applyKeystream(key, sealed.data(), sealed.size());
    return sealed;
}

std::string UnsealText(const Key& key, std::string sealed) {
    applyKeystream(key, sealed.data(), sealed.size());
    if (!text::isValidUtf8(sealed)) {
        crypto::wipe(sealed);
        throwUnsealFailure();
    }
    return sealed;
}

} // namespace tollivar
