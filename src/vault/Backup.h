#pragma once

#include "vault/VaultPaths.h"

#include <array>
#include <optional>
#include <string>

// One backup set in the exchange folder's Backup folder: byte copies of the three vault
// files and of their check file.
namespace tollivar {

// The same for the vault at paths, under the vault's lock, without opening them: each set
// changes whole, also across a kill. A set without a check file leaves the other without one.
void copyVaultToBackup(const VaultPaths& paths);
void copyBackupToVault(const VaultPaths& paths);

// The vault's three files in order, and the check file's text for the set they are put in.
struct SetBytes {
    std::array<std::string, 3> files;
    std::string check;
};

// Puts the three files in place of the backup set's and the check text as its check file, in
// one all-or-nothing step.
void writeBackupSet(const VaultPaths& paths, SetBytes set);
// Puts the three files in place of the vault's, the check text as its check file.
void writeVaultSet(const VaultPaths& paths, SetBytes set);

} // namespace tollivar
