/*
 * Wraps liboath so that its start-up comes before any other call to it, its status codes become an
 * empty result or an Error, and its output buffers are wiped before they go.
 */
#include "platform/Oath.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"

#include <liboath/oath.h>

#include <cstdlib>
#include <mutex>

namespace tollivar::oath {

namespace {

void initialise() {
    static std::once_flag once;
    // A throw leaves the flag unset, so the next call tries again.
    std::call_once(once, [] {
        if (oath_init() != OATH_OK) {
            throw Error("The one-time code library could not start.");
        }
    });
}

// liboath's output buffers are malloc'ed: wiped, then freed.
struct Freed {
    char* bytes = nullptr;
    std::size_t size = 0;
    ~Freed() {
        if (bytes != nullptr) {
            crypto::cleanse(bytes, size);
            std::free(bytes);
        }
    }
};

} // namespace

std::optional<std::string> base32Decode(std::string_view text) {
    initialise();
    // liboath takes no padding beyond what the length needs; apps often write none or all.
    while (!text.empty() && (text.back() == '=' || text.back() == ' ')) {
        // MY====== is cut to MY, which decodes to the single byte f.
        text.remove_suffix(1);
    }
    Freed out;
    if (oath_base32_decode(text.data(), text.size(), &out.bytes, &out.size) != OATH_OK) {
        return std::nullopt;
    }
    // Built from pointer and size, since decoded bytes may include zeros.
    return std::string(out.bytes != nullptr ? out.bytes : "", out.size);
}

std::string totp(std::string_view secret, std::int64_t unixSeconds, unsigned period,
                 unsigned digits, Hash hash) {
    initialise();
    const int flags = hash == Hash::Sha256   ? OATH_TOTP_HMAC_SHA256
                      : hash == Hash::Sha512 ? OATH_TOTP_HMAC_SHA512
                                             : 0;
    char code[16] = {};
    // Steps count from second 0: with a period of 30, second 59 falls in step 1 and second 60 in
    // step 2.
    const int result =
        oath_totp_generate2(secret.data(), secret.size(), static_cast<time_t>(unixSeconds), period,
                            0, digits, flags, code);
    if (result != OATH_OK) {
        crypto::cleanse(code, sizeof code);
        throw Error(std::string("The one-time code could not be made: ") + oath_strerror(result) +
                    ".");
    }
    std::string made(code);
    crypto::cleanse(code, sizeof code);
    return made;
}

} // namespace tollivar::oath
