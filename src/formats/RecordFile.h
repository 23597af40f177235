#pragma once

#include "cipher/Key.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Record files: a sealed text of record lines (RecordLine.h), opened and sealed whole. Each
// function takes the key list opened once for the whole operation; name is the file's, for
// what a damaged line is told with.
namespace tollivar {

// Every record of a record file's sealed bytes, opened as far as part says, in file order.
// The bytes are opened in place, and wiped.
std::vector<std::string> openRecords(std::string sealed, const Key& key, KeyListCiphers& keys,
                                     RecordPart part, std::string_view name);

// The titles of a file an append is to add to: one whose lines could not all be opened is
// refused as a full read would refuse it, though only the titles are opened.
std::vector<std::string> openTitlesToAppendTo(std::string sealed, const Key& key,
                                              KeyListCiphers& keys, std::string_view name);

// The sealed lines of records that follow a record file of at bytes (at 0: a whole file), a
// fresh setting and key number each, drawn in record order.
std::string sealRecords(std::span<const std::string> records, const Key& key, KeyListCiphers& keys,
                        std::uint64_t at = 0);

// The same a batch at a time, each batch's sealed bytes given to write in order: a large file
// is not held in memory twice.
void sealRecordsInBatches(std::span<const std::string> records, const Key& key,
                          KeyListCiphers& keys,
                          const std::function<void(std::string_view sealed)>& write);

} // namespace tollivar
