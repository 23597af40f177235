#include "platform/PublicSuffix.h"

#include "platform/Errors.h"
#include "platform/Url.h"

#include <libpsl.h>

namespace tollivar::domains {

namespace {

// The newer of Debian's list (the publicsuffix package) and the one built into libpsl, read
// once and held for the process's life.
const psl_ctx_t* suffixList() {
    static const psl_ctx_t* const list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    if (list == nullptr) {
        throw Error("The public suffix list could not be read: install the publicsuffix "
                    "package.");
    }
    return list;
}

} // namespace

std::optional<std::string> registrable(std::string_view host) {
    // libpsl reads an IP address as labels: 10.0.0.1 would be in the domain 0.1.
    if (url::isIpAddress(host)) {
        return std::nullopt;
    }
    const std::string name(host);
    const char* domain = psl_registrable_domain(suffixList(), name.c_str());
    if (domain == nullptr) {
        return std::nullopt;
    }
    return std::string(domain);
}

} // namespace tollivar::domains
