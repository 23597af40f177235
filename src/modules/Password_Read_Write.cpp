/*
 * Forwards the record and entry functions to the vault of the current home folder, whose paths are
 * looked up again in each function that needs them, so this code holds no state between calls.
 * Work on entries goes through Vault::forKey. Record files other than the entries file are handled
 * here in a fixed order: take the vault lock, open the key list with the caller's key, then read
 * or append. Errors thrown below pass through to the caller.
 */
#include "modules/Password_Read_Write.h"

#include "vault/Backup.h"
#include "vault/RecordFiles.h"
#include "vault/Vault.h"
#include "vault/VaultLock.h"
#include "vault/VaultPaths.h"

#include <algorithm>

namespace Password_Read_Write {

// The vault's entries file goes through the vault, which keeps its check value in step; any
// other record file is read and written as it is.
void WriteEncrypt(const std::string& fileName, std::string_view message,
                  const tollivar::Key& AESkey) {
    const tollivar::VaultPaths paths = tollivar::VaultPaths::current();
    // The path is compared as it is written, so callers should pass the entries file exactly as
    // VaultPaths gives it; any other spelling takes the route for plain record files.
    if (fileName == paths.entries()) {
        tollivar::Vault::forKey(AESkey).appendRecordsAsTheyAre({std::string(message)});
        return;
    }
    // Held until the function returns, so the key list read and the append happen under one lock;
    // Exclusive because the file changes.
    const tollivar::VaultLock lock(paths, tollivar::LockMode::Exclusive);
    tollivar::KeyListCiphers keys = tollivar::openKeyList(paths.keyList(), AESkey);
    tollivar::appendRecords(fileName, {std::string(message)}, AESkey, keys);
}

std::vector<std::string> ReadDecrypt(const std::string& filename, const tollivar::Key& AESkey) {
    const tollivar::VaultPaths paths = tollivar::VaultPaths::current();
    if (filename == paths.entries()) {
        return tollivar::Vault::forKey(AESkey).records();
    }
    // Shared is enough, since nothing is written while it is held.
    const tollivar::VaultLock lock(paths, tollivar::LockMode::Shared);
    tollivar::KeyListCiphers keys = tollivar::openKeyList(paths.keyList(), AESkey);
    return tollivar::readRecordTexts(filename, AESkey, keys);
}

char MapNumAlpha(int n) {
    return tollivar::keyLetter(n);
}

int MapAlphaNum(char ch) {
    return tollivar::keyNumber(ch);
}

tollivar::UserKeyList ReadUserKeyList(const tollivar::Key& AESkey) {
    return tollivar::readUserKeyList(tollivar::VaultPaths::current().keyList(), AESkey);
}

tollivar::FieldList SearchFile(std::string_view Str, const tollivar::Key& AESkey) {
    return tollivar::Vault::forKey(AESkey).find(Str);
}

void DelPassword(const tollivar::FieldList& entry, const tollivar::Key& AESkey) {
    tollivar::Vault::forKey(AESkey).remove(entry);
}

EditOutcome EditPassword(const tollivar::FieldList& iniEntry, const tollivar::FieldList& entry,
                         const tollivar::Key& AESkey) {
    return tollivar::Vault::forKey(AESkey).edit(iniEntry, entry);
}

// The comparison is exact, so "Mail" and "mail" count as different titles here, while SearchFile
// treats them as equal. An empty List is taken as having the title "", and empty field lists in
// LOL match nothing.
bool CheckFunction(const tollivar::FieldList& List, const std::vector<tollivar::FieldList>& LOL) {
    const std::string_view title = List.empty() ? std::string_view() : List.front();
    return std::any_of(LOL.begin(), LOL.end(), [&](const tollivar::FieldList& fields) {
        return !fields.empty() && fields.front() == title;
    });
}

std::vector<std::string> GetAllPasswordTitles(const tollivar::Key& AESkey) {
    return tollivar::Vault::forKey(AESkey).titles();
}

void Backup_Data() {
    tollivar::copyVaultToBackup(tollivar::VaultPaths::current());
}

// Takes no key, so nothing here ties the restored files to the key a caller already holds; that
// key may not open them afterwards.
void ImportBackup() {
    tollivar::copyBackupToVault(tollivar::VaultPaths::current());
}

} // namespace Password_Read_Write
