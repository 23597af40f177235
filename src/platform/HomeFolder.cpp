/*
 * Finds the home folder from the first source that is set: an override, HOME, the account's entry,
 * then "/".
 */
#include "platform/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tollivar {

namespace {

std::optional<std::string>& homeOverride() {
    static std::optional<std::string> folder;
    return folder;
}

} // namespace

std::string homeFolder() {
    // An override is returned as it stands, even when empty or ending in slashes.
    if (homeOverride()) {
        return *homeOverride();
    }
    // HOME first, as every program of the platform reads it; the account's entry when unset.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        std::string folder = home;
        // "/home/ana//" becomes "/home/ana"; the size check keeps "/" itself.
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    std::vector<char> buffer(16 * 1024);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 with found null. pw_dir points into buffer, so returning
    // copies it out.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    return "/";
}

// nullopt brings back the lookup through HOME.
void setHomeFolderOverride(std::optional<std::string> folder) {
    homeOverride() = std::move(folder);
}

} // namespace tollivar
