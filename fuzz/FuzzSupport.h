#pragma once

#include "cipher/Key.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the fuzz targets and their seed corpus share. A seed gets a target past the sealing
// and the key list only when the target opens it with the keys it was made with, so
// everything here is fixed.
namespace tollivar::fuzz {

inline constexpr const char* User = "fuzzing user";
inline constexpr const char* MasterPassword = "fuzzing master password";
inline constexpr const char* CommonPassword = "fuzzing common password";

const Key& masterKey();
const Key& shareKey();

// The 50-setting key list every seed was made under, drawn from a fixed seed.
const std::string& keyListText();

// A record line of text under key number keyNumber of that key list.
std::string recordLine(std::string_view text, int keyNumber);

// Points the home folder at a temporary folder, in memory where the system has one, that
// holds a vault under the fixed keys with an empty entries file. Made once per process.
void useFuzzHome();

// Empties the entries file again after an input added to it.
void resetEntries();

// Ends the run with the property's name when it does not hold; libFuzzer keeps the input.
void require(bool holds, const char* property);

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

} // namespace tollivar::fuzz
