// Moving in and moving out: CSV exports of other password managers, and the generic CSV.
#include "vault/Vault.h"

#include "formats/Csv.h"
#include "platform/Crypto.h"
#include "platform/FileIO.h"
#include "platform/Text.h"
#include "vault/Change.h"
#include "vault/VaultLock.h"

#include <unordered_set>

namespace tollivar {

// Brings the rows of a CSV file into the vault and writes the vault's entries out as CSV. An
// import is parsed and planned before a Change exists, so a refused file returns early with
// nothing appended. A dry run goes through the same titling, for its count and renamings, but
// skips the append.
CsvImportResult Vault::importCsv(const std::string& file, CsvFormat format, bool dryRun) {
    CsvImportPlan plan;
    {
        std::string bytes = readWholeFile(file);
        const crypto::WipeOnExit wipeBytes(bytes);
        plan = planCsvImport(csv::read(bytes, file), format);
    }
    CsvImportResult result;
    static_cast<CsvRowsRead&>(result) = plan;
    if (!plan.refusal.empty()) {
        return result;
    }

    // The vault's titles are read under the lock the write holds.
    std::optional<Change> change;
    if (!dryRun) {
        change.emplace(*this);
    }
    const std::vector<std::string> read = change ? std::vector<std::string>() : titles();
    std::unordered_set<std::string> taken;
    for (const std::string& title : change ? change->titles() : read) {
        // Compared in lower case: a held "Mail" goes in as "mail", so an imported "MAIL" meets it.
        taken.insert(text::lowerCase(title));
    }
    const crypto::WipedTexts records{freelyTitledRecords(plan, taken, result.renamed)};
    result.imported = records.texts.size();
    if (change) {
        change->append(records.texts);
    }
    return result;
}

// Returns 0 for a vault without entries, but nullopt when the file exists and replace is false,
// settled before any record is read.
std::optional<std::size_t> Vault::exportCsv(const std::string& file, bool replace) const {
    if (!replace && pathExists(file)) {
        return std::nullopt;
    }
    const crypto::WipedTexts all{records()};
    std::string text = csvExportText(all.texts);
    const crypto::WipeOnExit wipeText(text);
    AtomicFileWriter writer(file, AtomicFileWriter::Temporary::Unnamed);
    writer.write(text);
    if (replace) {
        writer.commit();
    } else {
        // The file may have appeared since the check at the start, so this case commits
        // separately.
        writer.commitNew();
    }
    return all.texts.size();
}

} // namespace tollivar
