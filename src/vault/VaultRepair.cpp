// A damaged vault mended from what reads, its damaged files set aside first.
#include "vault/Vault.h"

#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Text.h"
#include "vault/FileChecks.h"
#include "vault/VaultLock.h"

#include <ctime>

namespace tollivar {

namespace {

// Damaged/<UTC time>/ in the data folder, made new: "-2", "-3" added within one second.
std::string freshDamagedFolder(const VaultPaths& paths) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    // Gives a name such as 2025-03-09T14-05-07Z, 20 characters, which fits the buffer with its
    // terminator.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%SZ", &utc);
    const std::string parent = paths.dataFile(files::Damaged);
    if (!isFolder(parent)) {
        createFolder(parent);
    }
    std::string folder = parent + "/" + stamp;
    // Stops at the first name not yet taken, so the copies of an earlier repair are not written
    // over.
    for (int n = 2; pathExists(folder); ++n) {
        folder = parent + "/" + stamp + "-" + std::to_string(n);
    }
    createFolder(folder);
    return folder;
}

// Copies of the vault's files and check file as they are, those that are there; nothing of
// them is deleted.
std::string setAside(const VaultPaths& paths) {
    const std::string folder = freshDamagedFolder(paths);
    const auto vaultFiles = paths.vaultFiles();
    std::vector<std::string> files(vaultFiles.begin(), vaultFiles.end());
    files.push_back(paths.checkFile());
    for (const std::string& file : files) {
        // A missing file is skipped rather than stopping the repair, since a missing check file is
        // itself among the things reported as damage.
        if (isRegularFile(file)) {
            writeFileAtomically(folder + "/" + nameOf(file), readWholeFile(file));
        }
    }
    // Done before the folder is returned, because the caller overwrites the originals next.
    syncFolder(folder);
    return folder;
}

} // namespace

std::string repairPlanText(const RepairReport& plan, std::string_view user) {
    std::string text = "The repair copies the vault's files as they are into a folder of their "
                       "own, then writes the vault anew from what reads, under a fresh key list.";
    if (!plan.damaged.empty()) {
        std::string names;
        for (const std::string& name : plan.damaged) {
            names += (names.empty() ? "" : ", ") + name;
        }
        text += " Failing their check: " + names + ".";
    }
    const std::string kept =
        plan.kept == 1 ? std::string("1 entry") : std::to_string(plan.kept) + " entries";
    // With nothing left out and one entry kept, this ends "is kept: 1 entry."; with two left out
    // and 7 kept, it says "entries", their numbers, and "kept: 7 entries."
    text += plan.leftOut.empty() ? " Every entry opens, and is kept: " + kept + "."
                                 : std::string(" Left out, as they do not open: ") +
                                       (plan.leftOut.size() == 1 ? "entry " : "entries ") +
                                       text::listOfNumbers(plan.leftOut) + " of " +
                                       std::string(files::Entries) + "; kept: " + kept + ".";
    return text + " The credentials are written for the user name \"" + std::string(user) +
           "\" as you typed it, with your master password.";
}

RepairReport Vault::repairPlan() {
    // The null password makes repairing stop once the report is filled, before anything is set
    // aside or written.
    return repairing(nullptr);
}

bool Vault::isMasterPassword(std::string_view password) const {
    // An unverified vault answers false without deriving a key.
    return verified_ && DeriveKey(password) == key();
}

RepairReport Vault::repair(std::string_view password) {
    // The password has to derive the present key, because writeAnew is given both the password and
    // key() for the new files.
    if (!isMasterPassword(password)) {
        throw Error("A repair takes the master password the vault was signed in with.");
    }
    return repairing(&password);
}

// The plan, and with a password, the repair, under one lock.
RepairReport Vault::repairing(const std::string_view* password) {
    // Held to the end, so the files that are checked and read are the ones set aside and replaced.
    // A repair works out its own report under this lock instead of relying on an earlier plan.
    const VaultLock lock = lockForChange();
    RepairReport report;
    SetChecks checks = currentChecks();
    if (checks.checkFileFails() || checks.checkFileMissing()) {
        report.damaged.push_back(nameOf(checks.checkPath()));
    }
    // The entries file read once, for its check and its records.
    const std::string entries = readWholeFile(paths_.entries());
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        const auto file = static_cast<CheckedFile>(i);
        // The entries are checked on the bytes already read, the same ones the records are opened
        // from below.
        const FileCheck checked =
            file == CheckedFile::Entries ? checks.check(file, entries) : checks.check(file);
        if (checked.fails()) {
            report.damaged.push_back(nameOf(checks.path(file)));
        }
    }
    KeyListCiphers keys = keyList(checks, Use::Reading);
    const crypto::WipedTexts records{
        openRecords(entries, key(), keys, RecordPart::Whole, files::Entries, &report.leftOut)};
    report.kept = records.texts.size();
    // A repair that finds nothing needed also returns here, leaving the files alone and setAside
    // unfilled.
    if (password == nullptr || !report.needed()) {
        return report;
    }
    // The copies come first: if making them throws, writeAnew is not reached and the vault's files
    // stay as they were. The records to write are already in memory by now.
    report.setAside = setAside(paths_);
    writeAnew(*password, key(), records.texts);
    return report;
}

} // namespace tollivar
