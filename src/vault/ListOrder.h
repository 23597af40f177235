#pragma once

#include "vault/VaultPaths.h"

#include <cstddef>
#include <string>
#include <vector>

// The order the entry list is shown in, as this computer last had it, kept beside what it saw
// of the vault (see SeenState.h) in a file of one line "order=title" or "order=stored".
namespace tollivar {

enum class ListOrder { Stored, Title };

// The state file of the vault at paths on this computer (extension ".list").
std::string listStatePath(const VaultPaths& paths);

// The order last remembered; a missing file, or one not in the program's form, is Stored.
ListOrder rememberedListOrder(const VaultPaths& paths);

// Keeps order for the next time, owner-only and written whole; an unchanged one is not
// written, and a computer that cannot keep it loses only that.
void rememberListOrder(const VaultPaths& paths, ListOrder order);

// The stored positions of records in the order shown: as stored, or by title from A to Z with
// letter case aside (stored texts are ASCII), equal titles in stored order.
std::vector<std::size_t> listed(const std::vector<std::string>& records, ListOrder order);

} // namespace tollivar
