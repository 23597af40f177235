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

void Change::read(RecordPart part, bool appending) {
    if (read_) {
        throw Error("A change reads the entries once.");
    }
    stored_.appending = appending;
    opened_.texts = vault_.openEntries(checks_, keys_, part, Vault::Use::Changing, &stored_);
    read_ = true;
}

std::vector<std::string>& Change::records() {
    read(RecordPart::Whole, false);
    return opened_.texts;
}

std::vector<std::string>& Change::recordsToAppendTo() {
    read(RecordPart::Whole, true);
    return opened_.texts;
}

const std::vector<std::string>& Change::titles() {
    read(RecordPart::Title, true);
    return opened_.texts;
}

void Change::writeChecks(const CheckValue& after, bool alone) {
    if (checks_.checkFileMissing()) {
        return; // none is made without the user's word
    }
    CheckValues values;
    if (credentialsValue_) {
        values.of(CheckedFile::Credentials) = {*credentialsValue_};
    }
    if (keyListValue_) {
        values.of(CheckedFile::KeyList) = {*keyListValue_};
    }
    values.of(CheckedFile::Entries) = {after};
    if (!alone) {
        values.of(CheckedFile::Entries)
            .insert(values.of(CheckedFile::Entries).begin(), *stored_.value);
    }
    values.generation = checks_.nextGeneration();
    writeFileAtomically(vault_.paths().checkFile(), checks_.textFor(values));
    if (alone) {
        recordSeen(vault_.paths(), checks_.key(), values.generation, after);
    }
}

void Change::replaceEntries(const std::function<void(const Sink& sink)>& write) {
    AtomicFileWriter writer(vault_.paths().entries());
    RunningValue value(checks_.key(), CheckedFile::Entries);
    write([&](std::string_view sealed) {
        value.add(sealed);
        writer.write(sealed);
    });
    // Renamed before the new entries file is: a journaling file system keeps the order of
    // the two renames across a power cut, so no folder flush is needed between them.
    const CheckValue after = value.finish();
    writeChecks(after, false);
    writer.commit();
    // Then the new file's value alone, so that the old file put back does not pass.
    writeChecks(after, true);
}

void Change::commit(std::span<const std::string> records) {
    if (!read_) {
        throw Error("A change commits only once it has read the entries.");
    }
    replaceEntries(
        [&](const Sink& sink) { sealRecordsInBatches(records, vault_.key(), keys_, sink); });
}

void Change::append(std::span<const std::string> records) {
    if (!read_) {
        titles();
    }
    if (!stored_.continued) {
        throw Error("A change appends only to entries read for it.");
    }
    if (records.empty()) {
        return;
    }
    const std::string& path = vault_.paths().entries();
    const std::string added = sealRecords(records, vault_.key(), keys_, stored_.size);
    FileAppender file(path);
    if (!file.isOpen() || file.size() != stored_.size) {
        // A link at the entries file is replaced by a whole file, not written through.
        const std::string before = readWholeFile(path);
        replaceEntries([&](const Sink& sink) {
            sink(before);
            sink(added);
        });
        return;
    }
    // On disk, renamed, before the new bytes are written: a power cut then leaves a check file
    // that accepts the entries file whether they got there or not.
    stored_.continued->add(added);
    const CheckValue after = stored_.continued->finish();
    writeChecks(after, false);
    syncFolder(vault_.paths().dataFolder());
    file.write(added);
    file.flush();
    // Two values mark an append under way, the one a cut may be taken back from: once the
    // bytes are on disk, the new value alone, and a cut is damage.
    writeChecks(after, true);
}

} // namespace tollivar
