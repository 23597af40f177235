#include "vault/Change.h"

#include "formats/RecordFile.h"
#include "platform/FileIO.h"

namespace tollivar {

Change::Change(Vault& vault)
    : vault_(vault), lock_(vault.lockForChange()), checks_(vault.vaultChecks(Vault::Use::Changing)),
      credentialsValue_(checkedCredentials()),
      keys_(vault.keyList(checks_, Vault::Use::Changing, &keyListValue_)) {}

std::optional<CheckValue> Change::checkedCredentials() {
    const FileCheck credentials = checks_.check(CheckedFile::Credentials);
    vault_.refuseOrNotify(checks_, CheckedFile::Credentials, credentials.state,
                          Vault::Use::Changing);
    return credentials.value;
}

std::vector<std::string>& Change::records() {
    if (!whole_) {
        opened_.clear();
        opened_.texts = vault_.openEntries(checks_, keys_, RecordPart::Whole, Vault::Use::Changing,
                                           &storedValue_, &stored_);
        whole_ = true;
    }
    return opened_.texts;
}

const std::vector<std::string>& Change::titles() {
    if (whole_) {
        throw Error("A change reads its entries once: whole, or their titles.");
    }
    if (!storedValue_) {
        opened_.texts = vault_.openEntries(checks_, keys_, RecordPart::Title, Vault::Use::Changing,
                                           &storedValue_, &stored_);
    }
    return opened_.texts;
}

void Change::writeChecks(const CheckValue& before, const CheckValue& after) const {
    CheckValues values;
    if (credentialsValue_) {
        values.of(CheckedFile::Credentials) = {*credentialsValue_};
    }
    if (keyListValue_) {
        values.of(CheckedFile::KeyList) = {*keyListValue_};
    }
    values.of(CheckedFile::Entries) = {before, after};
    writeFileAtomically(vault_.paths().checkFile(), checks_.textFor(values));
}

void Change::replaceEntries(const std::string& sealed) {
    AtomicFileWriter writer(vault_.paths().entries());
    writer.write(sealed);
    // Renamed before the new entries file is: a journaling file system keeps the order of
    // the two renames across a power cut, so no folder flush is needed between them.
    writeChecks(*storedValue_, freshValue(checks_.key(), CheckedFile::Entries, sealed));
    writer.commit();
}

void Change::commit(std::span<const std::string> records) {
    if (!storedValue_) {
        throw Error("A change commits only once it has read the entries.");
    }
    replaceEntries(sealRecords(records, vault_.key(), keys_));
}

void Change::append(std::span<const std::string> records) {
    if (!storedValue_) {
        titles();
    }
    const std::string& before = stored_;
    if (records.empty()) {
        return;
    }
    const std::string& path = vault_.paths().entries();
    FileAppender file(path);
    const std::string added = sealRecords(records, vault_.key(), keys_, before.size());
    if (!file.isOpen() || file.size() != before.size()) {
        // A link at the entries file is replaced by a whole file, not written through.
        replaceEntries(before + added);
        return;
    }
    // On disk, renamed, before the new bytes are written: a power cut then leaves a check file
    // that accepts the entries file whether they got there or not.
    writeChecks(*storedValue_, freshValue(checks_.key(), CheckedFile::Entries, before, added));
    syncFolder(vault_.paths().dataFolder());
    file.write(added);
    file.flush();
}

} // namespace tollivar
