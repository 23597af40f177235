#pragma once

#include "cipher/CheckKey.h"
#include "formats/CheckFile.h"
#include "vault/VaultPaths.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What this computer last saw of a vault, kept outside the synced folder (under
// $XDG_STATE_HOME/tollivar/, by default ~/.local/state/tollivar/): the highest generation of
// its check file, and the entries file's newest value with the one it replaced. A check file
// of the program's own form under the vault's check key, so that nothing else passes for it;
// one that does not pass is as none.
namespace tollivar {

struct Seen {
    std::uint64_t generation = 0;
    std::optional<CheckValue> replaced; // the entries file's value before the newest
    std::optional<CheckValue> newest;
};

// A file this computer keeps of the vault at paths, named after its data folder, with its
// extension (".seen"): under $XDG_STATE_HOME/tollivar/ for the real home folder, else under
// that home's .local/state/tollivar/.
std::string stateFilePath(const VaultPaths& paths, std::string_view extension);

// The state file of the vault at paths on this computer.
std::string seenPath(const VaultPaths& paths);

std::optional<Seen> readSeen(const VaultPaths& paths, const CheckKey& key);

// Records a generation and entries value this computer wrote, or read and found whole; a
// generation below the highest seen changes nothing, and an unchanged state is not written.
void recordSeen(const VaultPaths& paths, const CheckKey& key, std::uint64_t generation,
                const CheckValue& entries);

} // namespace tollivar
