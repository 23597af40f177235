#pragma once

#include "cipher/Key.h"
#include "vault/VaultPaths.h"

#include <array>
#include <string>
#include <string_view>

// Whether vault files open, and which one is at fault when they do not: for a backup set
// before a restore puts it in place, for the vault before a backup copies it, and for a
// sign-in that the credentials refused.
namespace tollivar {

// The credentials, key list and entries files, in that order.
using VaultFileSet = std::array<std::string, 3>;

// Throws VaultError naming the file at fault unless the credentials record opens under key
// and is user's with the master password key is made from, whole; the key list opens to its
// fifty settings; and every record of the entries file opens. what says what the files are,
// for the message ("The backup").
void requireOpens(const VaultFileSet& files, const Key& key, std::string_view user,
                  std::string_view what);

// Whether the set's credentials file is sealed under another key than key: under its own it
// opens to cipher symbols, bar a damaged byte here and there; under another, to bytes mostly
// outside them. A file that is missing or empty says nothing, and gives false.
bool sealedUnderAnotherKey(const VaultFileSet& files, const Key& key);

// After the credentials refused a sign-in: throws VaultError when it is the files and not
// the typed credentials that are at fault (a credentials file that opens under the key, with
// a key list that does not, or a credentials record that cannot be read).
void explainRefusedSignIn(const VaultPaths& paths, const Key& key);

} // namespace tollivar
