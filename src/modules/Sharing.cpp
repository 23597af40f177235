/*
 * Hands the sharing work to the vault opened with the caller's key and keeps no state; errors from
 * the vault pass through to the caller.
 */
#include "modules/Sharing.h"

#include "vault/Vault.h"

namespace Password_Read_Write {

void ShareSelected(const std::vector<std::string>& UsernameList, std::string_view CommonPassword,
                   const std::vector<std::string>& EntryList, const tollivar::Key& AESkey) {
    tollivar::Vault::forKey(AESkey).shareChosen(UsernameList, CommonPassword, EntryList,
                                                tollivar::UnknownTitles::Leave);
}

void ShareAll(const std::vector<std::string>& UsernameList, std::string_view CommonPassword,
              const tollivar::Key& AESkey) {
    tollivar::Vault::forKey(AESkey).shareAll(UsernameList, CommonPassword);
}

bool Import(std::string_view CommonPassword, std::string_view Username,
            const tollivar::Key& AESkey) {
    // Of the vault's result just addressed is kept: true says that the share was meant for
    // Username, not that an entry was added, as when the vault already has all its titles.
    return tollivar::Vault::forKey(AESkey).importShare(CommonPassword, Username).addressed;
}

} // namespace Password_Read_Write
