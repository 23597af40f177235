#pragma once

#include "cli/SecretInput.h"
#include "entries/Entry.h"
#include "vault/Vault.h"

#include <optional>
#include <string>
#include <string_view>

// The TOTP secrets that add and edit put into notes, and how show hides them.
namespace tollivar::cli {

// The line "TOTP: …" for a secret given to --totp, or read as one more input line when
// given as "-"; checked first. Throws Refusal for a secret that cannot be read or stored.
std::string givenSecretLine(std::string_view given, Input& input);

// Notes as stored without their first line that holds a secret, and the line break before it
// (or after it, for the first line).
std::string withoutSecretLine(std::string_view notes);

// The notes with the secret line at their end: alone when the notes are empty, otherwise
// after one more stored line break.
std::string withSecretLine(std::string_view notes, std::string_view line);

// Notes as shown with their secret line replaced by a pointer to the totp command.
std::string notesHidingSecret(std::string_view shownNotes, std::string_view title);

} // namespace tollivar::cli
