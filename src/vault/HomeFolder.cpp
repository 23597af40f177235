/*
 * Gives the home folder from one process-wide override while that is set, otherwise from Qt,
 * deciding afresh on each call.
 */
#include "vault/HomeFolder.h"

#include <QDir>

namespace tollivar {

namespace {

std::optional<std::string>& homeOverride() {
    // Built on first use, so even a call during static initialisation finds it ready.
    static std::optional<std::string> folder;
    return folder;
}

} // namespace

std::string homeFolder() {
    if (homeOverride()) {
        return *homeOverride();
    }
    return QDir::homePath().toStdString();
}

// std::nullopt brings back Qt's answer; an empty string still counts as an override.
void setHomeFolderOverride(std::optional<std::string> folder) {
    homeOverride() = std::move(folder);
}

} // namespace tollivar
