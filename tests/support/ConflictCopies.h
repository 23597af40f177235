#pragma once

#include <filesystem>
#include <string>

namespace tollivar::testing {

// The name a sync tool gives the copy of tollivar.check from the same conflict as the copy of
// Data3.dat named copyName: the conflict's mark after the stem is the same.
inline std::string checkCopyName(const std::string& copyName) {
    return "tollivar" + copyName.substr(5, copyName.size() - 9) + ".check";
}

// Puts the entries file and the check file of one data folder into another, as a sync tool
// leaves their copies after a conflict; the path of the entries file's copy.
inline std::string leaveConflictCopies(const std::string& fromFolder, const std::string& intoFolder,
                                       const std::string& copyName) {
    namespace fs = std::filesystem;
    const std::string copy = intoFolder + "/" + copyName;
    fs::copy_file(fromFolder + "/Data3.dat", copy, fs::copy_options::overwrite_existing);
    fs::copy_file(fromFolder + "/tollivar.check", intoFolder + "/" + checkCopyName(copyName),
                  fs::copy_options::overwrite_existing);
    return copy;
}

} // namespace tollivar::testing
