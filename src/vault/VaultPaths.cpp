/*
 * Builds paths as plain strings from one home folder, so getting a path does not show that the
 * file exists; only the data folder test asks the file system. The free functions call
 * homeFolder() anew each time, while a VaultPaths keeps the home it was made with.
 */
#include "vault/VaultPaths.h"

#include "platform/HomeFolder.h"

#include <filesystem>

namespace tollivar {

VaultPaths VaultPaths::current() {
    return VaultPaths(homeFolder());
}

std::string VaultPaths::dataFolder() const {
    return home_ + "/AppData/Roaming/Tollivar";
}

std::string VaultPaths::dataFile(std::string_view name) const {
    return dataFolder() + "/" + std::string(name);
}

std::array<std::string, 3> VaultPaths::vaultFiles() const {
    return {credentials(), keyList(), entries()};
}

std::string VaultPaths::exchangeFolder() const {
    return home_ + "/Desktop/Tollivar Files";
}

std::string VaultPaths::exportFile() const {
    return exportFolder() + "/" + std::string(files::Share);
}

std::string VaultPaths::importFile() const {
    return importFolder() + "/" + std::string(files::Share);
}

// Same order as vaultFiles(): element i is the backup of vault file i.
std::array<std::string, 3> VaultPaths::backupFiles() const {
    std::array<std::string, 3> paths;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        paths[i] = backupFolder() + "/" + std::string(files::Backup[i]);
    }
    return paths;
}

std::string VaultPaths::backupCheckFile() const {
    return backupFolder() + "/" + std::string(files::BackupCheck);
}

std::string dataFolder() {
    return VaultPaths::current().dataFolder();
}

std::string exchangeFolder() {
    return VaultPaths::current().exchangeFolder();
}

std::string backupPath(std::string_view filename) {
    return VaultPaths::current().backupFolder() + "/" + std::string(filename);
}

bool VaultPaths::inDataFolder(const std::string& path) const {
    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Compares the folders themselves, not their spelling, so a path through a symbolic link still
    // matches. A missing folder or a bare file name gives false, as does a file in a subfolder.
    return std::filesystem::equivalent(parent, dataFolder(), error) && !error;
}

} // namespace tollivar
