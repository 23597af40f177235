#pragma once

#include "vault/VaultPaths.h"

#include <string>
#include <vector>

namespace tollivar {

// What a user may set, in tollivar.ini beside the vault files (INI, read with GLib's key
// files; a ';' or '#' starts a comment to the end of its line):
//
//   [lock]
//   idleMinutes=5        sign out after this long without keyboard or mouse; 0: never
//   [clipboard]
//   clearSeconds=30      how long a copied user name or password stays on the clipboard
//   [signIn]
//   rememberUserName=true   offer the last user name that signed in; false also forgets it
struct Settings {
    static constexpr int DefaultIdleMinutes = 5;
    static constexpr int DefaultClearSeconds = 30;

    int idleMinutes = DefaultIdleMinutes;
    int clearSeconds = DefaultClearSeconds;
    bool rememberUserName = true;
};

// The settings of the vault at paths. A missing file gives the defaults; a value that is not
// a whole number in its range, or not true or false, gives its default and one sentence in
// warnings; a file that does not read as INI gives the defaults and one sentence.
Settings readSettings(const VaultPaths& paths, std::vector<std::string>& warnings);

} // namespace tollivar
