#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tollivar {

// The names of the vault's files: the one place that knows them.
namespace files {
inline constexpr std::string_view Credentials = "Data1.dat";
inline constexpr std::string_view KeyList = "Data2.dat";
inline constexpr std::string_view Entries = "Data3.dat";
inline constexpr std::array<std::string_view, 3> Vault{Credentials, KeyList, Entries};
inline constexpr std::array<std::string_view, 3> Backup{"Data1_backup.dat", "Data2_backup.dat",
                                                        "Data3_backup.dat"};
inline constexpr std::string_view Share = "ShareFile.dat";
// Beside the vault files: the lock every change holds, and the record of a change to several
// files that is under way.
inline constexpr std::string_view Lock = "tollivar.lock";
inline constexpr std::string_view Journal = "tollivar.journal";
// Where a journal that names anything but the vault's own files is set aside.
inline constexpr std::string_view VoidJournal = "tollivar.journal.void";
// The program's own check values over the vault's files, and over the backup set's (see
// FileChecks.h).
inline constexpr std::string_view Check = "tollivar.check";
inline constexpr std::string_view BackupCheck = "tollivar_backup.check";
// Where a repair sets a damaged vault's files aside, a folder a repair (see Vault::repair).
inline constexpr std::string_view Damaged = "Damaged";
// What the user may set (see Settings.h).
inline constexpr std::string_view Settings = "tollivar.ini";
} // namespace files

// Where one home folder's vault and exchange files are. Every path is the home folder joined
// with fixed parts by forward slashes.
class VaultPaths {
public:
    explicit VaultPaths(std::string home) : home_(std::move(home)) {}

    // The paths under the current home folder.
    static VaultPaths current();

    const std::string& home() const noexcept { return home_; }

    // Home folder + "/AppData/Roaming/Tollivar".
    std::string dataFolder() const;
    // Whether the file at path lies in the data folder itself (a merged conflict copy is
    // removed only from there, whatever path it was named by).
    bool inDataFolder(const std::string& path) const;
    std::string dataFile(std::string_view name) const;
    std::string credentials() const { return dataFile(files::Credentials); }
    std::string keyList() const { return dataFile(files::KeyList); }
    std::string entries() const { return dataFile(files::Entries); }
    std::array<std::string, 3> vaultFiles() const;
    std::string lockFile() const { return dataFile(files::Lock); }
    std::string journal() const { return dataFile(files::Journal); }
    std::string checkFile() const { return dataFile(files::Check); }

    // Home folder + "/Desktop/Tollivar Files", and its Export, Import and Backup folders.
    std::string exchangeFolder() const;
    std::string exportFolder() const { return exchangeFolder() + "/Export"; }
    std::string importFolder() const { return exchangeFolder() + "/Import"; }
    std::string backupFolder() const { return exchangeFolder() + "/Backup"; }
    std::string exportFile() const;
    std::string importFile() const;
    std::array<std::string, 3> backupFiles() const;
    std::string backupCheckFile() const;

private:
    std::string home_;
};

// The same parts under the current home folder: the data folder, the exchange folder, and a
// file of the Backup folder. Create nothing.
std::string dataFolder();
std::string exchangeFolder();
std::string backupPath(std::string_view filename);

} // namespace tollivar
