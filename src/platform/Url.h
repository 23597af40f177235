#pragma once

#include <optional>
#include <string>
#include <string_view>

// Web addresses taken apart through GLib's GUri: the one wrapper over it.
namespace tollivar::url {

// An address's scheme, host and port; its path, query and the rest are left out.
struct Address {
    std::string scheme;  // lower case; empty for an address written without one
    std::string host;    // a host name as hostName gives it, or an IP address (IPv6 unbracketed)
    int port = -1;       // the port the address names, -1 when it names none
    int schemePort = -1; // the scheme's own port (443 for https), -1 when GLib knows none
};

// An absolute address with a host ("https://GitHub.com/login"). Nothing for one that does not
// parse or has no host (file:///etc, about:blank).
std::optional<Address> parse(std::string_view text);

// An address as people write one in notes: with a scheme, or without ("github.com/login",
// "localhost:8080"), then its scheme is empty.
std::optional<Address> parseWritten(std::string_view text);

// The text as a host name compares: lower case, international names in ASCII (punycode),
// no trailing dot. Nothing when it is not a host name or IP address ("My bank", "a/b").
std::optional<std::string> hostName(std::string_view text);

bool isIpAddress(std::string_view host);

// scheme://host[:port], the port only when it is named and not the scheme's own.
std::string origin(const Address& address);

} // namespace tollivar::url
