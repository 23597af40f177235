#pragma once

#include "platform/FileIO.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tollivar::testing {

// Every regular file under a folder, by path, with its bytes.
using Files = std::map<std::string, std::string>;

// Links are not followed, and the lock file, which holds nothing and stays once made, is left
// out.
inline Files filesUnder(const std::string& root) {
    Files files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // The lock, what this computer saw of the vault and the name that signed in on it
        // belong to the computer, not to the vault's files.
        if (entry.is_regular_file() && !entry.is_symlink() &&
            entry.path().filename() != "tollivar.lock" && entry.path().extension() != ".seen" &&
            entry.path().extension() != ".signin") {
            files[entry.path().string()] = readWholeFile(entry.path().string());
        }
    }
    return files;
}

// The paths whose bytes differ, or that one side lacks: the bytes themselves are too many to
// read in a failure.
inline std::vector<std::string> changed(const Files& before, const Files& after) {
    std::vector<std::string> paths;
    for (const auto& [path, bytes] : before) {
        if (!after.contains(path) || after.at(path) != bytes) {
            paths.push_back(path);
        }
    }
    for (const auto& [path, bytes] : after) {
        if (!before.contains(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// Forgets what the computer of a home folder saw of its vaults (SeenState.h), as a fresh
// computer would have nothing.
inline void forgetWhatWasSeen(const std::string& home) {
    std::filesystem::remove_all(home + "/.local/state/tollivar");
}

// Makes the folder hold exactly these files again, as a computer that never saw others would.
inline void putBack(const std::string& root, const Files& files) {
    forgetWhatWasSeen(root);
    for (const auto& [path, bytes] : filesUnder(root)) {
        if (!files.contains(path)) {
            std::filesystem::remove(path);
        }
    }
    for (const auto& [path, bytes] : files) {
        writeFileAtomically(path, bytes);
    }
}

// The files whose path starts with prefix.
inline Files filesIn(const Files& files, const std::string& prefix) {
    Files some;
    for (const auto& [path, bytes] : files) {
        if (path.rfind(prefix, 0) == 0) {
            some.emplace(path, bytes);
        }
    }
    return some;
}

// The files but the program's own temporary and staged ones, which the next change clears.
inline Files withoutLeftovers(const Files& files) {
    Files kept;
    for (const auto& [path, bytes] : files) {
        if (!isOwnLeftover(path.substr(path.rfind('/') + 1))) {
            kept.emplace(path, bytes);
        }
    }
    return kept;
}

} // namespace tollivar::testing
