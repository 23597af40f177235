#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What a share asks of the texts a user types for it, wherever they are typed.
namespace tollivar::sharing {

// The fewest characters (code points, spaces included) of a common password.
inline constexpr std::size_t CommonPasswordMinimum = 12;

bool longEnoughCommonPassword(std::string_view commonPassword) noexcept;

// Recipient names or titles typed on one line: cut at every comma, nothing trimmed, empty
// pieces kept.
std::vector<std::string> cutAtCommas(std::string_view text);

} // namespace tollivar::sharing
