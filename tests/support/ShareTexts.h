#pragma once

#include "formats/ShareFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tollivar::share {

// The whole share text at once, for tests, benchmarks and fuzz targets that make share files.
inline std::string buildShareText(const std::vector<std::string>& entries,
                                  const std::vector<std::string>& recipients) {
    std::string text;
    emitShareText(entries, recipients, SIZE_MAX, [&](std::string& piece) { text += piece; });
    return text;
}

} // namespace tollivar::share
