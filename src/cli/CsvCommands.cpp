/*
 * Moves entries between the vault and CSV files in both directions. The import settles its format
 * before it asks for the master password, then leaves reading and storing to the vault and turns
 * the result it gets back into one report on standard output. The export asks the vault to write
 * the file and follows up with a warning on standard error. Both commands leave by throwing when
 * they are refused, so Success is returned only at their end.
 */
#include "cli/Commands.h"
#include "cli/SignIn.h"
#include "cli/Status.h"
#include "cli/Words.h"

#include "platform/Text.h"
#include "vault/Vault.h"

#include <cstdio>
#include <string>

namespace tollivar::cli {

namespace {

// "row 7" or "row 7 "Bank"".
std::string rowOf(const CsvRowNote& note) {
    std::string row = "row " + std::to_string(note.row);
    return note.title.empty() ? row : row + " " + inQuotes(note.title);
}

// Each section appears only when it has rows to list, so an import without renamed, respelled or
// skipped rows is reported in a single line. A dry run changes the opening sentence only; the
// sections read the same either way.
std::string summary(const CsvImportResult& result, bool dryRun) {
    std::string out = (dryRun ? "Would import " : "Imported ") + std::to_string(result.imported) +
                      " of " + entries(result.rows) + " from a " +
                      std::string(csvFormatTitle(result.format)) + " export" +
                      (dryRun ? "; this dry run changed nothing.\n" : ".\n");
    if (!result.renamed.empty()) {
        out += "Titles changed (" + std::to_string(result.renamed.size()) + "):\n";
        for (const CsvTitleChange& change : result.renamed) {
            out += "  row " + std::to_string(change.row) + ": " + inQuotes(change.from) +
                   " \u2192 " + inQuotes(change.to) + "\n";
        }
    }
    if (!result.ascii.empty()) {
        out += "Written with ASCII letters (" + std::to_string(result.ascii.size()) + "):\n";
        for (const CsvRowNote& note : result.ascii) {
            out += "  " + rowOf(note) + ": " + note.what + "\n";
        }
    }
    if (!result.skipped.empty()) {
        out += "Skipped (" + std::to_string(result.skipped.size()) + "):\n";
        for (const CsvRowNote& note : result.skipped) {
            out += "  " + rowOf(note) + ": " + note.what + "\n";
        }
    }
    return out;
}

} // namespace

int importCsvCommand(const Arguments& args, Input& input) {
    const std::string formatName = args.value("--format").value_or("auto");
    // Without --format the name is auto, which goes through the same lookup as a typed one.
    const std::optional<CsvFormat> format = csvFormatNamed(formatName);
    if (!format) {
        throw UsageError("There is no format \"" + formatName +
                         "\"; --format takes auto, keepassxc, bitwarden, chrome, firefox or "
                         "generic.");
    }
    const bool dryRun = args.flag("--dry-run");

    Session session = signIn(input);
    const CsvImportResult result = session.vault.importCsv(args.positional(0), *format, dryRun);
    // A refusal covers the file as a whole and ends the command without a report; rows turned down
    // one by one are listed in skipped instead.
    if (!result.refusal.empty()) {
        throw Refusal(result.refusal);
    }
    const std::string out = text::withControlsShown(summary(result, dryRun));
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Thrown after the report is written, so the reason for each skipped row is seen even though
    // the command fails. With 0 of 4 rows imported this is a refusal; a file with no rows at all,
    // 0 of 0, still succeeds.
    if (result.imported == 0 && result.rows > 0) {
        throw Refusal(dryRun ? "Every row would be skipped."
                             : "Every row was skipped, so nothing was imported.");
    }
    return Success;
}

int exportCsvCommand(const Arguments& args, Input& input) {
    const std::string& file = args.positional(0);
    const Session session = signIn(input);
    // Only a missing value is a refusal: a count of 0 is a value too, and is reported as written.
    const std::optional<std::size_t> written = session.vault.exportCsv(file, args.flag("--force"));
    if (!written) {
        throw Refusal(inQuotes(file) + " exists already; add --force to replace it.");
    }
    say("Wrote " + entries(*written) + " to " + inQuotes(file) + ".");
    std::fputs(("Warning: " + inQuotes(file) +
                " holds every password unencrypted. Delete it as soon as you are done with it.\n")
                   .c_str(),
               stderr);
    return Success;
}

} // namespace tollivar::cli
