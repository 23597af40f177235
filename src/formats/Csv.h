#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// CSV as RFC 4180 writes it, read and written through libcsv: fields between commas, quoted
// where they hold a comma, a quote (doubled) or a line break; records ended by LF or CRLF.
// Fields are taken exactly as they stand: no space around them is trimmed.
namespace tollivar::csv {

struct Row {
    // The header is row 1, as a spreadsheet numbers them; a record whose quoted fields hold
    // line breaks is still one row.
    std::size_t number = 0;
    std::vector<std::string> fields;
};

// The records of a CSV text, header first. Its fields hold passwords, so they are wiped when
// it is dropped.
struct Table {
    std::vector<Row> rows;

    Table() = default;
    Table(Table&&) = default;
    Table& operator=(Table&&) = default;
    ~Table();
};

// Reads a whole CSV text. A UTF-8 byte-order mark before it is dropped, blank lines are no
// records. Throws VaultError naming source when the text is not UTF-8 or not well-formed CSV
// (a quote inside an unquoted field, anything after a closing quote, a quote never closed).
Table read(std::string_view text, std::string_view source);

// Appends one record, every field quoted, ended by CRLF.
void appendRow(std::string& out, std::span<const std::string_view> fields);

} // namespace tollivar::csv
