#pragma once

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

// Whether a record's title is the one given, letter case aside: how a title typed names an
// entry. The given title is lowered once, not for every record it is held against.
class TitledIgnoringCase {
public:
    explicit TitledIgnoringCase(std::string_view title);
    bool operator()(std::string_view record) const;

private:
    std::string lowered_;
};

// Whether a record text, cut at every separator, equals the field list.
bool recordEquals(std::string_view record, const FieldList& fields);

// The cipher has no line break, so a line break in notes is stored as the unit separator
// (U+001F), which nothing typed may hold. Every place that shows notes or writes them out
// turns it back, and an edit turns the line breaks back again.
inline constexpr char StoredLineBreak = '\x1F';

// Stored notes with their line breaks ("\n").
std::string notesShown(std::string_view stored);

// Notes as shown or read, with every line break (CRLF, LF or a lone CR) as stored.
std::string notesStored(std::string_view shown);

} // namespace tollivar
