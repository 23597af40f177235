#pragma once

#include "cipher/Key.h"

#include <string>
#include <string_view>
#include <vector>

namespace Password_Read_Write {

// Writes Export/ShareFile.dat: every entry whose title is exactly one of EntryList, in the
// order of EntryList, for the named recipients, sealed under the common password; a title
// no entry has shares nothing (the front ends refuse it, through the vault). The file changes
// whole or not at all.
void ShareSelected(const std::vector<std::string>& UsernameList, std::string_view CommonPassword,
                   const std::vector<std::string>& EntryList, const tollivar::Key& AESkey);

// The same with every entry of the vault, in file order.
void ShareAll(const std::vector<std::string>& UsernameList, std::string_view CommonPassword,
              const tollivar::Key& AESkey);

// Adds the entries of Import/ShareFile.dat whose titles the vault lacks, all in one write.
// False, touching nothing, when Username is not one of the recipients. Throws Error when the
// file is missing, does not open under the common password, or is malformed.
bool Import(std::string_view CommonPassword, std::string_view Username,
            const tollivar::Key& AESkey);

} // namespace Password_Read_Write
