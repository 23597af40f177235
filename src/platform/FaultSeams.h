#pragma once

#include <functional>
#include <string>

// Where tests make the engine fail on purpose. The programs never set them: each costs the
// engine one look at a flag. tests/support/Faults.h sets them for a scope.
namespace tollivar {

// Asked before each step of every write; true fails that step. Open, Write and Commit
// belong to every file written; Rename comes before each file of a change to several files
// takes its target's place, Finish once all have, before the change's record is removed
// (failing it changes nothing: it is a place to stop at).
enum class WriteStep { Open, Write, Commit, Rename, Finish };
using WriteFaultHook = std::function<bool(const std::string& path, WriteStep step)>;

// Asks the installed hook; false when there is none.
bool injectedFault(const std::string& path, WriteStep step);
// Installs hook (an empty one for none) and gives back the one it replaces.
WriteFaultHook setWriteFaultHook(WriteFaultHook hook);

// False while Unnamed writes are to go as on a file system without unnamed files.
bool unnamedFilesAllowed();
// Gives back what it replaces.
bool allowUnnamedFiles(bool allowed);

// True while every use of ICU is to fail as if it could not be loaded.
bool icuPretendsMissing();
// Gives back what it replaces.
bool pretendIcuMissing(bool missing);

} // namespace tollivar
