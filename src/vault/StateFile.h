#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The small state files this computer keeps beside what it saw of a vault (see SeenState.h):
// each one line "key=value" and its line end, owner-only and written whole. Losing one loses
// only what it remembers, so neither a read nor a write fails.
namespace tollivar {

// The value of the file at path: nothing when it is missing, larger than limit bytes, not a
// regular file, or not exactly one line of key, '=' and a value.
std::optional<std::string> readStateValue(const std::string& path, std::string_view key,
                                          std::size_t limit);

// Writes the line, creating the folder owner-only; value holds no line end. A computer that
// cannot keep it loses only that.
void writeStateValue(const std::string& path, std::string_view key, std::string_view value);

// Removes the file, if there is one.
void removeStateFile(const std::string& path);

} // namespace tollivar
