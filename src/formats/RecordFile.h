#pragma once

#include "cipher/Key.h"
#include "cipher/Sealing.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Record files: a sealed text of record lines (RecordLine.h). Each function takes the key list
// opened once for the whole operation; name is the file's, for what a damaged line is told
// with.
namespace tollivar {

// Opens a record file as its sealed bytes come, a batch of lines at a time on all the cores,
// so that a large file is never held whole: only its records, opened as far as part says.
// With shapes, a file whose lines could not all be opened is refused though only the titles
// are: what an append adds to must be whole. size, the file's, makes room for every record at
// once, so that no opened text is moved and left behind unwiped. Given unreadable, a read
// under a key the sign-in proved goes on past a record that does not open, and puts its
// number (from 1) there. lineStarts, when given, gets where each record's line starts in the
// file, every record's, opened or not.
class RecordReader {
public:
    RecordReader(const Key& key, KeyListCiphers& keys, RecordPart part, std::string_view name,
                 std::uint64_t size, bool shapes = false,
                 std::vector<std::size_t>* unreadable = nullptr,
                 std::vector<std::uint64_t>* lineStarts = nullptr);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // The file's next bytes, in order.
    void add(std::string_view sealed);
    // Once the last bytes are in: every record, in file order.
    std::vector<std::string> finish();

private:
    void openLines(bool last);

    const Key& key_;
    KeyListCiphers& keys_;
    RecordPart part_;
    std::string name_;
    bool shapes_;
    std::string lines_;      // bytes not yet cut into records: whole lines, then part of one
    std::size_t opened_ = 0; // lines_ up to here is opened, the rest still sealed
    std::uint64_t size_ = 0;
    std::size_t linesSeen_ = 0;
    std::vector<std::size_t>* unreadable_;
    std::vector<std::uint64_t>* lineStarts_;
    crypto::WipedTexts records_;
};

// Every record of a record file's sealed bytes, opened as far as part says, in file order;
// given unreadable, past those that do not open (RecordReader).
std::vector<std::string> openRecords(std::string_view sealed, const Key& key, KeyListCiphers& keys,
                                     RecordPart part, std::string_view name,
                                     std::vector<std::size_t>* unreadable = nullptr);

// The sealed lines of records that follow a record file of at bytes (at 0: a whole file), a
// fresh setting and key number each, drawn in record order.
std::string sealRecords(std::span<const std::string> records, const Key& key, KeyListCiphers& keys,
                        std::uint64_t at = 0);

// The same for a whole file a batch at a time, each batch's sealed bytes given to write in
// order: a large file is not held in memory twice.
void sealRecordsInBatches(std::span<const std::string> records, const Key& key,
                          KeyListCiphers& keys,
                          const std::function<void(std::string_view sealed)>& write);

} // namespace tollivar
