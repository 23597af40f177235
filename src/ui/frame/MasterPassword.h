#pragma once

#include "vault/Vault.h"

#include <optional>
#include <string>

// The signed-in user's secrets, process-wide and touched only on the event thread.

// The typed master password, and only while the master key is derived from it at sign-in.
extern std::string Master_Password;

namespace tollivar::ui {

// The vault signed in to, from the sign-in to the sign-out; absent otherwise. It holds the
// master key, which nothing reaches but through it.
std::optional<Vault>& signedInVault();

} // namespace tollivar::ui
