#pragma once

#include <optional>
#include <string>

namespace tollivar {

// The current user's home folder as the platform reports it, without a trailing slash.
std::string homeFolder();

// Points every path of the program at another folder, or back at the real one (nullopt).
// For tests and tools that work on a vault of their own.
void setHomeFolderOverride(std::optional<std::string> folder);

} // namespace tollivar
