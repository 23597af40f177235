#pragma once

#include "vault/VaultPaths.h"

// One backup set in the exchange folder's Backup folder: byte copies of the three vault
// files, made and restored without opening them.
namespace Password_Read_Write {

// Copies the vault files to the backup files, all three or none.
void Backup_Data();

// Copies the backup files back over the vault files. All three backups are read first,
// and the vault files change all together or not at all.
void ImportBackup();

} // namespace Password_Read_Write

namespace tollivar {

// The same for the vault at paths, under the vault's lock; each set changes whole, also
// across a kill.
void copyVaultToBackup(const VaultPaths& paths);
void copyBackupToVault(const VaultPaths& paths);

} // namespace tollivar
