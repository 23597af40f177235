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
//   generation <n>                       raised by every write; earlier builds wrote none
//   credentials <nonce>:<tag>:<length>   one line per file checked; a file without one is
//   key-list <nonce>:<tag>:<length>      unchecked
//   entries <nonce>:<tag>:<length> [...]
//                                   two while a change is under way: the old file and the new
//   check <nonce>:<tag of the lines above>
// A value written by earlier builds may go on with parts appended since, each with a value of
// its own up to its end; they are still read and checked, never written any more.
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
    std::uint64_t length = 0;
    std::vector<CheckLink> appended;
    // Of the entries file: a value for each piece of PieceSize bytes (the last one shorter),
    // which tell where a file that fails its check was changed. None in earlier builds'.
    std::vector<crypto::GmacTag> pieces;

    // The size of the file it passes for.
    std::uint64_t end() const { return appended.empty() ? length : appended.back().end; }
};

// The most parts a value read may have.
inline constexpr std::size_t MostAppendedParts = 16;

// For each file, the values a check file accepts, oldest first: none for an unchecked file.
// generation: raised by every write of the vault's files, so that an older set put back is
// told from the newer; 0 in files of earlier builds, which kept none.
struct CheckValues {
    std::array<std::vector<CheckValue>, CheckedFileCount> accepted;
    std::uint64_t generation = 0;

    const std::vector<CheckValue>& of(CheckedFile file) const {
        return accepted[static_cast<std::size_t>(file)];
    }
    std::vector<CheckValue>& of(CheckedFile file) {
        return accepted[static_cast<std::size_t>(file)];
    }
};

inline constexpr std::size_t PieceSize = 64 * 1024;

// Whether bytes, whole, match value.
bool matches(const CheckKey& key, CheckedFile file, std::string_view bytes,
             const CheckValue& value);
// A fresh value for bytes, whole.
CheckValue freshValue(const CheckKey& key, CheckedFile file, std::string_view bytes);

// A value made as bytes go by: a fresh one (a file and what an append adds to it, in one
// value), or one under a stored value's nonce, to tell whether the bytes match it.
// A fresh one of the entries file has its pieces' values too.
class RunningValue {
public:
    RunningValue(const CheckKey& key, CheckedFile file);
    RunningValue(const CheckKey& key, CheckedFile file, const CheckValue& stored);
    void add(std::string_view bytes);
    CheckValue finish();
    // Once finished: whether the bytes match the stored value given, which has no parts.
    bool matched() const noexcept { return matched_; }

private:
    void addToPieces(std::string_view bytes);

    CheckKey key_;
    CheckValue value_;
    std::optional<crypto::Gmac> mac_;
    std::optional<CheckValue> stored_;
    bool matched_ = false;
    bool withPieces_ = false;
    std::optional<crypto::Gmac> piece_; // the piece under way
    std::size_t inPiece_ = 0;           // its bytes so far
};

// The pieces (numbered from 0) of bytes that do not match a stored value's pieces; a byte
// past the pieces the value has counts as a failing piece of its own.
std::vector<std::size_t> failingPieces(const CheckKey& key, std::string_view bytes,
                                       const CheckValue& stored);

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

// Check files are a few hundred bytes and the entries file's pieces, 32 bytes of text for
// every 64 KiB; a larger one is damaged, and is not read whole.
inline constexpr std::size_t CheckFileLimit = 8 * 1024 * 1024;

} // namespace tollivar
