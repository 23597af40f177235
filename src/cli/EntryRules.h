#pragma once

#include "vault/Entry.h"

#include <string_view>

// The rules the main window applies to a new entry and its generator, with the words the
// command line refuses in.
namespace tollivar::cli {

// The size a generated password asks for; throws Refusal unless it is 8 to 50.
int generatorSize(std::string_view text);

// Throws Refusal unless the title is free and of the right length and the password is
// not empty, as the add button checks them.
void requireAddable(const FieldList& entry, const Key& key);

// Throws Refusal naming the field, and for a field that is not secret the character, that
// the cipher cannot store.
void requireStorableText(std::string_view what, std::string_view text, bool secret);
void requireStorableEntry(const FieldList& entry);

// The first four texts of an entry, as the entry dialogs show and edit them.
FieldList dialogFields(const FieldList& entry);

void wipeFields(FieldList& fields) noexcept;

} // namespace tollivar::cli
