#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tollivar {

// Titles that no other has, ignoring case: a title taken gets " (2)", " (3)"... added, cut
// to fit. taken holds the titles taken, lower-cased; each title given is added.
class FreeTitles {
public:
    explicit FreeTitles(std::unordered_set<std::string>& taken) : taken_(taken) {}

    // The title to give wanted, whose lower case is lowered (taken over).
    std::string give(std::string_view wanted, std::string lowered);

private:
    std::unordered_set<std::string>& taken_;
    // Where to go on counting for a title met again, so that many alike stay linear.
    std::unordered_map<std::string, std::size_t> nextSuffix_;
};

} // namespace tollivar
