#include "vault/Backup.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/FileSet.h"
#include "vault/VaultLock.h"

#include <unistd.h>

namespace tollivar {

namespace {

// One set's files and check file over the other's. Where from has no check file, the other's
// goes first: a check file left over from an earlier set would say that the new one is damaged.
void copySet(const VaultPaths& paths, const std::array<std::string, 3>& from,
             const std::string& fromCheck, const std::array<std::string, 3>& to,
             const std::string& toCheck) {
    const VaultLock lock(paths, LockMode::Exclusive);
    requireOwnFolder(paths.backupFolder(), "Backup");
    // Every file must be there before any file of the other set is touched.
    std::vector<FileWrite> writes;
    for (std::size_t i = 0; i < from.size(); ++i) {
        writes.push_back({to[i], readWholeFile(from[i])});
    }
    if (!isFolder(paths.backupFolder())) {
        throw VaultError("The backup folder \"" + paths.backupFolder() + "/\" is missing.");
    }
    if (pathExists(fromCheck)) {
        writes.push_back({toCheck, readWholeFile(fromCheck)});
    } else if (pathExists(toCheck)) {
        ::unlink(toCheck.c_str());
    }
    writeFileSet(paths, writes);
}

std::vector<FileWrite> setWrites(const std::array<std::string, 3>& paths, SetBytes& set) {
    std::vector<FileWrite> writes;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        writes.push_back({paths[i], std::move(set.files[i])});
    }
    return writes;
}

} // namespace

void copyVaultToBackup(const VaultPaths& paths) {
    copySet(paths, paths.vaultFiles(), paths.checkFile(), paths.backupFiles(),
            paths.backupCheckFile());
}

void copyBackupToVault(const VaultPaths& paths) {
    copySet(paths, paths.backupFiles(), paths.backupCheckFile(), paths.vaultFiles(),
            paths.checkFile());
}

void writeBackupSet(const VaultPaths& paths, SetBytes set) {
    if (!isFolder(paths.backupFolder())) {
        throw VaultError("The backup folder \"" + paths.backupFolder() + "/\" is missing.");
    }
    std::vector<FileWrite> writes = setWrites(paths.backupFiles(), set);
    writes.push_back({paths.backupCheckFile(), std::move(set.check)});
    writeFileSet(paths, writes);
}

void writeVaultSet(const VaultPaths& paths, SetBytes set) {
    std::vector<FileWrite> writes = setWrites(paths.vaultFiles(), set);
    writes.push_back({paths.checkFile(), std::move(set.check)});
    writeFileSet(paths, writes);
}

} // namespace tollivar
