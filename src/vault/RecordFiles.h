#pragma once

#include "cipher/Key.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Record files read and written whole by path, for those whose checks are not the vault's
// to keep: a backup's, a copy's, the credentials at sign-in, and the specified functions'.
// None takes a lock, which is the caller's to hold.
namespace tollivar {

// Every record of the file, opened, in file order.
std::vector<std::string> readRecordTexts(const std::string& path, const Key& key,
                                         KeyListCiphers& keys);

// The same, a piece at a time: the records opened as far as part says, each piece's sealed
// bytes to seen as it is read; with shapes, a file whose lines would not all open is refused;
// given unreadable, the read goes on past them (RecordReader).
std::vector<std::string> readRecordFile(const std::string& path, const Key& key,
                                        KeyListCiphers& keys, RecordPart part, bool shapes,
                                        const std::function<void(std::string_view sealed)>& seen,
                                        std::vector<std::size_t>* unreadable = nullptr,
                                        std::vector<std::uint64_t>* lineStarts = nullptr);

// Appends records in one rewrite: the stored bytes as they are, the new lines sealed after
// them. A file whose lines would not all open is refused, and nothing written.
void appendRecords(const std::string& path, const std::vector<std::string>& records, const Key& key,
                   KeyListCiphers& keys);

} // namespace tollivar
