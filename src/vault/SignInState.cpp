#include "vault/SignInState.h"

#include "entries/Rules.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "vault/SeenState.h"
#include "vault/Settings.h"
#include "vault/StateFile.h"

#include <vector>

namespace tollivar {

namespace {

constexpr std::string_view UserKey = "user";
// The longest name a sign-up takes, in code points of up to four bytes, and the line around it.
constexpr std::size_t Limit = 4 * rules::UserNameMaximum + UserKey.size() + 2;

bool remembering(const VaultPaths& paths) {
    std::vector<std::string> warnings; // said once, at start
    try {
        return readSettings(paths, warnings).rememberUserName;
    } catch (const Error&) {
        return Settings{}.rememberUserName;
    }
}

// A name the vault could hold, so that a damaged file offers nothing.
bool storableName(std::string_view user) {
    return !user.empty() && text::isValidUtf8(user) &&
           user.find_first_of("\r\n") == std::string_view::npos &&
           rules::storableRule("user name", user, false).ok();
}

} // namespace

std::string signInStatePath(const VaultPaths& paths) {
    return stateFilePath(paths, ".signin");
}

std::optional<std::string> rememberedUserName(const VaultPaths& paths) {
    const std::string path = signInStatePath(paths);
    if (!remembering(paths)) {
        removeStateFile(path);
        return std::nullopt;
    }
    std::optional<std::string> user = readStateValue(path, UserKey, Limit);
    if (!user || !storableName(*user)) {
        return std::nullopt;
    }
    return user;
}

void rememberUserName(const VaultPaths& paths, std::string_view user) {
    const std::string path = signInStatePath(paths);
    if (!remembering(paths)) {
        removeStateFile(path);
        return;
    }
    if (!storableName(user) || readStateValue(path, UserKey, Limit) == user) {
        return;
    }
    writeStateValue(path, UserKey, user);
}

} // namespace tollivar
