#pragma once

#include "cipher/EnigmaSetting.h"
#include "formats/UserKeyList.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// One record line: the enciphered text, its setting enciphered under key number n, the key
// letter of n.
namespace tollivar {

// What a line holds besides its text: the setting and the key letter.
inline constexpr std::size_t RecordLineOverhead = SettingLength + 1;

// The line of one record text. Every call draws a fresh setting and key number.
std::string makeRecordLine(std::string_view text, KeyListCiphers& keys);

// Appends the record lines of texts to out, one a line, with a line break before each but
// the first, and before the first too when breakFirst. The setting of each record and then
// its key number are drawn in record order; the enciphering is shared among the cores.
void appendRecordLines(std::string& out, std::span<const std::string> texts, bool breakFirst,
                       KeyListCiphers& keys);

// The key setting a line's setting is enciphered under, named by its last symbol. Throws
// VaultError for a line too short to hold a setting, or a key letter the list lacks.
const EnigmaSetting& recordKeySetting(std::string_view line, KeyListCiphers& keys);

// How much of a record to open: all of it, or only its title.
enum class RecordPart { Whole, Title };

// The text of a line under the setting its key setting deciphers from it; throws VaultError
// when the line does not decipher.
std::string openRecordLine(std::string_view line, const EnigmaSetting& keySetting, RecordPart part);

// The same, the key setting looked up in keys.
std::string openRecordLine(std::string_view line, KeyListCiphers& keys);

// Whether every byte is a cipher symbol (0x1F to 0x7E) or a line break: all an opened
// record file may hold.
bool onlyRecordSymbols(std::string_view bytes) noexcept;

} // namespace tollivar
