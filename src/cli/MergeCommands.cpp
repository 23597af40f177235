/*
 * Merges the entries of another copy of the vault's file into the signed-in vault, either from one
 * named file or from every conflict copy the vault finds. The merging itself is the vault's; the
 * code here reports what came in, decides whether the merged copy may be deleted, and words the
 * reasons when it stays. A copy is removed only after its merge has returned, never in a dry run,
 * and only if it lies in the data folder. With a single file a failure ends the command, while
 * with --conflicts it is noted and the next copy is tried.
 */
#include "cli/Commands.h"
#include "cli/SignIn.h"
#include "cli/Status.h"
#include "cli/Words.h"

#include "platform/Text.h"
#include "vault/Vault.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tollivar::cli {

namespace {

// The entries of a copy without its check file that were not taken.
std::string leftOutWords(const MergeResult& result) {
    if (result.leftOut.empty()) {
        return {};
    }
    return "Left out, as they do not open whole or break the storage rules: " +
           std::string(result.leftOut.size() == 1 ? "entry " : "entries ") +
           text::listOfNumbers(result.leftOut) + " of the copy.\n";
}

// What came in from one file: titles only, never a password. added holds every title that
// came in, a renamed one under its new title.
std::string summary(const std::string& file, const MergeResult& result, bool dryRun) {
    // added holds renamed entries under their new titles as well, so these are taken out to keep
    // them from being listed and counted twice. If added is Mail and Bank 2, and renamed says Bank
    // became Bank 2, plain is left with Mail and the count is 1 + 1 = 2.
    std::set<std::string, std::less<>> newTitles;
    for (const CsvTitleChange& change : result.renamed) {
        newTitles.insert(change.to);
    }
    std::vector<std::string_view> plain;
    for (const std::string& title : result.added) {
        if (!newTitles.contains(title)) {
            plain.push_back(title);
        }
    }
    const std::size_t added = plain.size() + result.renamed.size();
    // Entries left out are still named here, so a copy that brought nothing in does not hide them.
    if (added == 0) {
        return "Nothing to merge from " + inQuotes(file) + ": " +
               (result.skipped == 0 ? std::string("it holds no entry.\n")
                                    : entries(result.skipped) + " here already.\n") +
               leftOutWords(result);
    }
    std::string out = (dryRun ? "Would merge " : "Merged ") + entries(added) + " from " +
                      inQuotes(file) + "; " + entries(result.skipped) + " here already" +
                      (dryRun ? "; this dry run changed nothing.\n" : ".\n");
    if (!plain.empty()) {
        out += "Added (" + std::to_string(plain.size()) + "):\n";
        for (const std::string_view title : plain) {
            out += "  " + inQuotes(title) + "\n";
        }
    }
    if (!result.renamed.empty()) {
        out += "Added under a new title (" + std::to_string(result.renamed.size()) + "):\n";
        for (const CsvTitleChange& change : result.renamed) {
            out += "  " + inQuotes(change.from) + " \u2192 " + inQuotes(change.to) + "\n";
        }
    }
    return out + leftOutWords(result);
}

// Titles and file names of a copy from outside, shown so that none can steer the terminal.
void print(const std::string& text) {
    const std::string shown = text::withControlsShown(text);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
}

// Why a copy of the credentials or the key list is never merged.
std::string whyNotMerged(std::size_t of) {
    // Called only for copies whose number is not 2, the entries file: 0 is the credentials, and
    // anything else is taken as the key list.
    const std::string_view file = of == 0 ? files::Credentials : files::KeyList;
    return "a copy of " + std::string(file) +
           ": the two devices signed up, restored a backup or changed the master password "
           "apart, so their vaults do not share a key, and nothing was merged from it. Bring the "
           "other device's entries over with export-csv there and import-csv here, then delete "
           "this copy.";
}

// Its entries are all in the vault now, so the copy would only be merged again; the copy of
// its check file goes with it. Says why when it stays.
std::optional<std::string> removeMerged(const ConflictCopy& copy) {
    // The error code keeps remove from throwing, so a failure comes back as text and the caller
    // decides what it means for the exit status. An empty result means the copy is gone.
    std::error_code error;
    std::filesystem::remove(copy.path, error);
    if (error) {
        return "merged, but it could not be removed (" + error.message() + ").";
    }
    say("Removed " + inQuotes(copy.path) + ".");
    // remove gives true only if a file was there and went, so a check file that was already
    // missing is not announced.
    if (!copy.check.empty() && std::filesystem::remove(copy.check, error)) {
        say("Removed " + inQuotes(copy.check) + ".");
    }
    return std::nullopt;
}

// Compares the files themselves, not the spelling of their paths, so ./copy and copy match. When
// the comparison fails, as with a missing file, the answer is no, and so nothing is deleted on the
// strength of it.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

// Handles each copy on its own, so one that cannot be merged does not hold up the rest. Reasons
// are gathered in kept and told after all the reports; a single one makes the command return
// Failed, in a dry run too.
int mergeConflicts(Vault& vault, bool dryRun, std::optional<std::string_view> passwordOfFile,
                   bool unchecked) {
    const std::vector<ConflictCopy> copies = vault.conflictCopies();
    if (copies.empty()) {
        say("No conflict copies were found.");
        return Success;
    }
    std::vector<std::string> kept;
    for (const ConflictCopy& copy : copies) {
        // Only an entries file, number 2, can be merged; the others are kept with their reason.
        if (copy.of != 2) {
            kept.push_back("  " + inQuotes(copy.path) + ": " + whyNotMerged(copy.of));
            continue;
        }
        try {
            print(summary(copy.path,
                          vault.mergeEntriesFile(copy.path, dryRun, passwordOfFile, unchecked),
                          dryRun));
        } catch (const std::bad_alloc&) {
            // Running out of memory says nothing about this copy, so it leaves the loop instead of
            // being noted as a reason by the general handler below.
            throw;
        } catch (const UncheckedCopy& failure) {
            // Has its own handler because this is the one failure a flag can override, and the
            // line names that flag.
            kept.push_back("  " + inQuotes(copy.path) + ": " + failure.what() +
                           " To merge it anyway: tollivar-cli merge --conflicts --unchecked");
            continue;
        } catch (const std::exception& failure) {
            kept.push_back("  " + inQuotes(copy.path) + ": " + failure.what());
            continue;
        }
        // A copy outside the data folder is merged but left where it is, and that does not count
        // as kept.
        if (dryRun || !vault.paths().inDataFolder(copy.path)) {
            continue;
        }
        // The entries stay merged even if the copy cannot be deleted, yet it counts as kept, so
        // the command ends with Failed.
        if (const std::optional<std::string> why = removeMerged(copy)) {
            kept.push_back("  " + inQuotes(copy.path) + ": " + *why);
        }
    }
    if (kept.empty()) {
        return Success;
    }
    say(std::string(dryRun ? "Would keep" : "Kept") + " (" + std::to_string(kept.size()) + "):");
    for (const std::string& line : kept) {
        say(line);
    }
    return Failed;
}

} // namespace

int mergeCommand(const Arguments& args, Input& input) {
    const bool conflicts = args.flag("--conflicts");
    // Exactly one of the two must be given. With both, true == true is refused, and with neither,
    // false == false is; --conflicts alone compares true with false and passes.
    if (conflicts == (args.positionalCount() == 1)) {
        throw UsageError(conflicts ? "Give FILE or --conflicts, not both; see tollivar-cli merge "
                                     "--help."
                                   : "Name the file to merge, or give --conflicts; see "
                                     "tollivar-cli merge --help.");
    }
    const bool dryRun = args.flag("--dry-run");

    // merge --conflicts names every copy itself, so the sign-in's notice would say it twice.
    Session session =
        signIn(input, "master password", conflicts ? ConflictNotice::Quiet : ConflictNotice::Tell);
    // Read after the sign-in, so a script feeding standard input gives the vault's own master
    // password first and the file's second.
    std::optional<Secret> passwordOfFile;
    if (args.flag("--password-of-file")) {
        passwordOfFile.emplace(input.secret("master password the file was sealed under"));
    }
    // Only a view into passwordOfFile, which therefore has to stay alive until the merge is done.
    const std::optional<std::string_view> oldPassword =
        passwordOfFile ? std::optional<std::string_view>(passwordOfFile->view()) : std::nullopt;

    if (conflicts) {
        return mergeConflicts(session.vault, dryRun, oldPassword, args.flag("--unchecked"));
    }
    const std::string& file = args.positional(0);
    // Looked for before the merge, which may change what the folder holds.
    std::optional<ConflictCopy> conflictCopy;
    for (const ConflictCopy& copy : session.vault.conflictCopies()) {
        // A conflict copy named by its path is removed after merging just as with --conflicts,
        // under the same two conditions: it is an entries file and lies in the data folder. Any
        // other file is left alone.
        if (copy.of == 2 && sameFile(copy.path, file) &&
            session.vault.paths().inDataFolder(copy.path)) {
            conflictCopy = copy;
        }
    }
    MergeResult merged;
    try {
        merged =
            session.vault.mergeEntriesFile(file, dryRun, oldPassword, args.flag("--unchecked"));
    } catch (const UncheckedCopy& failure) {
        throw Refusal(std::string(failure.what()) +
                      " To merge it anyway: tollivar-cli merge FILE --unchecked");
    }
    print(summary(file, merged, dryRun));
    if (conflictCopy && !dryRun) {
        // The merge has been done and reported by now, so this is thrown as an error and not as a
        // Refusal. The reason starts with "merged, but", which completes the sentence begun with
        // the file's name.
        if (const std::optional<std::string> why = removeMerged(*conflictCopy)) {
            throw std::runtime_error(inQuotes(file) + " was " + *why);
        }
    }
    return Success;
}

} // namespace tollivar::cli
