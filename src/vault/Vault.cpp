#include "vault/Vault.h"

#include "cipher/Alphabet.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Parallel.h"
#include "platform/Text.h"
#include "vault/FileSet.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

#include <algorithm>

namespace tollivar {

namespace {

bool containsIgnoringCase(std::string_view field, const std::string& lowerTerm) {
    std::string lower = text::lowerCase(field);
    const bool found = lower.find(lowerTerm) != std::string::npos;
    crypto::wipe(lower);
    return found;
}

auto equalTo(const FieldList& entry) {
    return [&entry](const std::string& record) { return recordEquals(record, entry); };
}

auto titledIgnoringCase(std::string_view title) {
    return [wanted = text::lowerCase(title)](const std::string& record) {
        return text::lowerCase(titleOf(record)) == wanted;
    };
}

} // namespace

bool VerifyReport::damaged() const {
    for (const auto* set : {&vault, &backup}) {
        for (const FileReport& file : *set) {
            if (file.state == FileState::Damaged || file.state == FileState::Missing) {
                return true;
            }
        }
    }
    return false;
}

struct Vault::SignInChecks {
    SetChecks& checks;
    FileState keyList = FileState::Unchecked;
    FileState credentials = FileState::Unchecked;
};

Vault::Vault(VaultPaths paths, std::string user, const Key& key, bool verified)
    : paths_(std::move(paths)), user_(std::move(user)), masterKey_(key), verified_(verified) {}

SignInAttempt Vault::signIn(std::string_view user, std::string_view password, CheckNotice notice) {
    VaultPaths paths = VaultPaths::current();
    const Key key = DeriveKey(password);
    const VaultLock lock(paths, LockMode::Shared);
    if (!pathExists(paths.credentials())) {
        return {SignInResult::NoAccount, std::nullopt};
    }
    Vault vault(std::move(paths), std::string(user), key, true);
    vault.notice_ = std::move(notice);
    SetChecks checks(vault.paths(), CheckedSet::Vault, key);
    checks.takeBackCutShortAppend(key);
    SignInChecks seen{checks};
    if (!vault.credentialsMatch(user, password, &seen)) {
        // A check file of this key means that the password is right: a file is at fault.
        if (checks.own() == SetChecks::Own::Whole) {
            for (const CheckedFile file : {CheckedFile::KeyList, CheckedFile::Credentials}) {
                if (const Judged judged = checks.judge(file); judged.fails()) {
                    throw VaultError(checks.sentence(file, judged.state));
                }
            }
        }
        explainRefusedSignIn(vault.paths(), key);
        return {SignInResult::Refused, std::nullopt};
    }
    if (checks.checkFileFails()) {
        vault.tell(checks.checkFileSentence());
    }
    vault.settle(checks, CheckedFile::Credentials, seen.credentials, Use::Reading);
    vault.settle(checks, CheckedFile::KeyList, seen.keyList, Use::Reading);
    const std::string_view userWords[] = {user};
    vault.masterScore_ = strength::estimate(password, userWords).score;
    return {SignInResult::SignedIn, std::move(vault)};
}

Vault Vault::forKey(const Key& key) {
    return Vault(VaultPaths::current(), std::string(), key, false);
}

SetChecks Vault::currentChecks() const {
    SetChecks checks(paths_, CheckedSet::Vault, key());
    checks.takeBackCutShortAppend(key());
    return checks;
}

SetChecks Vault::vaultChecks(Use use) const {
    SetChecks checks = currentChecks();
    if (checks.own() == SetChecks::Own::OtherKey && !verified_) {
        throwUnsealFailure(); // a key nobody signed in with: the password is wrong
    }
    if (checks.checkFileFails()) {
        if (use == Use::Changing) {
            throw VaultError(checks.checkFileSentence() + " Nothing was changed.");
        }
        tell(checks.checkFileSentence());
    }
    return checks;
}

void Vault::tell(const std::string& sentence) const {
    if (notice_ && told_->insert(sentence).second) {
        notice_(sentence);
    }
}

void Vault::settle(const SetChecks& checks, CheckedFile file, FileState state, Use use) const {
    if (state != FileState::Damaged && state != FileState::Missing) {
        return;
    }
    if (use == Use::Changing) {
        throw VaultError(checks.sentence(file, state) + " Nothing was changed.");
    }
    tell(checks.sentence(file, state));
}

KeyListCiphers Vault::keyList(SetChecks& checks, Use use, std::optional<CheckValue>* value) const {
    std::optional<std::string> sealed = readWholeFile(paths_.keyList()); // or says what is wrong
    Judged judged = checks.judge(CheckedFile::KeyList, sealed);
    settle(checks, CheckedFile::KeyList, judged.state, use);
    if (value != nullptr) {
        *value = judged.value;
    }
    return opening(checks, CheckedFile::KeyList,
                   [&] { return KeyListCiphers(openUserKeyList(std::move(*sealed), key())); });
}

void Vault::blameFailure(SetChecks& checks, CheckedFile file) const {
    // What the read found. Under a key that opened the credentials, a file that does not open
    // is damaged, not opened with a wrong password.
    std::string found;
    try {
        throw;
    } catch (const CipherError&) {
        if (!verified_) {
            throw;
        }
        found = "The file " + checks.path(file) +
                " is damaged: it does not open under the master password that opens your "
                "account.";
    } catch (const Error& e) {
        found = e.what();
    }
    for (const CheckedFile suspect : {CheckedFile::KeyList, file}) {
        Judged judged;
        try {
            judged = checks.judge(suspect);
        } catch (const Error&) {
            continue; // what the read found is said below
        }
        if (judged.fails()) {
            const std::string told = checks.sentence(suspect, judged.state);
            throw VaultError(suspect == file ? found + " " + told : told);
        }
    }
    try {
        throw;
    } catch (const CipherError&) {
        throw VaultError(found + " Restore the vault from a backup.");
    }
}

template <class Read>
auto Vault::readingEntries(Read read) const {
    const VaultLock lock(paths_, LockMode::Shared);
    SetChecks checks = vaultChecks(Use::Reading);
    KeyListCiphers keys = keyList(checks, Use::Reading);
    FileTally tally(checks.key(), CheckedFile::Entries, checks.newest(CheckedFile::Entries), false);
    RecordFileChecks entries;
    entries.stored = [&tally](std::string_view bytes) { tally.update(bytes); };
    auto result = opening(checks, CheckedFile::Entries, [&] { return read(keys, &entries); });
    settle(checks, CheckedFile::Entries, checks.judge(CheckedFile::Entries, tally).state,
           Use::Reading);
    return result;
}

void Vault::changingEntries(const std::function<void(KeyListCiphers&, RecordFileChecks*)>& change) {
    const VaultLock lock = lockForChange();
    SetChecks checks = vaultChecks(Use::Changing);
    const Judged credentials = checks.judge(CheckedFile::Credentials);
    settle(checks, CheckedFile::Credentials, credentials.state, Use::Changing);
    std::optional<CheckValue> keyListValue;
    KeyListCiphers keys = keyList(checks, Use::Changing, &keyListValue);
    // The old file is checked against the newest value as it is read (and given a fresh one
    // where it has none); the new file gets a fresh value as it is written.
    FileTally before(checks.key(), CheckedFile::Entries, checks.newest(CheckedFile::Entries),
                     !checks.checks(CheckedFile::Entries));
    FileTally after(checks.key(), CheckedFile::Entries, std::nullopt, true);
    RecordFileChecks entries;
    entries.stored = [&before](std::string_view bytes) { before.update(bytes); };
    entries.written = [&after](std::string_view bytes) { after.update(bytes); };
    entries.beforeReplacing = [&] {
        const Judged old = checks.judge(CheckedFile::Entries, before);
        settle(checks, CheckedFile::Entries, old.state, Use::Changing);
        after.finish();
        CheckValues values = valuesBeside(credentials.value, keyListValue);
        // Until the new file is in place, the old one is the vault's: both pass, so that a
        // kill between the two renames leaves a vault that passes its check.
        values.of(CheckedFile::Entries) = {*old.value, *after.fresh()};
        // Renamed before the new entries file is: a journaling file system keeps the order of
        // the two renames across a power cut, so no folder flush is needed between them.
        writeFileAtomically(paths_.checkFile(), checks.textFor(values));
    };
    opening(checks, CheckedFile::Entries, [&] { change(keys, &entries); });
}

CheckValues Vault::valuesBeside(const std::optional<CheckValue>& credentials,
                                const std::optional<CheckValue>& keyList) {
    CheckValues values;
    for (const auto& [file, value] : {std::pair{CheckedFile::Credentials, credentials},
                                      std::pair{CheckedFile::KeyList, keyList}}) {
        if (value) {
            values.of(file) = {*value};
        }
    }
    return values;
}

bool Vault::credentialsMatch(std::string_view user, std::string_view password) const {
    return credentialsMatch(user, password, nullptr);
}

bool Vault::credentialsMatch(std::string_view user, std::string_view password,
                             SignInChecks* seen) const {
    crypto::WipedTexts records;
    try {
        const VaultLock lock(paths_, LockMode::Shared);
        std::string keyList = readWholeFile(paths_.keyList());
        std::optional<FileTally> tally;
        RecordFileChecks credentials;
        if (seen != nullptr) {
            SetChecks& checks = seen->checks;
            seen->keyList = checks.judge(CheckedFile::KeyList, keyList).state;
            tally.emplace(checks.key(), CheckedFile::Credentials,
                          checks.newest(CheckedFile::Credentials), false);
            credentials.stored = [&tally](std::string_view bytes) { tally->update(bytes); };
        }
        KeyListCiphers keys(openUserKeyList(std::move(keyList), key()));
        records.texts = readRecordTexts(paths_.credentials(), key(), keys, &credentials);
        if (seen != nullptr) {
            seen->credentials = seen->checks.judge(CheckedFile::Credentials, *tally).state;
        }
    } catch (const VaultBusy&) {
        throw;
    } catch (const std::exception&) {
        // Above all a wrong key, under which the files do not open.
        return false;
    }
    if (records.texts.empty()) {
        return false;
    }
    const std::vector<std::string_view> pieces = text::split(records.texts.front(), FieldSeparator);
    return pieces.size() >= 2 && pieces[0] == user && pieces[1] == password;
}

void Vault::checkEntriesFile() const {
    const VaultLock lock(paths_, LockMode::Shared);
    SetChecks checks = vaultChecks(Use::Reading);
    if (!checks.checks(CheckedFile::Entries) || !isRegularFile(paths_.entries())) {
        return;
    }
    FileTally tally(checks.key(), CheckedFile::Entries, checks.newest(CheckedFile::Entries), false);
    FileReader reader(paths_.entries());
    tallyFile(reader, tally);
    settle(checks, CheckedFile::Entries, checks.judge(CheckedFile::Entries, tally).state,
           Use::Reading);
}

std::vector<std::string> Vault::records() const {
    return readingEntries([&](KeyListCiphers& keys, RecordFileChecks* checks) {
        return readRecordTexts(paths_.entries(), key(), keys, checks);
    });
}

std::vector<std::string> Vault::titles() const {
    return readingEntries([&](KeyListCiphers& keys, RecordFileChecks* checks) {
        return readRecordTitles(paths_.entries(), key(), keys, checks);
    });
}

bool Vault::hasEntriesFile() const {
    return isRegularFile(paths_.entries());
}

bool Vault::holdsNoEntries() const {
    return holdsNoRecords(paths_.entries());
}

FieldList Vault::find(std::string_view title) const {
    crypto::WipedTexts all{records()};
    const auto found = std::find_if(all.texts.begin(), all.texts.end(), titledIgnoringCase(title));
    return found == all.texts.end() ? FieldList() : splitFields(*found);
}

std::vector<std::string> Vault::search(std::string_view term) const {
    const std::string lowerTerm = text::lowerCase(term);
    crypto::WipedTexts all{records()};
    std::vector<std::string> found;
    for (const std::string& record : all.texts) {
        crypto::WipedTexts fields{splitFields(record)};
        const std::vector<std::string>& f = fields.texts;
        // The password (the third field) is never searched.
        if (containsIgnoringCase(f[0], lowerTerm) ||
            (f.size() > 1 && containsIgnoringCase(f[1], lowerTerm)) ||
            (f.size() > 3 && containsIgnoringCase(f[3], lowerTerm))) {
            found.push_back(f[0]);
        }
    }
    return found;
}

rules::Verdict Vault::titleRule(std::string_view title) const {
    if (!isRegularFile(paths_.entries())) {
        throw VaultError("The file \"" + paths_.entries() + "\" is missing.");
    }
    if (rules::Verdict length = rules::titleLengthRule(title); !length.ok()) {
        return length;
    }
    const std::string wanted = text::lowerCase(title);
    for (const std::string& stored : titles()) {
        if (text::lowerCase(stored) == wanted) {
            return {rules::Reason::TitleTaken, std::string(title), {}};
        }
    }
    return {};
}

AddResult Vault::add(const FieldList& entry, std::size_t programBreaks) {
    if (entry.size() != 4) {
        throw Error("An entry has four fields.");
    }
    const crypto::WipedTexts allowed{
        {std::string(), std::string(), std::string(), std::string(programBreaks, StoredLineBreak)}};
    for (const rules::Verdict& verdict :
         {rules::titleLengthRule(entry[0]), rules::passwordPresentRule(entry[2]),
          rules::storableEntryRule(entry, programBreaks > 0 ? &allowed.texts : nullptr)}) {
        if (!verdict.ok()) {
            return {verdict, false};
        }
    }
    AddResult result;
    result.first = true; // until a stored title says otherwise
    const std::string wanted = text::lowerCase(entry[0]);
    bool taken = false;
    std::string record = joinFields(entry);
    const crypto::WipeOnExit wipeRecord(record);
    appendEntries(
        [&](std::string_view title) {
            taken = taken || text::lowerCase(title) == wanted;
            result.first = false;
        },
        [&] { return taken ? std::vector<std::string>() : std::vector<std::string>{record}; });
    if (taken) {
        result.verdict = {rules::Reason::TitleTaken, entry[0], {}};
    }
    return result;
}

void Vault::changeEntries(const RecordChange& change, const std::function<bool()>& keep) {
    changingEntries([&](KeyListCiphers& keys, RecordFileChecks* checks) {
        changeRecords(paths_.entries(), key(), keys, change, keep, checks);
    });
}

// Adds bytes at the entries file's end rather than writing it whole (RecordFile.h). Where the
// vault keeps check values, an append of one batch writes the check file first, accepting the
// file as it was and as it is to be, each a value that the next append goes on from;
// otherwise the append journal keeps its length before (FileSet.h), and a larger append's
// check file comes after its bytes. A kill at any moment leaves it as it was or whole.
void Vault::appendEntries(const TitleVisitor& onTitle, const TailMaker& tail,
                          const RecordsTaker& onRecords, const std::function<void()>& meanwhile) {
    const VaultLock lock = lockForChange();
    SetChecks checks = vaultChecks(Use::Changing);
    const Judged credentials = checks.judge(CheckedFile::Credentials);
    settle(checks, CheckedFile::Credentials, credentials.state, Use::Changing);
    std::optional<CheckValue> keyListValue;
    KeyListCiphers keys = keyList(checks, Use::Changing, &keyListValue);
    Background alongside;
    if (meanwhile) {
        alongside = Background(meanwhile);
    }
    const std::optional<CheckValue> before =
        onTitle || onRecords ? titlesBeforeAppend(checks, keys, onTitle, onRecords)
                             : entriesValueAsItStands(checks);
    alongside.wait();
    const crypto::WipedTexts made{tail()};
    if (made.texts.empty()) {
        return;
    }
    // One batch: the check file goes first, with the new bytes' value. More: the journal keeps
    // the old length while they are written, the check file comes after them.
    std::optional<AppendedPart> part;
    InPlaceAppend told;
    told.before = [&](std::uint64_t at, std::string_view sealed) {
        if (sealed.empty()) { // more than one batch: the journal comes
            if (before) {
                part.emplace(checks.key(), CheckedFile::Entries, *before);
            }
            return;
        }
        if (!before) {
            beginAppend(paths_, paths_.entries(), at);
            return;
        }
        writeAppendedChecks(checks, credentials.value, keyListValue, *before,
                            withAppended(checks.key(), CheckedFile::Entries, *before, sealed));
    };
    told.journal = [&](std::uint64_t at) { beginAppend(paths_, paths_.entries(), at); };
    told.written = [&](std::string_view sealed) {
        if (part) {
            part->update(sealed);
        }
    };
    told.after = [&] {
        if (part) {
            writeAppendedChecks(checks, credentials.value, keyListValue, *before, part->finish());
        }
        if (!before || part) {
            endAppend(paths_);
        }
    };
    const bool inPlace = opening(checks, CheckedFile::Entries, [&] {
        return appendRecordsInPlace(paths_.entries(), made.texts, key(), keys, told);
    });
    if (!inPlace) {
        // A link at the entries file is replaced by a whole file, not written through; where
        // nothing is there, that says so.
        changingEntries([&](KeyListCiphers& again, RecordFileChecks* checking) {
            appendRecords(paths_.entries(), made.texts, key(), again, checking);
        });
    }
}

void Vault::writeAppendedChecks(const SetChecks& checks,
                                const std::optional<CheckValue>& credentials,
                                const std::optional<CheckValue>& keyList, const CheckValue& before,
                                const CheckValue& after) const {
    CheckValues values = valuesBeside(credentials, keyList);
    values.of(CheckedFile::Entries) = {before, after};
    // On disk, renamed, before the entries file's bytes are taken for whole: a power cut then
    // leaves a check file that accepts the entries file whether they got there or not.
    writeFileAtomically(paths_.checkFile(), checks.textFor(values));
    syncFolder(paths_.dataFolder());
}

std::optional<CheckValue> Vault::titlesBeforeAppend(SetChecks& checks, KeyListCiphers& keys,
                                                    const TitleVisitor& onTitle,
                                                    const RecordsTaker& onRecords) {
    const std::optional<CheckValue> newest = checks.newest(CheckedFile::Entries);
    // A file without a value gets one from this reading, and so does one whose value takes no
    // more parts.
    FileTally tally(checks.key(), CheckedFile::Entries, newest, !takesAnotherPart(newest));
    RecordFileChecks seen;
    seen.stored = [&tally](std::string_view bytes) { tally.update(bytes); };
    crypto::WipedTexts read{opening(checks, CheckedFile::Entries, [&] {
        return onRecords ? readRecordTexts(paths_.entries(), key(), keys, &seen)
                         : readTitlesToAppendTo(paths_.entries(), key(), keys, &seen);
    })};
    if (onRecords) {
        onRecords(read.texts);
    } else {
        for (const std::string& title : read.texts) {
            onTitle(title);
        }
    }
    const Judged judged = checks.judge(CheckedFile::Entries, tally);
    settle(checks, CheckedFile::Entries, judged.state, Use::Changing);
    if (takesAnotherPart(judged.value)) {
        return judged.value;
    }
    return tally.fresh() ? tally.fresh() : freshEntriesValue(checks);
}

std::optional<CheckValue> Vault::entriesValueAsItStands(SetChecks& checks) {
    if (!checks.checks(CheckedFile::Entries)) {
        return std::nullopt; // the append journal keeps it
    }
    // The file's size tells which value is its own, when only one is of that size; its bytes
    // are not read, so a change made outside stays told by the parts they are in.
    const std::optional<std::uint64_t> size = fileSize(paths_.entries());
    std::vector<CheckValue> sized;
    for (const CheckValue& value : checks.values(CheckedFile::Entries)) {
        if (value.end() == size) {
            sized.push_back(value);
        }
    }
    if (sized.size() == 1 && takesAnotherPart(sized.front())) {
        return sized.front();
    }
    return freshEntriesValue(checks);
}

std::optional<CheckValue> Vault::freshEntriesValue(SetChecks& checks) const {
    FileTally tally(checks.key(), CheckedFile::Entries, checks.newest(CheckedFile::Entries), true);
    opening(checks, CheckedFile::Entries, [&] {
        FileReader reader(paths_.entries());
        return tallyFile(reader, tally);
    });
    const Judged judged = checks.judge(CheckedFile::Entries, tally);
    settle(checks, CheckedFile::Entries, judged.state, Use::Changing);
    return tally.fresh();
}

bool Vault::takesAnotherPart(const std::optional<CheckValue>& value) {
    return value && value->end() && value->appended.size() < MostAppendedParts;
}

void Vault::appendRecordsAsTheyAre(const std::vector<std::string>& records) {
    // No title is asked for, so no stored record is opened but the last: the append only
    // refuses a file that no longer reads.
    appendEntries({}, [&] { return records; });
}

template <class Match, class Edited>
EditOutcome Vault::editFound(Match match, Edited edited, std::size_t programBreaks) {
    bool found = false;
    bool clash = false;
    rules::Verdict refusal;
    std::string newTitle;
    const crypto::WipeOnExit wipeTitle(newTitle);
    crypto::WipedTexts titlesBefore; // of the entries before the found one
    changeEntries(
        [&](std::string& record) {
            if (found) {
                clash = clash || titleOf(record) == newTitle;
                return true;
            }
            if (!match(record)) {
                titlesBefore.texts.emplace_back(titleOf(record));
                return true;
            }
            found = true;
            const crypto::WipedTexts storedTexts{splitFields(record)};
            const FieldList& stored = storedTexts.texts;
            const crypto::WipedTexts after{edited(stored)};
            newTitle = after.texts.empty() ? std::string() : after.texts.front();
            const std::vector<std::string>& titles = titlesBefore.texts;
            clash = std::find(titles.begin(), titles.end(), newTitle) != titles.end();
            titlesBefore.clear(); // the entries after it are checked as they come
            // What the program stored itself may stay as it is, and what it adds now.
            crypto::WipedTexts allowed{stored};
            if (allowed.texts.size() > 3) {
                allowed.texts[3].append(programBreaks, StoredLineBreak);
            }
            refusal = rules::storableEntryRule(after.texts, &allowed.texts);
            if (!clash && refusal.ok()) {
                crypto::wipe(record);
                record = joinFields(after.texts);
            }
            return true;
        },
        [&] { return found && !clash && refusal.ok(); });
    if (!found) {
        return EditOutcome::NotFound;
    }
    if (clash) {
        return EditOutcome::Clash;
    }
    if (!refusal.ok()) {
        throw VaultError(rules::message(refusal) + " Nothing was changed.");
    }
    return EditOutcome::Edited;
}

EditOutcome Vault::edit(const FieldList& before, const FieldList& after,
                        std::size_t programBreaks) {
    return editFound(
        equalTo(before), [&](const FieldList&) { return after; }, programBreaks);
}

EditOutcome Vault::editTitled(std::string_view title, const Editor& edited, FieldList& before,
                              std::size_t programBreaks) {
    return editFound(
        titledIgnoringCase(title),
        [&](const FieldList& stored) {
            before = stored;
            return edited(stored);
        },
        programBreaks);
}

template <class Match>
FieldList Vault::removeFound(Match match) {
    FieldList removed;
    bool found = false;
    changeEntries(
        [&](std::string& record) {
            if (found || !match(record)) {
                return true;
            }
            found = true;
            removed = splitFields(record);
            return false;
        },
        [&] { return found; });
    return removed;
}

bool Vault::remove(const FieldList& entry) {
    const crypto::WipedTexts removed{removeFound(equalTo(entry))};
    return !removed.texts.empty();
}

FieldList Vault::removeTitled(std::string_view title) {
    return removeFound(titledIgnoringCase(title));
}

} // namespace tollivar
