#include "vault/Backup.h"

#include "cipher/Errors.h"
#include "vault/FileHandling.h"
#include "vault/FileIO.h"

#include <QFileInfo>

namespace Password_Read_Write {

namespace {

constexpr const char* VaultFiles[] = {"Data1.dat", "Data2.dat", "Data3.dat"};
constexpr const char* BackupFiles[] = {"Data1_backup.dat", "Data2_backup.dat", "Data3_backup.dat"};

std::vector<std::string> readAll(const std::vector<std::string>& paths) {
    std::vector<std::string> contents;
    for (const std::string& path : paths) {
        contents.push_back(tollivar::readWholeFile(path));
    }
    return contents;
}

std::vector<std::string> vaultPaths() {
    std::vector<std::string> paths;
    for (const char* name : VaultFiles) {
        paths.push_back(FileHandling::HomeDir(name));
    }
    return paths;
}

std::vector<std::string> backupPaths() {
    std::vector<std::string> paths;
    for (const char* name : BackupFiles) {
        paths.push_back(tollivar::backupPath(name));
    }
    return paths;
}

void writeAll(const std::vector<std::string>& to, std::vector<std::string> contents,
              tollivar::FileAccess access) {
    std::vector<tollivar::FileWrite> writes;
    for (std::size_t i = 0; i < to.size(); ++i) {
        writes.push_back({to[i], std::move(contents[i]), access});
    }
    tollivar::writeFilesTogether(writes);
}

} // namespace

void Backup_Data() {
    // Every vault file must be there before any backup file is touched.
    std::vector<std::string> contents = readAll(vaultPaths());
    const std::string folder = tollivar::backupPath("");
    if (!QFileInfo(QString::fromStdString(folder)).isDir()) {
        throw tollivar::VaultError("The backup folder \"" + folder + "\" is missing.");
    }
    writeAll(backupPaths(), std::move(contents), tollivar::FileAccess::Default);
}

void ImportBackup() {
    writeAll(vaultPaths(), readAll(backupPaths()), tollivar::FileAccess::OwnerOnly);
}

} // namespace Password_Read_Write
