/*
 * Builds file paths from the vault's current folders, and empties C streams that are already open.
 */
#include "modules/FileHandling.h"

#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "vault/VaultPaths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace FileHandling {

std::string HomeDir(std::string_view filename) {
    return tollivar::VaultPaths::current().dataFolder() + "/" + std::string(filename);
}

std::string TollivarFiles_Dir(std::string_view filename) {
    const std::string folder = tollivar::VaultPaths::current().exchangeFolder();
    tollivar::createFolder(folder);
    return folder + "/" + std::string(filename);
}

std::FILE* deleteContent(std::FILE* pfile) {
    // Buffered output has to leave the stream before the cut; flushed later, it would turn up
    // again in the emptied file.
    std::fflush(pfile);
    std::rewind(pfile);
    // ftruncate works on the descriptor beneath the stream and does not move its offset.
    if (::ftruncate(::fileno(pfile), 0) != 0) {
        throw tollivar::VaultError(
            "A file could not be emptied: " + std::string(std::strerror(errno)) + ".");
    }
    std::rewind(pfile);
    return pfile;
}

} // namespace FileHandling
