#pragma once

#include "cipher/CheckKey.h"
#include "cipher/Key.h"
#include "formats/CheckFile.h"
#include "platform/FileIO.h"
#include "vault/VaultPaths.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tollivar::testing {

// The journal an earlier build left while it appended to path in place, from length on: a
// kill then left it beside a file longer than that.
inline void writeAppendJournal(const VaultPaths& paths, const std::string& path,
                               std::uint64_t length) {
    const std::string relative = path.substr(paths.home().size() + 1);
    writeFileAtomically(paths.journal(), "Tollivar append 1\n" + relative + "\t" +
                                             std::to_string(length) + "\nend\n");
}

// The check file an append in place leaves while its bytes are written, which a kill then
// leaves behind: the entries file accepted as it was before and as it is to be.
inline void writeCheckFileUnderWay(const VaultPaths& paths, const Key& key, std::string_view before,
                                   std::string_view after) {
    const CheckKey checkKey(key);
    CheckValues values;
    values.of(CheckedFile::Credentials) = {
        freshValue(checkKey, CheckedFile::Credentials, readWholeFile(paths.credentials()))};
    values.of(CheckedFile::KeyList) = {
        freshValue(checkKey, CheckedFile::KeyList, readWholeFile(paths.keyList()))};
    values.of(CheckedFile::Entries) = {freshValue(checkKey, CheckedFile::Entries, before),
                                       freshValue(checkKey, CheckedFile::Entries, after)};
    writeFileAtomically(paths.checkFile(), checkFileText(values, checkKey));
}

} // namespace tollivar::testing
