/*
 * Exports vault records into a share file sealed under a common password, and imports such a file
 * into the vault. Both exports read the records with the vault key, then hand them to
 * writeShareFile(), which derives a second key from the common password. Import goes the other
 * way: unseal, check the recipient, then append under the vault key the entries whose titles are
 * new. Before returning, each of the three wipes the record texts it holds.
 */
#include "sharing/Sharing.h"

#include "cipher/Crypto.h"
#include "cipher/Errors.h"
#include "cipher/Sealing.h"
#include "sharing/ShareFile.h"
#include "vault/Entry.h"
#include "vault/EntryOperations.h"
#include "vault/FileHandling.h"
#include "vault/FileIO.h"
#include "vault/RecordFile.h"

#include <QFileInfo>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Password_Read_Write {

namespace {

void wipeAll(std::vector<std::string>& texts) {
    for (std::string& text : texts) {
        tollivar::crypto::wipe(text);
    }
}

void writeShareFile(const std::vector<std::string>& entries,
                    const std::vector<std::string>& recipients, std::string_view commonPassword) {
    const std::string path = FileHandling::TollivarFiles_Dir("Export/ShareFile.dat");
    const QString folder = QFileInfo(QString::fromStdString(path)).path();
    if (!QFileInfo(folder).isDir()) {
        throw tollivar::VaultError("The Export folder \"" + folder.toStdString() +
                                   "\" is missing. No share file was written.");
    }
    const tollivar::Key shareKey = tollivar::DeriveKey(commonPassword);
    // Sealed and written piece by piece into a temporary file that replaces the old share
    // file only once all of it is there.
    tollivar::AtomicFileWriter writer(path, tollivar::FileAccess::Default);
    // One stream and one writer take the pieces in the same order. apply() gets the piece's own
    // buffer, so the write has to come after it.
    tollivar::SealStream stream(shareKey);
    tollivar::share::emitShareText(entries, recipients, 256 * 1024, [&](std::string& piece) {
        stream.apply(piece.data(), piece.size());
        writer.write(piece);
    });
    writer.commit();
}

} // namespace

void ShareSelected(const std::vector<std::string>& UsernameList, std::string_view CommonPassword,
                   const std::vector<std::string>& EntryList, const tollivar::Key& AESkey) {
    std::vector<std::string> records = ReadDecrypt(FileHandling::HomeDir("Data3.dat"), AESkey);
    // Records by title, in file order: one pass over the vault, whatever the requests.
    std::unordered_map<std::string_view, std::vector<std::size_t>> byTitle;
    // The map's keys are views and its values are indexes into records, so records must stay
    // unchanged while the map is in use.
    for (std::size_t i = 0; i < records.size(); ++i) {
        byTitle[tollivar::titleOf(records[i])].push_back(i);
    }
    std::vector<std::string> selection;
    // The requests set the order, and every record with a requested title is taken: with titles A,
    // B, A in the vault and the request B, A, the selection is records 1, 0, 2. An unknown title
    // adds nothing, and a title asked for twice is copied twice.
    for (const std::string& title : EntryList) {
        if (const auto found = byTitle.find(title); found != byTitle.end()) {
            for (std::size_t i : found->second) {
                selection.push_back(records[i]);
            }
        }
    }
    writeShareFile(selection, UsernameList, CommonPassword);
    wipeAll(selection);
    wipeAll(records);
}

void ShareAll(const std::vector<std::string>& UsernameList, std::string_view CommonPassword,
              const tollivar::Key& AESkey) {
    std::vector<std::string> records = ReadDecrypt(FileHandling::HomeDir("Data3.dat"), AESkey);
    writeShareFile(records, UsernameList, CommonPassword);
    wipeAll(records);
}

bool Import(std::string_view CommonPassword, std::string_view Username,
            const tollivar::Key& AESkey) {
    std::string bytes =
        tollivar::readWholeFile(FileHandling::TollivarFiles_Dir("Import/ShareFile.dat"));
    std::string text = tollivar::UnsealText(tollivar::DeriveKey(CommonPassword), std::move(bytes));
    const tollivar::share::ShareText share(text);
    const std::vector<std::string> recipients = share.recipients();
    // The name must match a recipient exactly; otherwise the vault is left untouched and the
    // answer is false.
    if (std::find(recipients.begin(), recipients.end(), Username) == recipients.end()) {
        tollivar::crypto::wipe(text);
        return false;
    }
    std::vector<std::string> entries = share.entries();
    tollivar::crypto::wipe(text);

    // The titles present are taken once: entries repeating a title within the file are
    // all added.
    const std::vector<std::string> titles = GetAllPasswordTitles(AESkey);
    const std::unordered_set<std::string_view> present(titles.begin(), titles.end());
    std::vector<std::string> added;
    // With B in the vault, a file holding A, A, B adds both A entries and drops B. The title is
    // looked up before the entry is moved away.
    for (std::string& entry : entries) {
        if (!present.contains(tollivar::titleOf(entry))) {
            added.push_back(std::move(entry));
        }
    }
    if (!added.empty()) {
        tollivar::appendRecords(FileHandling::HomeDir("Data3.dat"), added, AESkey);
    }
    wipeAll(added);
    wipeAll(entries);
    return true;
}

} // namespace Password_Read_Write
