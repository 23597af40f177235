#pragma once

#include "formats/CheckFile.h"
#include "formats/UserKeyList.h"
#include "platform/Crypto.h"
#include "vault/FileChecks.h"
#include "vault/Vault.h"
#include "vault/VaultLock.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tollivar {

// One change of the vault's entries, from the exclusive lock to the commit: the look for
// conflict copies, the check file, the credentials and the key list checked, and the entries
// file read and checked once. A file that fails its check refuses the change.
class Change {
public:
    explicit Change(Vault& vault);
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    KeyListCiphers& keys() noexcept { return keys_; }

    // The entries as stored, opened whole, in file order.
    std::vector<std::string>& records();
    // Only their titles: all an append reads. A file that would not open whole is refused.
    const std::vector<std::string>& titles();
    // Whole records are read for an append to follow.
    std::vector<std::string>& recordsToAppendTo();

    // Writes records as the whole entries file, each sealed afresh: the check file first,
    // accepting the old file and the new, so that a kill between the renames leaves a vault
    // that passes its check; then the new file's value alone.
    void commit(std::span<const std::string> records);
    // Adds records at the entries file's end in place (the stored bytes stay as they are):
    // the check file first, accepting the file as it was and as it is to be, then as it is.
    void append(std::span<const std::string> records);

private:
    std::optional<CheckValue> checkedCredentials();
    void read(RecordPart part, bool appending);
    // The check file for the entries file after the change; not alone, it accepts the file
    // before it too, until the change is on disk.
    void writeChecks(const CheckValue& after, bool alone);
    // The entries file replaced by one whose sealed bytes write() gives to its sink in order.
    using Sink = std::function<void(std::string_view sealed)>;
    void replaceEntries(const std::function<void(const Sink& sink)>& write);

    Vault& vault_;
    VaultLock lock_;
    SetChecks checks_;
    std::optional<CheckValue> credentialsValue_; // checked before the key list is opened
    std::optional<CheckValue> keyListValue_;
    KeyListCiphers keys_;
    bool read_ = false;
    Vault::StoredEntries stored_;
    crypto::WipedTexts opened_; // records or titles, as read
};

} // namespace tollivar
