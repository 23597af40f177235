#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Where the program keeps its files.
namespace FileHandling {

// Home folder + "/AppData/Roaming/Tollivar/" + filename. Creates nothing.
std::string HomeDir(std::string_view filename);

// Home folder + "/Desktop/Tollivar Files/" + filename, after creating that folder (only it)
// when it is missing. Throws tollivar::VaultError when it cannot be created.
std::string TollivarFiles_Dir(std::string_view filename);

// Empties a file open for writing and leaves it open at its start; returns the same file.
std::FILE* deleteContent(std::FILE* pfile);

} // namespace FileHandling
