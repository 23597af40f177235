#pragma once

#include "cipher/CheckKey.h"
#include "platform/Crypto.h"

#include <array>
#include <cstddef>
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
//   entries <nonce>:<tag> [...]     two while a change is under way: the old file and the new
//   check <nonce>:<tag of the lines above>
namespace tollivar {

// The files a check file covers, in the order of the vault's files.
enum class CheckedFile { Credentials, KeyList, Entries };
inline constexpr std::size_t CheckedFileCount = 3;

struct CheckValue {
    crypto::GmacNonce nonce{};
    crypto::GmacTag tag{};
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
    std::optional<CheckValue> expected_;
    std::optional<crypto::Gmac> expecting_;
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
