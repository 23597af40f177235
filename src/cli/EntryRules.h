#pragma once

#include "entries/Entry.h"
#include "entries/Rules.h"

#include <string_view>

// The rules of the command line's input, refused in the words of the rules' catalogue.
namespace tollivar::cli {

// Throws Refusal with the catalogue's sentence unless the rule was kept.
void require(const rules::Verdict& verdict);

// The size a generated password asks for; throws Refusal unless it is 8 to 50.
int generatorSize(std::string_view text);

// The first four texts of an entry, padded to four: title, user name, password, notes.
FieldList fourFields(const FieldList& entry);

} // namespace tollivar::cli
