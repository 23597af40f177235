#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Words the commands' answers are made of.
namespace tollivar::cli {

// "1 entry", "3 entries".
inline std::string entries(std::size_t n) {
    return n == 1 ? std::string("1 entry") : std::to_string(n) + " entries";
}

// Text between double quotes, as the answers name titles and files. Not named "quoted": a
// std::string argument would find std::quoted too.
inline std::string inQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    out += text;
    out += '"';
    return out;
}

} // namespace tollivar::cli
