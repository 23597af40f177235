#include "platform/Url.h"

#include <glib.h>

#include <cstring>
#include <memory>

namespace tollivar::url {

namespace {

struct UriFree {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using Uri = std::unique_ptr<GUri, UriFree>;

struct Free {
    void operator()(char* text) const { g_free(text); }
};
using GlibText = std::unique_ptr<char, Free>;

// Addresses come from browsers and from people: GUri's relaxed parse forgives stray spaces
// and lone '%'; the path and query, never looked at, stay as written.
constexpr auto Flags = static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED);

// GLib knows the schemes' own ports only in its normalising parse, which fills them in.
int schemePortOf(const char* scheme) {
    const std::string bare = std::string(scheme) + "://host";
    const Uri uri(g_uri_parse(bare.c_str(), G_URI_FLAGS_SCHEME_NORMALIZE, nullptr));
    return uri ? g_uri_get_port(uri.get()) : -1;
}

// GUri takes any text between "//" and the port for a host ("My bank", "a<b"): a DNS name
// has labels of letters, digits, '-' (and '_', which real names hold).
bool isDnsName(std::string_view name) {
    bool labelEmpty = true;
    for (const char c : name) {
        if (c == '.') {
            if (labelEmpty) {
                return false;
            }
            labelEmpty = true;
        } else if (g_ascii_isalnum(c) || c == '-' || c == '_') {
            labelEmpty = false;
        } else {
            return false;
        }
    }
    return !labelEmpty;
}

std::optional<Address> parsed(const std::string& text, bool userAllowed) {
    const Uri uri(g_uri_parse(text.c_str(), Flags, nullptr));
    if (!uri || g_uri_get_host(uri.get()) == nullptr ||
        (!userAllowed && g_uri_get_userinfo(uri.get()) != nullptr)) {
        return std::nullopt;
    }
    std::optional<std::string> host = hostName(g_uri_get_host(uri.get()));
    if (!host) {
        return std::nullopt;
    }
    const char* scheme = g_uri_get_scheme(uri.get());
    return Address{scheme, std::move(*host), g_uri_get_port(uri.get()), schemePortOf(scheme)};
}

} // namespace

std::optional<Address> parse(std::string_view text) {
    return parsed(std::string(text), true);
}

std::optional<Address> parseWritten(std::string_view text) {
    const std::string owned(text);
    const char* scheme = g_uri_peek_scheme(owned.c_str());
    if (scheme != nullptr && owned.compare(std::strlen(scheme), 3, "://") == 0) {
        return parsed(owned, true);
    }
    // "mailto:help@github.com" would read as user "mailto:help" at github.com.
    std::optional<Address> address = parsed("http://" + owned, false);
    if (address) {
        address->scheme.clear();
        address->schemePort = -1;
    }
    return address;
}

std::optional<std::string> hostName(std::string_view text) {
    // g_hostname_to_ascii lowers ASCII labels as well as converting the others.
    const GlibText ascii(g_hostname_to_ascii(std::string(text).c_str()));
    if (!ascii) {
        return std::nullopt;
    }
    std::string name(ascii.get());
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    if (!isIpAddress(name) && !isDnsName(name)) {
        return std::nullopt;
    }
    return name;
}

bool isIpAddress(std::string_view host) {
    return g_hostname_is_ip_address(std::string(host).c_str());
}

std::string origin(const Address& address) {
    const int port = address.port == address.schemePort ? -1 : address.port;
    const GlibText joined(g_uri_join(G_URI_FLAGS_NONE, address.scheme.c_str(), nullptr,
                                     address.host.c_str(), port, "", nullptr, nullptr));
    return joined.get();
}

} // namespace tollivar::url
