// The bytes of a CSV file, as import-csv takes them: read as CSV, its rows made into entries
// in the format its header names, their titles settled. What comes out must be storable as it
// is, keep every password as the file had it, and come back the same through an export.
#include "FuzzSupport.h"

#include "entries/Rules.h"
#include "formats/Csv.h"
#include "formats/CsvEntries.h"
#include "platform/Errors.h"
#include "platform/Text.h"

#include <algorithm>
#include <unordered_set>

using namespace tollivar;

namespace {

std::vector<std::string> settled(const CsvImportPlan& plan, std::vector<CsvTitleChange>& renamed) {
    std::unordered_set<std::string> taken;
    return freelyTitledRecords(plan, taken, renamed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    csv::Table table;
    try {
        table = csv::read(fuzz::asText(data, size), "fuzz.csv");
    } catch (const Error&) {
        return 0;
    }
    for (const CsvFormat format : {CsvFormat::KeePassXC, CsvFormat::Bitwarden, CsvFormat::Chrome,
                                   CsvFormat::Firefox, CsvFormat::Generic}) {
        const CsvImportPlan plan = planCsvImport(table, format);
        fuzz::require(!plan.refusal.empty() ||
                          plan.entries.size() + plan.skipped.size() == plan.rows,
                      "every row of a format named is imported or skipped");
    }
    const CsvImportPlan plan = planCsvImport(table, CsvFormat::Auto);
    if (!plan.refusal.empty()) {
        return 0;
    }
    fuzz::require(plan.rows + 1 == table.rows.size(), "every row after the header is counted");
    fuzz::require(plan.entries.size() + plan.skipped.size() == plan.rows,
                  "every row is imported or skipped");

    std::vector<CsvTitleChange> renamed;
    const std::vector<std::string> records = settled(plan, renamed);
    fuzz::require(records.size() == plan.entries.size(), "every entry planned is added");
    std::unordered_set<std::string> titles;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FieldList fields = splitFields(records[i]);
        fuzz::require(fields.size() == 4, "a record reads back as four fields");
        fuzz::require(rules::titleLengthRule(fields[0]).ok(), "a title has 3 to 30 characters");
        fuzz::require(titles.insert(text::lowerCase(fields[0])).second,
                      "no two titles are alike, ignoring case");
        fuzz::require(rules::storableEntryRule({fields[0], fields[1], fields[2], ""}).ok(),
                      "title, user name and password are storable as typed text is");
        fuzz::require(rules::storableEntryRule(fields, &fields).ok(), "the notes are storable");
        const std::vector<std::string>& source = table.rows[plan.entries[i].row - 1].fields;
        fuzz::require(std::find(source.begin(), source.end(), fields[2]) != source.end(),
                      "a password is the file's own");
    }

    // What came in goes out and back the same, titles and all.
    const csv::Table exported = csv::read(csvExportText(records), "export.csv");
    const CsvImportPlan back = planCsvImport(exported, CsvFormat::Auto);
    fuzz::require(back.refusal.empty() && back.format == CsvFormat::Generic,
                  "an export reads as the generic format");
    fuzz::require(back.skipped.empty() && back.ascii.empty(), "an export reads back whole");
    std::vector<CsvTitleChange> renamedBack;
    fuzz::require(settled(back, renamedBack) == records, "an export reads back byte for byte");
    fuzz::require(renamedBack.empty(), "no title of an export is changed on the way back");
    return 0;
}
