#pragma once

#include "vault/VaultPaths.h"

// One backup set in the exchange folder's Backup folder: byte copies of the three vault
// files, made and restored without opening them.
namespace tollivar {

// The same for the vault at paths, under the vault's lock; each set changes whole, also
// across a kill.
void copyVaultToBackup(const VaultPaths& paths);
void copyBackupToVault(const VaultPaths& paths);

} // namespace tollivar
