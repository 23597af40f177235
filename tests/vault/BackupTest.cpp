/*
 * Runs backups and restores of the three vault data files and compares raw bytes, so a change
 * shows even where the entries would still read alike. The tests take a snapshot of the files,
 * call Backup_Data or ImportBackup, some with a file removed or a write fault in place, and
 * compare again. A failed restore must leave the vault files as the snapshot has them, and a
 * failed backup must leave the earlier backup set.
 */
#include "vault/Backup.h"
#include "modules/Password_Read_Write.h"
#include "platform/Errors.h"
#include "support/Faults.h"
#include "support/TempVault.h"
#include "vault/VaultPaths.h"

#include <filesystem>

using namespace tollivar;
using namespace Password_Read_Write;
using tollivar::testing::fileBytes;
using tollivar::testing::ScopedWriteFault;

namespace {

std::vector<std::string> vaultBytes() {
    return {fileBytes(tollivar::testing::data1()), fileBytes(tollivar::testing::data2()),
            fileBytes(tollivar::testing::data3())};
}

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

} // namespace

class BackupRestore : public tollivar::testing::VaultTest {};

TEST_F(BackupRestore, RestoreBringsBackTheVaultByteForByte) {
    add({"kept", "", "pw", ""});
    const auto atBackup = vaultBytes();
    Backup_Data();
    EXPECT_EQ(fileBytes(backupPath("Data3_backup.dat")), atBackup[2]);
    add({"added later", "", "pw", ""});
    ImportBackup();
    EXPECT_EQ(vaultBytes(), atBackup);
    EXPECT_EQ(entries(), (std::vector<FieldList>{{"kept", "", "pw", ""}}));
}

TEST_F(BackupRestore, ASecondBackupReplacesTheFirstAndAnEmptyVaultBacksUpEmpty) {
    Backup_Data();
    EXPECT_EQ(fileBytes(backupPath("Data3_backup.dat")).size(), 0u);
    add({"entry", "", "pw", ""});
    Backup_Data();
    EXPECT_EQ(fileBytes(backupPath("Data3_backup.dat")), fileBytes(tollivar::testing::data3()));
}

TEST_F(BackupRestore, ARestoreWithABackupFileMissingTouchesNothing) {
    Backup_Data();
    add({"entry", "", "pw", ""});
    const auto before = vaultBytes();
    std::filesystem::remove(backupPath("Data2_backup.dat"));
    EXPECT_THROW(ImportBackup(), VaultError);
    EXPECT_EQ(vaultBytes(), before);
}

TEST_F(BackupRestore, ARestoreThatFailsPartWayPutsEveryVaultFileBack) {
    Backup_Data();
    add({"entry", "", "pw", ""});
    const auto before = vaultBytes();
    for (const char* failing : {"Data1.dat", "Data2.dat", "Data3.dat"}) {
        SCOPED_TRACE(failing);
        // Failing each file's commit in turn means that, whatever order the restore works in, one
        // pass fails at the last file to be committed. The fault stays in place until the pass
        // ends, so the files must come back while commits to that path are still refused.
        ScopedWriteFault fault([&](const std::string& path, WriteStep step) {
            return step == WriteStep::Commit && path == FileHandling::HomeDir(failing);
        });
        EXPECT_THROW(ImportBackup(), VaultError);
        EXPECT_EQ(vaultBytes(), before);
    }
}

TEST_F(BackupRestore, ABackupNeedsEveryVaultFileAndTheBackupFolder) {
    std::filesystem::remove(tollivar::testing::data3());
    EXPECT_THROW(Backup_Data(), VaultError);
    EXPECT_FALSE(exists(backupPath("Data1_backup.dat")));

    // An empty Data3.dat makes the set of vault files complete again, so the missing folder is
    // what the second backup fails on.
    writeFileAtomically(tollivar::testing::data3(), "");
    std::filesystem::remove_all(backupPath(""));
    EXPECT_THROW(Backup_Data(), VaultError);
    EXPECT_FALSE(exists(backupPath("")));
}

TEST_F(BackupRestore, ABackupThatFailsPartWayKeepsTheOldBackupSet) {
    Backup_Data();
    const std::string oldData1Backup = fileBytes(backupPath("Data1_backup.dat"));
    const std::string oldData3Backup = fileBytes(backupPath("Data3_backup.dat"));
    // Without a new entry both backups would hold the same bytes, and a replaced file would pass
    // for the old one.
    add({"entry", "", "pw", ""});
    ScopedWriteFault fault([](const std::string& path, WriteStep step) {
        return step == WriteStep::Write && path == backupPath("Data3_backup.dat");
    });
    EXPECT_THROW(Backup_Data(), VaultError);
    EXPECT_EQ(fileBytes(backupPath("Data1_backup.dat")), oldData1Backup);
    EXPECT_EQ(fileBytes(backupPath("Data3_backup.dat")), oldData3Backup);
}
