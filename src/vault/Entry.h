#pragma once

#include "cipher/Key.h"

#include <string>
#include <string_view>
#include <vector>

namespace tollivar {

// An entry's texts: title, user name, password, notes. A record text cut at every field
// separator gives it back; a text that held the separator reads back as more pieces.
using FieldList = std::vector<std::string>;

FieldList splitFields(std::string_view record);
std::string joinFields(const FieldList& fields);

// A record's title: its text up to the first field separator, or all of it.
std::string_view titleOf(std::string_view record);

// Whether a record text, cut at every separator, equals the field list.
bool recordEquals(std::string_view record, const FieldList& fields);

} // namespace tollivar
