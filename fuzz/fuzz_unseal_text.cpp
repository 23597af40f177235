// Sealed bytes of any kind, opened with the master key: they open exactly when the
// keystream turns them into strict UTF-8, and then seal back to the same bytes.
#include "FuzzSupport.h"

#include "cipher/Sealing.h"
#include "platform/Errors.h"

using namespace tollivar;

namespace {

// Strict UTF-8 as the standard has it: shortest forms only, no surrogates, nothing past
// U+10FFFF.
bool strictUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t code = 0, least = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            length = 2, code = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, code = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, code = b & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (c & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string sealed(fuzz::asText(data, size));
    const Key& key = fuzz::masterKey();
    // The keystream is its own inverse: sealing again opens.
    const bool valid = strictUtf8(SealText(key, sealed));
    try {
        const std::string opened = UnsealText(key, sealed);
        fuzz::require(valid, "only strict UTF-8 opens");
        fuzz::require(SealText(key, opened) == sealed, "opened text seals back to its bytes");
    } catch (const CipherError&) {
        fuzz::require(!valid, "strict UTF-8 always opens");
    }
    return 0;
}
