#pragma once

#include "cipher/CheckKey.h"
#include "platform/Crypto.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's own check file, kept beside a vault's three files and beside a backup set's:
// for each file, a keyed check value over its sealed bytes (GMAC under the CheckKey, with a
// nonce of its own), so that a change made outside the program, even one flipped bit, is
// told from a file the program wrote. The text, whose last line checks the lines before it:
//   Tollivar check file 1
//   key <the CheckKey's tag>
//   credentials <nonce>:<tag>       one line per file checked; a file without one is unchecked
//   key-list <nonce>:<tag>
//   entries <nonce>:<tag>:<length>+<nonce>:<tag>:<end>...  [...]
//                                   two while a change is under way: the old file and the new
//   check <nonce>:<tag of the lines above>
// A value may go on with parts appended since, each with a value of its own up to its end, so
// that an append checks only the bytes it adds; a value without a length (written before they
// were kept) covers the whole file.
namespace tollivar {

// The files a check file covers, in the order of the vault's files.
enum class CheckedFile { Credentials, KeyList, Entries };
inline constexpr std::size_t CheckedFileCount = 3;

// A part appended to a file, checked on its own: the bytes from the end of the part before
// it up to end.
struct CheckLink {
    std::uint64_t end = 0;
    crypto::GmacNonce nonce{};
    crypto::GmacTag tag{};
};

struct CheckValue {
    crypto::GmacNonce nonce{};
    crypto::GmacTag tag{};
    // How many bytes nonce and tag cover, from the first on.
    std::optional<std::uint64_t> length;
    std::vector<CheckLink> appended;

    // The size of the file it passes for; unknown for a value without a length.
    std::optional<std::uint64_t> end() const {
        return appended.empty() ? length : std::optional<std::uint64_t>(appended.back().end);
    }
};

// Parts a value takes on before an append makes a whole new value instead, so that a check
// file stays small.
inline constexpr std::size_t MostAppendedParts = 16;

// value with bytes appended at its end (which must be known) as a part of its own.
CheckValue withAppended(const CheckKey& key, CheckedFile file, CheckValue value,
                        std::string_view bytes);

// The same for bytes that go through piece by piece.
class AppendedPart {
public:
    AppendedPart(const CheckKey& key, CheckedFile file, CheckValue value);
    void update(std::string_view bytes);
    // Once the last piece is in: value with the part.
    CheckValue finish();

private:
    CheckValue value_;
    std::uint64_t from_;
    crypto::GmacNonce nonce_;
    std::optional<crypto::Gmac> mac_;
    std::uint64_t added_ = 0;
};

// For each file, the values a check file accepts, oldest first: none for an unchecked file.
struct CheckValues {
    std::array<std::vector<CheckValue>, CheckedFileCount> accepted;

    const std::vector<CheckValue>& of(CheckedFile file) const {
        return accepted[static_cast<std::size_t>(file)];
    }
    std::vector<CheckValue>& of(CheckedFile file) {
        return accepted[static_cast<std::size_t>(file)];
    }
};

// One file's bytes checked as they go through: against one value a check file holds (under
// its nonce), and, when asked, for a fresh value under a nonce of its own. Each is begun with
// the file's part, so that a value never passes for another part's.
class FileTally {
public:
    FileTally(const CheckKey& key, CheckedFile file, const std::optional<CheckValue>& expected,
              bool fresh);

    void update(std::string_view bytes);
    // Once the last byte is in: whether the bytes match the expected value (false without one),
    // and the fresh value, if one was asked for.
    void finish();
    bool matched() const noexcept { return matched_; }
    const std::optional<CheckValue>& fresh() const noexcept { return freshValue_; }

private:
    void beginPart();
    void endPart();

    const CheckKey& key_;
    CheckedFile file_;
    std::optional<CheckValue> expected_;
    std::optional<crypto::Gmac> expecting_;
    std::size_t part_ = 0;   // of expected_: 0 the first, then each appended one
    std::uint64_t seen_ = 0; // bytes so far
    bool partsMatched_ = true;
    std::optional<crypto::Gmac> freshening_;
    crypto::GmacNonce freshNonce_{};
    bool matched_ = false;
    std::optional<CheckValue> freshValue_;
};

// Whether bytes, whole, match value.
bool matches(const CheckKey& key, CheckedFile file, std::string_view bytes,
             const CheckValue& value);
// A fresh value for bytes, whole.
CheckValue freshValue(const CheckKey& key, CheckedFile file, std::string_view bytes);

std::string checkFileText(const CheckValues& values, const CheckKey& key);
// The lines of a check file above its check line, with that line added under nonce.
std::string withCheckLine(std::string lines, const CheckKey& key, const crypto::GmacNonce& nonce);

enum class CheckFileState {
    Whole,    // written under this key, every line as written
    OtherKey, // whole as far as can be told, but written under another master password
    Damaged,  // anything else
};

struct ReadCheckFile {
    CheckFileState state = CheckFileState::Damaged;
    CheckValues values; // only when Whole
};

ReadCheckFile parseCheckFile(std::string_view text, const CheckKey& key);

// Check files are a few hundred bytes; a larger one is damaged, and is not read whole.
inline constexpr std::size_t CheckFileLimit = 4096;

} // namespace tollivar
