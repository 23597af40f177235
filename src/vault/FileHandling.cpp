/*
 * Builds full paths for file names in the data, exchange and backup folders, asking
 * VaultPaths::current() at each call, so no folder is remembered here.
 */
#include "vault/FileHandling.h"

#include "cipher/Errors.h"
#include "vault/FileIO.h"
#include "vault/VaultPaths.h"

namespace tollivar {

std::string dataFolder() {
    return VaultPaths::current().dataFolder();
}

std::string exchangeFolder() {
    return VaultPaths::current().exchangeFolder();
}

std::string backupPath(std::string_view filename) {
    return VaultPaths::current().backupFolder() + "/" + std::string(filename);
}

} // namespace tollivar

namespace FileHandling {

std::string HomeDir(std::string_view filename) {
    return tollivar::dataFolder() + "/" + std::string(filename);
}

// Creates the exchange folder first, so the path can be written to at once; HomeDir creates
// nothing.
std::string TollivarFiles_Dir(std::string_view filename) {
    const std::string folder = tollivar::exchangeFolder();
    tollivar::createFolder(folder);
    return folder + "/" + std::string(filename);
}

// Empties the file and leaves its position at 0, where the next write starts.
QFile& deleteContent(QFile& pfile) {
    pfile.seek(0);
    pfile.resize(0);
    pfile.seek(0);
    return pfile;
}

} // namespace FileHandling
