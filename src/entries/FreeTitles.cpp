/*
 * Gives out titles that stay unique when lower-cased, numbering repeats from 2 up.
 */
#include "entries/FreeTitles.h"

#include "entries/Rules.h"
#include "platform/Text.h"

#include <utility>

namespace tollivar {

std::string FreeTitles::give(std::string_view wanted, std::string lowered) {
    const auto [at, free] = taken_.insert(std::move(lowered));
    if (free) {
        return std::string(wanted);
    }
    // A reference, so the next call for the same title goes on from the number this one reached.
    std::size_t& n = nextSuffix_.try_emplace(*at, 2).first->second;
    for (;; ++n) {
        const std::string suffix = " (" + std::to_string(n) + ")";
        std::string title =
            std::string(wanted.substr(0, rules::TitleMaximum - suffix.size())) + suffix;
        if (taken_.insert(text::lowerCase(title)).second) {
            return title;
        }
    }
}

} // namespace tollivar
