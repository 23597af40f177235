#pragma once

#include <optional>
#include <string>
#include <string_view>

// Registrable domains through libpsl and the public suffix list: the one wrapper over it.
namespace tollivar::domains {

// The registrable domain of a host name as url::hostName gives it: github.com for
// gist.github.com, bbc.co.uk for www.bbc.co.uk, github.test for login.github.test (an
// unknown top-level domain counts as a suffix). Nothing for a public suffix itself (co.uk,
// github.io), a single label (localhost) or an IP address.
std::optional<std::string> registrable(std::string_view host);

} // namespace tollivar::domains
