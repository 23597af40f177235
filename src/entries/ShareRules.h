#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How the lists a user types for a share are read, wherever they are typed; the common
// password's rule is with the others in Rules.h.
namespace tollivar::sharing {

// Recipient names or titles typed on one line: cut at every comma, nothing trimmed, empty
// pieces kept.
std::vector<std::string> cutAtCommas(std::string_view text);

} // namespace tollivar::sharing
