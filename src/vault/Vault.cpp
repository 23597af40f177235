/*
 * Signs a user in to the vault and reads its entries, judging the files against the set's check
 * file on the way. A read takes the shared lock, passes the checks of the set, opens the key list
 * and with it the entries, since each step needs the one before. The same findings have two
 * outcomes: a caller about to change the vault gets an exception, one that only reads gets a
 * notice. A Vault from a sign-in is verified and reads on past damaged records; one made from a
 * bare key is not, and its reads fail whole.
 */
#include "vault/Vault.h"

#include "cipher/Alphabet.h"
#include "cipher/Sealing.h"
#include "formats/RecordFile.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Text.h"
#include "vault/RecordFiles.h"
#include "vault/SeenState.h"
#include "vault/VaultCheck.h"
#include "vault/VaultLock.h"

#include <algorithm>

namespace tollivar {

namespace {

// lowerTerm must be in lower case already, so that a search lowers its term once and not for each
// field. The lowered copy of the field is decrypted text too, so it is wiped before returning.
bool containsIgnoringCase(std::string_view field, const std::string& lowerTerm) {
    std::string lower = text::lowerCase(field);
    const bool found = lower.find(lowerTerm) != std::string::npos;
    crypto::wipe(lower);
    return found;
}

} // namespace

// One failing file in either set, vault or backup, is enough.
bool VerifyReport::damaged() const {
    for (const auto* set : {&vault, &backup}) {
        for (const FileReport& file : *set) {
            if (failing(file.state)) {
                return true;
            }
        }
    }
    return false;
}

namespace {

// How many settings the key list holds, read as far as it reads.
std::size_t keyListLength(const VaultPaths& paths, const Key& key) {
    // An Error counts as length 0, which never equals UserKeyCount, so signIn treats a list that
    // cannot be read like one of the wrong length.
    try {
        crypto::WipedTexts settings{openUserKeyListAsItReads(readWholeFile(paths.keyList()), key)};
        return settings.texts.size();
    } catch (const Error&) {
        return 0;
    }
}

} // namespace

// Carries what credentialsMatch saw of the two files back to signIn, so that the states reported
// belong to the very bytes that were tried. A state stays Unchecked when reading fails before its
// file is checked.
struct Vault::SignInChecks {
    SetChecks& checks;
    FileState keyList = FileState::Unchecked;
    FileState credentials = FileState::Unchecked;
};

// verified tells whether the key comes from a sign-in. It decides whether reads go on past damage,
// whether an older or missing check file matters, and whether what was read is recorded as seen.
Vault::Vault(VaultPaths paths, std::string user, const Key& key, bool verified)
    : paths_(std::move(paths)), user_(std::move(user)), masterKey_(key), verified_(verified) {}

SignInAttempt Vault::signIn(std::string_view user, std::string_view password, CheckNotice notice) {
    VaultPaths paths = VaultPaths::current();
    // The key is derived before the lock is taken, so that nobody waits for the lock during the
    // derivation.
    const Key key = DeriveKey(password);
    const VaultLock lock(paths, LockMode::Shared);
    if (!pathExists(paths.credentials())) {
        return {SignInResult::NoAccount, std::nullopt};
    }
    // Marked verified before the credentials are proven, because they are tested through this
    // object. It leaves this function only on the SignedIn path; the other ways out discard it.
    Vault vault(std::move(paths), std::string(user), key, true);
    vault.notice_ = std::move(notice);
    SetChecks checks(vault.paths(), CheckedSet::Vault, key);
    checks.takeBackCutShortAppend(key);
    SignInChecks seen{checks};
    if (!vault.credentialsMatch(user, password, &seen)) {
        // A check file of this key proves the master password: a file is at fault. One that
        // is missing is named; one that is damaged is said, and the vault opens all the same,
        // to read what still reads.
        bool damaged = false;
        // This tells damage from a wrong entry. The right password with a wrong user name and
        // files in order leaves damaged false and is refused below. A key list damaged at one
        // setting still reads as UserKeyCount settings, so damaged becomes true and the sign-in
        // goes on.
        if (checks.own() == SetChecks::Own::Whole) {
            for (const CheckedFile file : {CheckedFile::KeyList, CheckedFile::Credentials}) {
                const FileCheck checked = checks.check(file);
                // A key list of another length than fifty settings is not one a flip made.
                const bool whole = checked.state != FileState::Missing &&
                                   (file != CheckedFile::KeyList ||
                                    keyListLength(vault.paths(), key) == UserKeyCount);
                if (!whole) {
                    throw VaultError(checks.sentence(file, checked.state));
                }
                damaged = damaged || checked.state == FileState::Damaged;
                (file == CheckedFile::KeyList ? seen.keyList : seen.credentials) = checked.state;
            }
        }
        if (!damaged) {
            explainRefusedSignIn(vault.paths(), key);
            return {SignInResult::Refused, std::nullopt};
        }
    }
    // From here on the sign-in succeeds: what the checks found is passed on as notices, with
    // Use::Reading, and refuses nothing.
    if (checks.checkFileFails() || checks.checkFileMissing()) {
        vault.notify(checks.checkFileSentence());
    }
    if (const std::string older = vault.olderSetSentence(checks); !older.empty()) {
        vault.notify(older);
    }
    vault.refuseOrNotify(checks, CheckedFile::Credentials, seen.credentials, Use::Reading);
    vault.refuseOrNotify(checks, CheckedFile::KeyList, seen.keyList, Use::Reading);
    // Only the score of the master password is stored here, not the password itself. The user name
    // goes into the estimate with it.
    const std::string_view userWords[] = {user};
    vault.masterScore_ = strength::estimate(password, userWords).score;
    return {SignInResult::SignedIn, std::move(vault)};
}

// The user name stays empty and the vault unverified: a record that does not open then fails the
// whole read, and nothing is recorded as seen.
Vault Vault::forKey(const Key& key) {
    return Vault(VaultPaths::current(), std::string(), key, false);
}

// Built anew for each operation, so that it judges the files as they are now and not as they were
// at sign-in. The cut-short append is dealt with before a caller checks any file.
SetChecks Vault::currentChecks() const {
    SetChecks checks(paths_, CheckedSet::Vault, key());
    checks.takeBackCutShortAppend(key());
    return checks;
}

// The gate before the files are opened; the callers here hold the lock already. Questions about
// the key come first, since under another key the later findings would blame the check file for
// what is a changed or wrong password.
SetChecks Vault::vaultChecks(Use use) const {
    SetChecks checks = currentChecks();
    if (checks.own() == SetChecks::Own::OtherKey && !verified_) {
        throwUnsealFailure(); // a key nobody signed in with: the password is wrong
    }
    if (checks.own() == SetChecks::Own::OtherKey &&
        sealedUnderAnotherKey(paths_.vaultFiles(), key())) {
        // The files too: a change of master password finished while this waited for the lock.
        throw VaultError("The master password of this vault was changed a moment ago, in "
                         "another window or command. Sign in again with the new master "
                         "password; nothing was read or changed.");
    }
    // A missing check file concerns only a signed-in user; one that fails concerns every key. With
    // Use::Changing either ends the operation before anything is written.
    if (checks.checkFileFails() || (verified_ && checks.checkFileMissing())) {
        if (use == Use::Changing) {
            throw VaultError(checks.checkFileSentence() + " Nothing was changed.");
        }
        notify(checks.checkFileSentence());
    }
    if (const std::string older = olderSetSentence(checks); verified_ && !older.empty()) {
        if (use == Use::Changing) {
            throw VaultError(older + " Nothing was changed.");
        }
        notify(older);
    }
    return checks;
}

// records holds line numbers counted from 1 and must not be empty. For {3} the text speaks of one
// entry and "it", for {3, 7} of entries and "them". keyListAtFault only chooses which file is
// blamed.
std::string Vault::unreadableSentence(const std::vector<std::size_t>& records,
                                      bool keyListAtFault) const {
    const bool one = records.size() == 1;
    const std::string entries = (one ? "entry " : "entries ") + text::listOfNumbers(records);
    const std::string it = one ? "it" : "them";
    const std::string what =
        keyListAtFault ? "The key list " + paths_.keyList() + " is damaged at a setting that " +
                             entries + " of " + std::string(files::Entries) +
                             (one ? " is" : " are") + " sealed with, so " + it + " cannot be read."
                       : "The entries file " + paths_.entries() + " is damaged at " + entries +
                             ", which cannot be read.";
    return what + " Every other entry is read. To get " + it +
           " back, restore the vault from a backup or merge a backup that holds " + it +
           "; to go on without, repair the vault (tollivar-cli verify --repair), which sets the "
           "damaged files aside and writes the vault anew from what reads.";
}

// Turns the pieces of the file that fail their check into the entries lying in them. numbers gets
// line numbers counted from 1, for the sentence; places gets indexes into opened, for the caller.
// Empty when no opened entry lies in a failing piece.
std::string Vault::unverifiedSentence(const SetChecks& checks, const CheckValue& stored,
                                      std::string_view bytes,
                                      const std::vector<std::string>& opened,
                                      const std::vector<std::size_t>& unreadable,
                                      const std::vector<std::uint64_t>& lineStarts, RecordPart part,
                                      std::vector<std::size_t>& places) const {
    const std::vector<std::size_t> failing = failingPieces(checks.key(), bytes, stored);
    std::vector<std::size_t> numbers;
    std::string titles;
    constexpr std::size_t Named = 5; // titles; a dialog shows the sentence whole
    for (std::size_t line = 0, record = 0, u = 0; line < lineStarts.size(); ++line) {
        if (u < unreadable.size() && unreadable[u] == line + 1) {
            ++u; // named already, as one that does not open
            continue;
        }
        const std::uint64_t from = lineStarts[line];
        // A line reaches to the start of the next one, the last line to the end of the file.
        const std::uint64_t to = line + 1 < lineStarts.size() ? lineStarts[line + 1] : bytes.size();
        // Both ranges leave out their end. Were PieceSize 100, piece 1 would cover bytes 100 to
        // 199: a line from 40 to 100 is not touched, one from 100 to 130 is, and one from 90 to
        // 110 is touched by piece 0 as well as piece 1.
        const bool touched = std::any_of(failing.begin(), failing.end(), [&](std::size_t piece) {
            return piece * PieceSize < to && from < (piece + 1) * PieceSize;
        });
        if (touched && record < opened.size()) {
            numbers.push_back(line + 1);
            places.push_back(record);
            // Every number is listed but only the first five titles: seven touched entries give
            // seven numbers, five titles and an ellipsis.
            if (numbers.size() <= Named) {
                const std::string_view title = part == RecordPart::Title
                                                   ? std::string_view(opened[record])
                                                   : titleOf(opened[record]);
                titles += std::string(titles.empty() ? "" : ", ") + "\"" +
                          text::withControlsShown(title) + "\"";
            }
        }
        ++record;
    }
    if (numbers.empty()) {
        return {};
    }
    const bool one = numbers.size() == 1;
    return std::string(one ? "Entry " : "Entries ") + text::listOfNumbers(numbers) + " (" + titles +
           (numbers.size() > Named ? ", …" : "") + ") of the entries file " + paths_.entries() +
           (one ? " was" : " were") +
           " changed outside Tollivar or damaged: the file fails its check where " +
           (one ? "it is" : "they are") + ", and what " + (one ? "it holds" : "they hold") +
           " may be wrong. Every other entry is as Tollivar wrote it.";
}

// Compares the generation of the check file with the one this computer recorded. With 12 recorded,
// a set at 11 gives the sentence; 12 or 13 gives nothing, as does a computer with no record of the
// vault or a check file that is not whole under this key.
std::string Vault::olderSetSentence(SetChecks& checks) const {
    if (checks.own() != SetChecks::Own::Whole || !checks.seen() ||
        checks.generation() >= checks.seen()->generation) {
        return {};
    }
    return "The vault's files in " + paths_.dataFolder() +
           " are an earlier copy than one this computer saw: their check file is older. Entries "
           "changed since may be missing: merge a backup that holds them, or, to go on with "
           "this copy, accept the files as they are.";
}

// insert reports true only for a sentence not yet in the set, so repeated reads do not repeat a
// notice. Without a notice function nothing is marked as said.
void Vault::notify(const std::string& sentence) const {
    if (notice_ && notified_->insert(sentence).second) {
        notice_(sentence);
    }
}

// The one place where a file's state becomes either an exception or a notice. With Use::Changing
// it must be called before the first write, as its sentence promises that nothing was changed.
void Vault::refuseOrNotify(const SetChecks& checks, CheckedFile file, FileState state,
                           Use use) const {
    if (!failing(state)) {
        return;
    }
    if (use == Use::Changing) {
        throw VaultError(checks.sentence(file, state) + " Nothing was changed.");
    }
    notify(checks.sentence(file, state));
}

// The bytes are checked before they are opened, since opening moves them away and a change has to
// be refused first. value, if given, receives what the check found even when the opening then
// fails.
KeyListCiphers Vault::keyList(SetChecks& checks, Use use, std::optional<CheckValue>* value) const {
    std::string sealed = readWholeFile(paths_.keyList()); // or says what is wrong
    const FileCheck checked = checks.check(CheckedFile::KeyList, sealed);
    refuseOrNotify(checks, CheckedFile::KeyList, checked.state, use);
    if (value != nullptr) {
        *value = checked.value;
    }
    // A signed-in user's reads go on past a damaged setting, as past a damaged record.
    const bool goOn = use == Use::Reading && verified_;
    return opening(checks, CheckedFile::KeyList, [&] {
        return KeyListCiphers(goOn ? openUserKeyListAsItReads(std::move(sealed), key())
                                   : openUserKeyList(std::move(sealed), key()));
    });
}

// Must be called while an exception is being handled: the bare throw rethrows that exception to
// learn its kind. It does not return normally, but ends in a VaultError or in the original
// exception.
void Vault::blameFailure(SetChecks& checks, CheckedFile file) const {
    // What the read found. Under a key that opened the credentials, a file that does not open
    // is damaged, not opened with a wrong password.
    std::string found;
    try {
        throw;
    } catch (const CipherError&) {
        // Under an unverified key a wrong password is the likely reason, so the cipher's own error
        // goes out unchanged.
        if (!verified_) {
            throw;
        }
        found = "The file " + checks.path(file) +
                " is damaged: it does not open under the master password that opens your "
                "account.";
    } catch (const Error& e) {
        found = e.what();
    }
    // The key list is asked first: the other file is opened with its settings, so a damaged list
    // makes a sound file look bad. In that case only the list is named; if the file itself fails,
    // what the read found is said along with it.
    for (const CheckedFile suspect : {CheckedFile::KeyList, file}) {
        FileCheck checked;
        try {
            checked = checks.check(suspect);
        } catch (const Error&) {
            continue; // what the read found is said below
        }
        if (checked.fails()) {
            const std::string told = checks.sentence(suspect, checked.state);
            throw VaultError(suspect == file ? found + " " + told : told);
        }
    }
    // Neither file failed its check, so the first exception is thrown once more. A cipher error
    // gets advice added; others leave as they came.
    try {
        throw;
    } catch (const CipherError&) {
        throw VaultError(found + " Restore the vault from a backup.");
    }
}

// Opens the entries and checks the file in a single reading, going back for a second only when the
// value does not match. stored is given by a change and receives size and value of the file;
// unverified receives the indexes, in the returned records, of entries where the file changed.
std::vector<std::string> Vault::openEntries(SetChecks& checks, KeyListCiphers& keys,
                                            RecordPart part, Use use, StoredEntries* stored,
                                            std::vector<std::size_t>* unverified) const {
    // The file is checked against its newest value as it is read; only one that does not
    // match it (or one of an earlier build's values with parts) is read again, for the others.
    // One without a value gets a fresh one from the same reading, where a change keeps it.
    const std::optional<CheckValue> newest = checks.newest(CheckedFile::Entries);
    // Stays empty when there is neither a value to compare with nor a change to keep one; the file
    // then counts as Unchecked, without a value.
    std::optional<RunningValue> expected;
    if (newest) {
        expected.emplace(checks.key(), CheckedFile::Entries, *newest);
    } else if (stored != nullptr) {
        expected.emplace(checks.key(), CheckedFile::Entries);
    }
    // A signed-in user's reads go on past records that do not open; the specified functions
    // fail whole.
    std::vector<std::size_t> unreadable;
    std::vector<std::uint64_t> lineStarts;
    const bool goOn = use == Use::Reading && verified_;
    crypto::WipedTexts opened{opening(checks, CheckedFile::Entries, [&] {
        const bool appending = stored != nullptr && stored->appending;
        // continued runs over the same bytes as expected but is not finished here, so that an
        // append can go on adding its own bytes to it.
        if (stored != nullptr) {
            stored->size = 0;
            if (appending) {
                stored->continued.emplace(checks.key(), CheckedFile::Entries);
            }
        }
        // Only the titles are opened for an append: what it adds to must be whole.
        std::vector<std::string> read = readRecordFile(
            paths_.entries(), key(), keys, part, appending && part == RecordPart::Title,
            [&](std::string_view sealed) {
                if (expected) {
                    expected->add(sealed);
                }
                if (stored != nullptr) {
                    stored->size += sealed.size();
                    if (appending) {
                        stored->continued->add(sealed);
                    }
                }
            },
            goOn ? &unreadable : nullptr, goOn ? &lineStarts : nullptr);
        // This second reading gets no list for bad records, so it throws at the first one. Its
        // empty callback keeps the bytes from being added twice to the running values and the
        // size.
        if (read.empty() && !unreadable.empty()) {
            // Nothing opens: the file is at fault, not a record of it; read whole, it says why.
            unreadable.clear();
            return readRecordFile(paths_.entries(), key(), keys, part, false, {});
        }
        return read;
    })};
    // When the key list fails its check too, the unreadable entries are put down to it and not to
    // the entries file.
    if (!unreadable.empty()) {
        notify(unreadableSentence(unreadable, checks.check(CheckedFile::KeyList).fails()));
    }
    // finish has to come before matched is asked below.
    const std::optional<CheckValue> made =
        expected ? std::optional<CheckValue>(expected->finish()) : std::nullopt;
    // A file that did not match its newest value is read once more, for its other values and
    // the pieces that tell where it changed.
    const std::optional<std::string> again =
        newest && !expected->matched() ? checks.read(CheckedFile::Entries) : std::nullopt;
    // In order: no value to compare with, so Unchecked with the fresh one, if made; matched, so
    // Ok; not matched, so judged again on the bytes just read, or by the checks' own reading when
    // those could not be had.
    const FileCheck checked = !newest               ? FileCheck{FileState::Unchecked, made}
                              : expected->matched() ? FileCheck{FileState::Ok, newest}
                              : again               ? checks.check(CheckedFile::Entries, *again)
                                                    : checks.check(CheckedFile::Entries);
    // A read of a changed file says, in the same notice, which entries lie where it changed.
    std::vector<std::size_t> places;
    // Only a read that goes on can fill where, so a change always reaches refuseOrNotify below and
    // is refused there. Otherwise places stays empty, and unverified is emptied with it.
    const std::string where =
        goOn && again && checked.state == FileState::Damaged && !newest->pieces.empty()
            ? unverifiedSentence(checks, *newest, *again, opened.texts, unreadable, lineStarts,
                                 part, places)
            : std::string();
    if (unverified != nullptr) {
        *unverified = std::move(places);
    }
    if (where.empty()) {
        refuseOrNotify(checks, CheckedFile::Entries, checked.state, use);
    } else {
        notify(checks.sentence(CheckedFile::Entries, checked.state) + " " + where);
    }
    // Recorded only once the entries matched, so a damaged set never sets the generation that
    // olderSetSentence compares with later.
    if (verified_ && checked.state == FileState::Ok && checks.generation() > 0) {
        recordSeen(paths_, checks.key(), checks.generation(), *checked.value);
    }
    if (stored != nullptr) {
        stored->value = checked.value;
    }
    // Moving the texts out ends their wiping here. The records are plain text in the caller's
    // hands, who has to wipe them, as find and search do.
    std::vector<std::string> records = std::move(opened.texts);
    return records;
}

// One lock spans the checks, the key list and the entries, so that all three belong to the same
// state of the vault.
std::vector<std::string> Vault::readEntries(RecordPart part,
                                            std::vector<std::size_t>* unverified) const {
    const VaultLock lock(paths_, LockMode::Shared);
    SetChecks checks = vaultChecks(Use::Reading);
    KeyListCiphers keys = keyList(checks, Use::Reading);
    return openEntries(checks, keys, part, Use::Reading, nullptr, unverified);
}

bool Vault::credentialsMatch(std::string_view user, std::string_view password) const {
    return credentialsMatch(user, password, nullptr);
}

// signIn calls this with its own shared lock still held, so shared locks have to nest. seen is
// null outside a sign-in.
bool Vault::credentialsMatch(std::string_view user, std::string_view password,
                             SignInChecks* seen) const {
    crypto::WipedTexts records;
    try {
        const VaultLock lock(paths_, LockMode::Shared);
        std::string keyList = readWholeFile(paths_.keyList());
        const std::string credentials = readWholeFile(paths_.credentials());
        // Noted before anything is opened, so that signIn has the states even when the opening
        // fails.
        if (seen != nullptr) {
            seen->keyList = seen->checks.check(CheckedFile::KeyList, keyList).state;
            seen->credentials = seen->checks.check(CheckedFile::Credentials, credentials).state;
        }
        // A damaged setting fails only the record sealed with it; under a wrong key the
        // credentials record does not open.
        KeyListCiphers keys(openUserKeyListAsItReads(std::move(keyList), key()));
        records.texts =
            openRecords(credentials, key(), keys, RecordPart::Whole, nameOf(paths_.credentials()));
    } catch (const VaultBusy&) {
        throw;
    } catch (const std::exception&) {
        // Above all a wrong key, under which the files do not open.
        return false;
    }
    if (records.texts.empty()) {
        return false;
    }
    // The first field is the user name and the second the password, both compared exactly, upper
    // and lower case included. The pieces point into records, which has to outlive them.
    const std::vector<std::string_view> pieces = text::split(records.texts.front(), FieldSeparator);
    return pieces.size() >= 2 && pieces[0] == user && pieces[1] == password;
}

// Says nothing when the set has no check for the entries or the file is not there.
void Vault::checkEntriesFile() const {
    const VaultLock lock(paths_, LockMode::Shared);
    SetChecks checks = vaultChecks(Use::Reading);
    if (!checks.checks(CheckedFile::Entries) || !isRegularFile(paths_.entries())) {
        return;
    }
    const FileCheck checked = checks.check(CheckedFile::Entries);
    const std::optional<CheckValue> newest = checks.newest(CheckedFile::Entries);
    if (checked.state == FileState::Damaged && newest && !newest->pieces.empty()) {
        // Said as the read says it, with the entries where the file changed.
        KeyListCiphers keys = keyList(checks, Use::Reading);
        // The titles are not used: the call is made for the notices openEntries gives, and the
        // texts are wiped at once.
        const crypto::WipedTexts titles{openEntries(checks, keys, RecordPart::Title, Use::Reading)};
        return;
    }
    refuseOrNotify(checks, CheckedFile::Entries, checked.state, Use::Reading);
}

// unverified gets indexes into the returned vector, not line numbers; the two differ once a record
// before it did not open.
std::vector<std::string> Vault::records(std::vector<std::size_t>* unverified) const {
    return readEntries(RecordPart::Whole, unverified);
}

std::vector<std::string> Vault::titles(std::vector<std::size_t>* unverified) const {
    return readEntries(RecordPart::Title, unverified);
}

bool Vault::hasEntriesFile() const {
    return isRegularFile(paths_.entries());
}

// Gives the first match in file order, or an empty list. The fields are split off before all the
// other records are wiped.
FieldList Vault::find(std::string_view title) const {
    crypto::WipedTexts all{records()};
    const auto found = std::find_if(all.texts.begin(), all.texts.end(), TitledIgnoringCase(title));
    return found == all.texts.end() ? FieldList() : splitFields(*found);
}

// Looks in the first, second and fourth fields and returns titles in file order. An empty term is
// found in every text, so it returns all titles.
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

// The length is judged before the titles are read, so a title of the wrong length costs no
// decryption. With "Bank" stored, "BANK" is taken. titles() gives up its lock on return, so the
// verdict describes the vault at that moment.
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

} // namespace tollivar
