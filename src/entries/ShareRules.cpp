/*
 * Copies the views that the split yields into owned strings, which outlive the text.
 */
#include "entries/ShareRules.h"

#include "platform/Text.h"

namespace tollivar::sharing {

std::vector<std::string> cutAtCommas(std::string_view text) {
    const auto pieces = text::split(text, ",");
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

} // namespace tollivar::sharing
