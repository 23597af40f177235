/*
 * Checks the paths built for data and exchange files, which folders are created along the way, and
 * how an open file is emptied. Each test makes its TempHome first, because the paths follow the
 * home folder in force at the call.
 */
#include "modules/FileHandling.h"
#include "platform/Errors.h"
#include "support/TempVault.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace tollivar;
using tollivar::testing::TempHome;

namespace {

bool isDir(const std::string& path) {
    return std::filesystem::is_directory(path);
}

} // namespace

TEST(Paths, DataFilesLieUnderTheHomeFolderWhetherOrNotTheFolderExists) {
    TempHome home;
    EXPECT_EQ(FileHandling::HomeDir("Data1.dat"),
              home.path() + "/AppData/Roaming/Tollivar/Data1.dat");
    EXPECT_FALSE(isDir(home.path() + "/AppData"));
}

TEST(Paths, ExchangeFolderIsCreatedButNotItsSubFolders) {
    TempHome home;
    const std::string expected = home.path() + "/Desktop/Tollivar Files/Export/ShareFile.dat";
    EXPECT_EQ(FileHandling::TollivarFiles_Dir("Export/ShareFile.dat"), expected);
    EXPECT_TRUE(isDir(home.path() + "/Desktop/Tollivar Files"));
    EXPECT_FALSE(isDir(home.path() + "/Desktop/Tollivar Files/Export"));
    // Asks again now that the folder exists: finding it there is no error and gives the same path.
    EXPECT_EQ(FileHandling::TollivarFiles_Dir("Export/ShareFile.dat"), expected);
}

TEST(Paths, ExchangeFolderBlockedByAFileFails) {
    TempHome home;
    std::filesystem::create_directories(home.path() + "/Desktop");
    // An ordinary file holding the folder's name makes it impossible to create the folder.
    std::ofstream blocker(home.path() + "/Desktop/Tollivar Files");
    ASSERT_TRUE(blocker.good());
    blocker.close();
    EXPECT_THROW(FileHandling::TollivarFiles_Dir("Import/ShareFile.dat"), VaultError);
}

TEST(Paths, DeleteContentLeavesTheFileEmptyOpenAndAtItsStart) {
    TempHome home;
    std::FILE* file = std::fopen((home.path() + "/f.dat").c_str(), "w+");
    ASSERT_NE(file, nullptr);
    std::fputs("some bytes", file);
    EXPECT_EQ(FileHandling::deleteContent(file), file);
    // If the position stayed at 10, writing "new" would produce a file of 13 bytes instead of the
    // 3 expected below.
    EXPECT_EQ(std::ftell(file), 0);
    std::fputs("new", file); // still open for writing
    // The bytes may still sit in the stream's buffer, and file_size sees only what has reached the
    // file.
    std::fflush(file);
    EXPECT_EQ(std::filesystem::file_size(home.path() + "/f.dat"), 3u);
    std::fclose(file);
}
