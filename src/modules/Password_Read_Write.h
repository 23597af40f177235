#pragma once

#include "cipher/Key.h"
#include "entries/Entry.h"
#include "formats/UserKeyList.h"
#include "vault/Vault.h"

#include <string>
#include <string_view>
#include <vector>

// The record and entry functions under their long-standing names, each a thin wrapper over
// the vault of the current home folder (Vault.h). The sharing functions of this module are
// in Sharing.h.
namespace Password_Read_Write {

// Appends one record to the record file at fileName, which must exist.
void WriteEncrypt(const std::string& fileName, std::string_view message,
                  const tollivar::Key& AESkey);

// Every record of the file, opened, in file order.
std::vector<std::string> ReadDecrypt(const std::string& filename, const tollivar::Key& AESkey);

// Key letters: key number n is written as Alpha[n]; only a to z and A to X are used.
inline constexpr std::string_view Alpha = tollivar::KeyLetters;

char MapNumAlpha(int n);

// Throws tollivar::VaultError for a character that is not a letter.
int MapAlphaNum(char ch);

// Reads and opens Data2.dat; nothing is cached between calls.
tollivar::UserKeyList ReadUserKeyList(const tollivar::Key& AESkey);

// What an edit did: the new title is another entry's (nothing written), the entry was
// replaced, or the entry was no longer stored (nothing written).
using EditOutcome = tollivar::EditOutcome;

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

// Copies the vault files to the backup files, all three or none.
void Backup_Data();

// Copies the backup files back over the vault files. All three backups are read first,
// and the vault files change all together or not at all.
void ImportBackup();

} // namespace Password_Read_Write
