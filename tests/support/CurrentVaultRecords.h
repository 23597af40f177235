#pragma once

#include "cipher/Key.h"
#include "formats/RecordFile.h"
#include "formats/UserKeyList.h"
#include "platform/FileIO.h"
#include "vault/FileChecks.h"
#include "vault/RecordFiles.h"
#include "vault/VaultPaths.h"

#include <string>
#include <vector>

// Record files read and written with the key list of the current home folder's vault, for
// tests, benchmarks and fuzz targets that set a vault's files up by hand. Takes no lock. What
// they write is taken for what Tollivar wrote: a vault's check file is written anew.
namespace tollivar {

inline void keepCheckFile(const Key& key) {
    const VaultPaths paths = VaultPaths::current();
    if (pathExists(paths.checkFile())) {
        writeVaultCheckFile(paths, key);
    }
}

// Replaces a record file's records in one rewrite; each gets a fresh setting and key number.
inline void rewriteRecords(const std::string& path, const std::vector<std::string>& records,
                           const Key& key, KeyListCiphers& keys) {
    writeFileAtomically(path, sealRecords(records, key, keys));
}

inline std::vector<std::string> readTitles(const std::string& path, const Key& key) {
    KeyListCiphers keys = openKeyList(VaultPaths::current().keyList(), key);
    return openRecords(readWholeFile(path), key, keys, RecordPart::Title, nameOf(path));
}

inline void appendRecords(const std::string& path, const std::vector<std::string>& records,
                          const Key& key) {
    KeyListCiphers keys = openKeyList(VaultPaths::current().keyList(), key);
    appendRecords(path, records, key, keys);
    keepCheckFile(key);
}

inline void rewriteRecords(const std::string& path, const std::vector<std::string>& records,
                           const Key& key) {
    KeyListCiphers keys = openKeyList(VaultPaths::current().keyList(), key);
    rewriteRecords(path, records, key, keys);
    keepCheckFile(key);
}

} // namespace tollivar
