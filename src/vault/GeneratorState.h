#pragma once

#include "entries/PasswordGenerator.h"
#include "vault/VaultPaths.h"

#include <string>

// The generator's options as this computer last had them, kept beside what it saw of the
// vault (see SeenState.h): only the length, in a file of one line "length=20". Nothing of a
// password is in it.
namespace tollivar {

// The state file of the vault at paths on this computer (extension ".generator").
std::string generatorStatePath(const VaultPaths& paths);

// The options a password is generated with: the defaults, with the length last remembered.
// A missing file, or one that does not hold a length from rules::SizeMinimum to
// rules::SizeMaximum in the program's form, gives the default length.
GeneratorOptions rememberedGenerator(const VaultPaths& paths);

// Keeps length for the next time, owner-only and written whole; a length out of that range
// and an unchanged one are not written, and a computer that cannot keep it loses only that.
void rememberGeneratorLength(const VaultPaths& paths, int length);

} // namespace tollivar
