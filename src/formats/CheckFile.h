#pragma once

#include "cipher/CheckKey.h"
#include "platform/Crypto.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The program's own check file, kept beside a vault's three files and beside a backup set's:
// for each file, a keyed check value (HMAC-SHA-256 under the CheckKey) over its sealed bytes,
// so that a change made outside the program, even one flipped bit, is told from a file the
// program wrote. The text, whose last line checks the lines before it:
//   Tollivar check file 1
//   key <the CheckKey's tag>
//   credentials <value>            one line per file checked; a file without one is unchecked
//   key-list <value>
//   entries <value> [<value>]      two while a change is under way: the old file and the new
//   check <value of the lines above>
namespace tollivar {

// The files a check file covers, in the order of the vault's files.
enum class CheckedFile { Credentials, KeyList, Entries };
inline constexpr std::size_t CheckedFileCount = 3;

// A check value begun with the file's part, so that a value never passes for another part's:
// the sealed bytes follow, as they are read or written.
crypto::HmacSha256 beginFileCheck(const CheckKey& key, CheckedFile file);

// For each file, the values a check file accepts: none for an unchecked file.
struct CheckValues {
    std::array<std::vector<crypto::Digest>, CheckedFileCount> accepted;

    const std::vector<crypto::Digest>& of(CheckedFile file) const {
        return accepted[static_cast<std::size_t>(file)];
    }
    std::vector<crypto::Digest>& of(CheckedFile file) {
        return accepted[static_cast<std::size_t>(file)];
    }
    // Whether value is one the file's values accept.
    bool accepts(CheckedFile file, const crypto::Digest& value) const;
};

std::string checkFileText(const CheckValues& values, const CheckKey& key);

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
