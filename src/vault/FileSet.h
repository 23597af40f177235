#pragma once

#include "platform/FileIO.h"
#include "vault/VaultPaths.h"

#include <cstdint>
#include <string>
#include <vector>

// Changes to several files that must never be seen half-done: a sign-up's three vault files,
// a restore's, a backup's three backup files. The caller holds the vault's lock exclusively.
//
// The scheme, so that a kill at any moment leaves the old set or the new one:
//  1. each new file is written whole beside its target as ".<name>.tollivar-new" and flushed;
//  2. the journal (tollivar.journal in the data folder) is written atomically, naming each
//     staged file and its target: from here on the change is decided;
//  3. each staged file is renamed over its target, and the folders are flushed;
//  4. the journal is removed.
// At the start of every operation, under the exclusive lock, finishInterruptedSet() redoes
// steps 3 and 4 for a journal a killed process left (a rename already done is skipped), and
// staged files without a journal, from a process killed before step 2, are removed.
//
// An append in place to the entries file needs no journal: the check file, written first,
// holds the value of the file before the append and after it; see
// SetChecks::takeBackCutShortAppend. Earlier builds wrote an append journal instead, naming
// the file and its length before the append; one found at the start of an operation means
// that the append was cut short, and the file is cut back to that length.
namespace tollivar {

void writeFileSet(const VaultPaths& paths, const std::vector<FileWrite>& writes);

// Whether a killed process left a change under way.
bool setUnderWay(const VaultPaths& paths);

// Finishes the change a killed process left under way, if any.
void finishInterruptedSet(const VaultPaths& paths);

// Removes what killed writes left in the vault's folders: only the program's own temporary
// and staged files (see isOwnLeftover), and never while a change is under way.
void removeLeftovers(const VaultPaths& paths);

} // namespace tollivar
