#pragma once

#include "entries/Entry.h"
#include "formats/Csv.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Entries to and from the CSV exports of password managers: which export a header is, how
// its rows become entries the vault can store, and the generic CSV Tollivar writes.
namespace tollivar {

enum class CsvFormat { Auto, KeePassXC, Bitwarden, Chrome, Firefox, Generic };

// As the command line takes it: auto, keepassxc, bitwarden, chrome, firefox, generic.
std::optional<CsvFormat> csvFormatNamed(std::string_view name);
// As a sentence names it: "KeePassXC", "generic".
std::string_view csvFormatTitle(CsvFormat format);

// The header of the generic format, which the export writes.
inline constexpr std::string_view GenericCsvHeader = "title,username,password,notes";

struct CsvTitleChange {
    std::size_t row = 0;
    std::string from; // as the file has it, empty too
    std::string to;
};

// What happened to one row: its number, its title as the file has it, and a sentence.
struct CsvRowNote {
    std::size_t row = 0;
    std::string title;
    std::string what;
};

// A row made into an entry the vault can store; its title is not yet checked against the
// vault's or the other rows'.
struct CsvEntry {
    std::size_t row = 0;
    std::string sourceTitle;
    FieldList fields;
};

// What reading a file's rows tells, before and after the vault is looked at.
struct CsvRowsRead {
    // Set when the header is not that of the format asked for (or of any, for Auto): the
    // sentence saying so. Nothing else is then set.
    std::string refusal;
    CsvFormat format = CsvFormat::Auto;
    // The records after the header.
    std::size_t rows = 0;
    // Rows whose title, user name or notes were written with ASCII letters.
    std::vector<CsvRowNote> ascii;
    std::vector<CsvRowNote> skipped;
};

// What the rows of a file make before the vault is looked at. Wipes its entries when dropped.
struct CsvImportPlan : CsvRowsRead {
    std::vector<CsvEntry> entries;

    CsvImportPlan() = default;
    CsvImportPlan(CsvImportPlan&&) = default;
    CsvImportPlan& operator=(CsvImportPlan&&) = default;
    ~CsvImportPlan();
};

// Maps every row: the four fields, with a URL, a group or folder, a TOTP secret and custom
// fields kept in the notes; line breaks in notes as stored; other characters the cipher lacks
// in a title, user name or notes written with ASCII letters; a title made from the URL's
// host, or "Entry <row>", where the file has none or one too short, and cut to the longest a
// new title may be. A password is never changed: a row whose password the cipher cannot
// store is skipped, as is one holding the field separator or the unit separator anywhere.
CsvImportPlan planCsvImport(const csv::Table& table, CsvFormat format);

// Gives each planned entry a title that no other has, ignoring case, by adding " (2)",
// " (3)"... to one taken. taken holds the vault's titles, lower-cased; each title given is
// added. Returns the records to add, in the file's order; each title that differs from the
// file's goes to renamed.
std::vector<std::string> freelyTitledRecords(const CsvImportPlan& plan,
                                             std::unordered_set<std::string>& taken,
                                             std::vector<CsvTitleChange>& renamed);

// Every record in the generic format: the header, then one row per entry, notes with their
// line breaks. A record of more than four fields (one held the field separator) has the rest
// as its notes, separators included.
std::string csvExportText(const std::vector<std::string>& records);

} // namespace tollivar
