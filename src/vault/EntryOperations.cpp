/*
 * Forwards operations on single entries to the Vault that belongs to the given key, so storage and
 * its rules stay in Vault. CheckFunction alone works purely on the lists it is given.
 */
#include "vault/EntryOperations.h"

#include "vault/Vault.h"

#include <algorithm>

namespace Password_Read_Write {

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

// The comparison is exact, letter case included. An empty List counts as having the title "", so
// it matches {""} but not {}, since field lists without any field are passed over.
bool CheckFunction(const tollivar::FieldList& List, const std::vector<tollivar::FieldList>& LOL) {
    const std::string_view title = List.empty() ? std::string_view() : List.front();
    return std::any_of(LOL.begin(), LOL.end(), [&](const tollivar::FieldList& fields) {
        return !fields.empty() && fields.front() == title;
    });
}

std::vector<std::string> GetAllPasswordTitles(const tollivar::Key& AESkey) {
    return tollivar::Vault::forKey(AESkey).titles();
}

} // namespace Password_Read_Write
