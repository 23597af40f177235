#include "vault/Backup.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/FileSet.h"
#include "vault/VaultLock.h"

namespace tollivar {

namespace {

std::vector<FileWrite> copies(const std::array<std::string, 3>& from,
                              const std::array<std::string, 3>& to) {
    std::vector<FileWrite> writes;
    for (std::size_t i = 0; i < from.size(); ++i) {
        writes.push_back({to[i], readWholeFile(from[i])});
    }
    return writes;
}

} // namespace

void copyVaultToBackup(const VaultPaths& paths) {
    const VaultLock lock(paths, LockMode::Exclusive);
    requireOwnFolder(paths.backupFolder(), "Backup");
    // Every vault file must be there before any backup file is touched.
    std::vector<FileWrite> writes = copies(paths.vaultFiles(), paths.backupFiles());
    if (!isFolder(paths.backupFolder())) {
        throw VaultError("The backup folder \"" + paths.backupFolder() + "/\" is missing.");
    }
    writeFileSet(paths, writes);
}

void copyBackupToVault(const VaultPaths& paths) {
    const VaultLock lock(paths, LockMode::Exclusive);
    requireOwnFolder(paths.backupFolder(), "Backup");
    writeFileSet(paths, copies(paths.backupFiles(), paths.vaultFiles()));
}

} // namespace tollivar
