#pragma once

#include "cipher/Key.h"
#include "formats/UserKeyList.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Record files: a sealed text of record lines (RecordLine.h), read and rewritten piece by
// piece. Each function takes the key list opened once for the whole operation; none takes a
// lock, which is the caller's to hold.
namespace tollivar {

// Check values over a record file's sealed bytes, computed while they go through rather than
// in a pass of their own: stored is given the file's bytes as read, written those of the file
// that is to replace it (an append gives it the stored bytes too, then the bytes it adds).
// Either may be left empty.
using BytesSeen = std::function<void(std::string_view bytes)>;
struct RecordFileChecks {
    BytesSeen stored;
    BytesSeen written;
    // Runs once the new file is whole and flushed, just before it replaces the old; what it
    // throws leaves the old file in place.
    std::function<void()> beforeReplacing;
};

// Every record of a record file, opened, in file order.
std::vector<std::string> readRecordTexts(const std::string& path, const Key& key,
                                         KeyListCiphers& keys, RecordFileChecks* checks = nullptr);

// Every record's title, in file order: the same as cutting the texts, cheaper.
std::vector<std::string> readRecordTitles(const std::string& path, const Key& key,
                                          KeyListCiphers& keys, RecordFileChecks* checks = nullptr);

// The same for a file that an append is to add to: one whose lines could not all be opened is
// refused as a full read would refuse it, though only the titles are opened.
std::vector<std::string> readTitlesToAppendTo(const std::string& path, const Key& key,
                                              KeyListCiphers& keys,
                                              RecordFileChecks* checks = nullptr);

// Whether the record file is missing or holds no record. Opens nothing: a file without
// records is empty, since an empty text seals to no bytes.
bool holdsNoRecords(const std::string& path);

using TitleVisitor = std::function<void(std::string_view title)>;
using TailMaker = std::function<std::vector<std::string>()>;

// Appends records to a record file in one rewrite that reads the file once: each stored
// record's title goes to onTitle while the file is copied, then tail() gives the records to
// append. When it gives none, or anything throws, the file is left as it was.
void appendRecords(const std::string& path, const Key& key, KeyListCiphers& keys,
                   const TitleVisitor& onTitle, const TailMaker& tail,
                   RecordFileChecks* checks = nullptr);

// Appends records without looking at the stored ones beyond refusing a file that does not
// open: all are added, or on failure none.
void appendRecords(const std::string& path, const std::vector<std::string>& records, const Key& key,
                   KeyListCiphers& keys, RecordFileChecks* checks = nullptr);

// What an append in place tells its caller. before() comes before the first new byte is
// written, with where they go (the file's size) and, for an append of one batch, all of them,
// sealed; a larger append goes in batches, each given to written as it goes, and before() gets
// none. after() comes once all are on disk. What any of them throws leaves the file as it was.
struct InPlaceAppend {
    // On the calling thread before anything is written: the new bytes, sealed, when they go
    // in one batch; nothing when more.
    std::function<void(std::uint64_t at, std::string_view sealed)> before;
    // For more than one batch, once the first is being made, perhaps on another thread, and
    // done before its first byte is written: the file's length before the append, kept.
    std::function<void(std::uint64_t at)> journal;
    BytesSeen written;
    std::function<void()> after;
};

// Appends records to a record file in place, once its last line opens under key: only the new
// bytes are sealed, at their offset (the keystream is fixed by position), and written at its
// end. They are the bytes appendRecords gives for the same draws. False, with nothing done,
// where no ordinary file stands at path (a link), for the caller to take appendRecords, which
// replaces it. Opens no line but the last, so the rest of the file is the caller's to check.
bool appendRecordsInPlace(const std::string& path, const std::vector<std::string>& records,
                          const Key& key, KeyListCiphers& keys, const InPlaceAppend& told);

// Replaces a record file's records in one rewrite; each gets a fresh setting and key
// number, as if appended one by one to an empty file.
void rewriteRecords(const std::string& path, const std::vector<std::string>& records,
                    const Key& key, KeyListCiphers& keys, RecordFileChecks* checks = nullptr);

// What a change does with each stored record: true keeps it, as it is or as changed; false
// drops it.
using RecordChange = std::function<bool(std::string& text)>;

// Changes a record file in one reading: every record, opened, goes to change() in file order,
// and those kept are sealed afresh as they come (each a fresh setting and key number, drawn
// in file order, as rewriteRecords draws them) and written, a batch at a time, to the file
// that is to replace it. Once the last is through, keep() says whether it does; when not, or
// when anything throws, the file is left as it was.
void changeRecords(const std::string& path, const Key& key, KeyListCiphers& keys,
                   const RecordChange& change, const std::function<bool()>& keep,
                   RecordFileChecks* checks = nullptr);

// Reads every record of a record file under key and keys, as changeRecords does, and seals it
// afresh under newKey and newKeys (a fresh setting and key number each, in file order), a
// batch at a time; the sealed bytes go to write, in order, from a background thread, and to
// written, when given. The file itself is left as it is: for a change of master password,
// whose new file is written elsewhere.
void resealRecords(const std::string& path, const Key& key, KeyListCiphers& keys,
                   RecordFileChecks* checks, const Key& newKey, KeyListCiphers& newKeys,
                   const std::function<void(std::string_view sealed)>& write,
                   const BytesSeen* written);

} // namespace tollivar
