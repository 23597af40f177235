#pragma once

#include "vault/VaultPaths.h"

#include <optional>
#include <string>
#include <string_view>

// The user name that last signed in on this computer, kept beside what it saw of the vault
// (see SeenState.h) so that the sign-in screen can offer it: a file of one line "user=NAME".
// Nothing of the master password is in it. [signIn] rememberUserName=false in tollivar.ini
// turns it off and forgets the name (see Settings.h).
namespace tollivar {

// The state file of the vault at paths on this computer (extension ".signin").
std::string signInStatePath(const VaultPaths& paths);

// The name remembered, or nothing: also when the settings turn remembering off, which
// removes the file, and when the file is not of the program's form or holds no name the
// vault could hold.
std::optional<std::string> rememberedUserName(const VaultPaths& paths);

// Keeps user, that just signed in, for the next sign-in; with remembering off, forgets
// instead. A computer that cannot keep it loses only that.
void rememberUserName(const VaultPaths& paths, std::string_view user);

} // namespace tollivar
