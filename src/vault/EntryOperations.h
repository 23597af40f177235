#pragma once

#include "cipher/Key.h"
#include "vault/Entry.h"

#include <string>
#include <string_view>
#include <vector>

namespace Password_Read_Write {

// What an edit did: the new title is another entry's (nothing written), the entry was
// replaced, or the entry was no longer stored (nothing written).
enum class EditOutcome { Clash, Edited, NotFound };

// The first entry whose title equals Str ignoring letter case; empty when none does.
tollivar::FieldList SearchFile(std::string_view Str, const tollivar::Key& AESkey);

// Removes the first entry equal to entry; does nothing when none is.
void DelPassword(const tollivar::FieldList& entry, const tollivar::Key& AESkey);

// Replaces the first entry equal to iniEntry by entry, in its place, unless another entry
// has exactly the new title. Throws VaultError, changing nothing, when a text of entry
// holds a character that cannot be stored.
EditOutcome EditPassword(const tollivar::FieldList& iniEntry, const tollivar::FieldList& entry,
                         const tollivar::Key& AESkey);

// Whether some field list of LOL has exactly the title of List.
bool CheckFunction(const tollivar::FieldList& List, const std::vector<tollivar::FieldList>& LOL);

// Every entry's title, in file order.
std::vector<std::string> GetAllPasswordTitles(const tollivar::Key& AESkey);

} // namespace Password_Read_Write
