#pragma once

#include "cipher/Key.h"
#include "entries/Entry.h"
#include "entries/Rules.h"
#include "entries/Strength.h"
#include "formats/CsvEntries.h"
#include "formats/RecordLine.h"
#include "formats/UserKeyList.h"
#include "platform/Errors.h"
#include "vault/FileChecks.h"
#include "vault/VaultLock.h"
#include "vault/VaultPaths.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollivar {

enum class SignInResult { NoAccount, Refused, SignedIn };

// A restore refused because the backup set is sealed under another master password than the
// one it was given: that password restores it. Nothing was restored.
class BackupOfAnotherPassword : public VaultError {
public:
    using VaultError::VaultError;
};

// What an edit did: the new title is another entry's (nothing written), the entry was
// replaced, or the entry was no longer stored (nothing written).
enum class EditOutcome { Clash, Edited, NotFound };

// What an add did: refused by a rule (nothing written), or added.
struct AddResult {
    rules::Verdict verdict;
    // The vault held no entry before this one.
    bool first = false;

    bool added() const noexcept { return verdict.ok(); }
};

// What a share wrote: how many entries, for how many recipients.
struct ShareResult {
    std::size_t entries = 0;
    std::size_t recipients = 0;
};

// A share of titles that no entry has exactly: refused, nothing written, or those titles
// share nothing.
enum class UnknownTitles { Refuse, Leave };

// What an import of a share file did. Not addressed: the user is not one of its recipients,
// and nothing was added.
struct ImportResult {
    bool addressed = false;
    std::size_t added = 0;
    // Titles the vault had already, in the file's order; their entries were not added.
    std::vector<std::string> skipped;
    // Titles of entries whose title, user name or password holds U+001F, which only notes
    // may hold (for their line breaks); their entries were not added either.
    std::vector<std::string> unstorable;
};

// What an import of a CSV export did, or for a dry run would do.
struct CsvImportResult : CsvRowsRead {
    // How many of the rows became entries.
    std::size_t imported = 0;
    std::vector<CsvTitleChange> renamed;
};

// What a merge of an entries file did, or for a dry run would do.
struct MergeResult {
    // The titles of the entries added, as stored: their own, or one made free with " (n)",
    // which renamed also lists with the title the file gave.
    std::vector<std::string> added;
    std::vector<CsvTitleChange> renamed;
    // Entries the vault holds already (equal user name, password and notes, under the same
    // title or the same title and a suffix " (n)", letter case aside).
    std::size_t skipped = 0;
    // Of a copy merged without a check file: the entries (numbered from 1) that did not open
    // to four fields keeping the storage rules, and were not taken.
    std::vector<std::size_t> leftOut;
};

// A copy to merge that has no check file beside it, merged only when the user says so.
class UncheckedCopy : public VaultError {
public:
    using VaultError::VaultError;
};

// A file beside the vault's own that a sync tool left in a conflict: Syncthing's
// "Data3.sync-conflict-…", Nextcloud's and ownCloud's "Data3 (conflicted copy …)", Dropbox's
// "Data3 (…'s conflicted copy …)", or any other "Data3*.dat" that is none of the program's
// own files. of: which vault file it is a copy of (0 Data1, 1 Data2, 2 Data3).
struct ConflictCopy {
    std::string path;
    std::size_t of = 2;
    // The copy of the check file the sync tool left beside it from the same conflict, which
    // goes with it once it is merged; empty when none came.
    std::string check;
};

// What a check of the vault and of its backup set found, file by file.
struct FileReport {
    std::string path;
    FileState state = FileState::Unchecked;
};

struct VerifyReport {
    std::vector<FileReport> vault;
    std::vector<FileReport> backup;
    // What to tell the user of each file that failed, and the way back.
    std::vector<std::string> sentences;

    bool damaged() const;
};

// What a repair does, or would do in a dry run: the files that fail their check, the entries
// left out because they do not open (their numbers in the entries file, from 1), how many are
// kept, and where the damaged files were set aside.
struct RepairReport {
    std::vector<std::string> damaged;
    std::vector<std::size_t> leftOut;
    std::size_t kept = 0;
    std::string setAside;

    bool needed() const noexcept { return !damaged.empty() || !leftOut.empty(); }
};

// What the plan will do, in a few sentences for the user to agree to.
std::string repairPlanText(const RepairReport& plan, std::string_view user);

// Says to the user, once a sign-in, that a file failed its check: which file, and the way
// back. Reads go on after it; changes refuse instead.
using CheckNotice = std::function<void(const std::string& sentence)>;

// The vault a user signed in to: the home folder, the user name and the master key, from
// sign-in to sign-out. The one place that knows the vault's files and how they change: the
// interface and the command line reach the vault only through it. It keeps no file content
// between operations; each reads the files afresh under the vault's lock (VaultLock), so
// that any number of windows and commands may use one vault at once.
struct SignInAttempt;

class Vault {
public:
    // Derives the master key first, whatever follows, then checks that an account exists and
    // that the user name and master password are its own.
    // Files that fail their check go to notice; the vault still opens.
    static SignInAttempt signIn(std::string_view user, std::string_view password,
                                CheckNotice notice = {});

    // The current home folder's vault under a key it trusts, for the functions that are
    // handed the key rather than signing in.
    static Vault forKey(const Key& key);

    const Key& key() const noexcept { return masterKey_; }
    const std::string& user() const noexcept { return user_; }
    const VaultPaths& paths() const noexcept { return paths_; }

    // Whether the credentials record holds exactly this user name and master password.
    bool credentialsMatch(std::string_view user, std::string_view password) const;

    // Every entry's record text, in stored order. unverified, when given, gets the places of
    // the entries that lie where the entries file was changed outside Tollivar (which a read
    // also says), to be marked wherever they are shown.
    std::vector<std::string> records(std::vector<std::size_t>* unverified = nullptr) const;
    std::vector<std::string> titles(std::vector<std::size_t>* unverified = nullptr) const;
    // Whether the entries file is there at all (a vault without one opens to no list).
    bool hasEntriesFile() const;
    // The first entry titled so, ignoring letter case; empty when none is.
    FieldList find(std::string_view title) const;
    // The titles of the entries whose title, user name or notes hold term, ignoring case.
    std::vector<std::string> search(std::string_view term) const;

    // The title rule of a new entry: its length, and no entry titled so, ignoring case.
    rules::Verdict titleRule(std::string_view title) const;

    // Adds an entry of four fields, after the rules for a new entry (title, a password, texts
    // the cipher can store) and reading the vault once. programBreaks: how many line breaks
    // (U+001F) the program itself put in the notes, which nothing typed may hold.
    AddResult add(const FieldList& entry, std::size_t programBreaks = 0);
    // Replaces the first entry equal to before, unless another has exactly the new title.
    EditOutcome edit(const FieldList& before, const FieldList& after,
                     std::size_t programBreaks = 0);
    // The same for the first entry titled title, ignoring letter case, in one reading: before
    // gets its fields, edited(them) gives the new ones; NotFound when none is titled so.
    using Editor = std::function<FieldList(const FieldList& stored)>;
    EditOutcome editTitled(std::string_view title, const Editor& edited, FieldList& before,
                           std::size_t programBreaks = 0);
    // Deletes the first entry equal to entry; false when none is.
    bool remove(const FieldList& entry);
    // Deletes the first entry titled title, ignoring letter case, in one reading of the
    // vault; gives the fields it had, empty when no entry is titled so.
    FieldList removeTitled(std::string_view title);

    // Writes the Export share file: the entries titled exactly as asked, in the order asked,
    // or every entry. Throws VaultError naming the titles no entry has, before writing
    // anything, unless told to leave them.
    ShareResult shareChosen(const std::vector<std::string>& recipients,
                            std::string_view commonPassword, const std::vector<std::string>& titles,
                            UnknownTitles unknown = UnknownTitles::Refuse) const;
    ShareResult shareAll(const std::vector<std::string>& recipients,
                         std::string_view commonPassword) const;
    // Adds the entries of the Import share file whose titles the vault lacks, in one write.
    ImportResult importShare(std::string_view commonPassword, std::string_view user);

    // Adds the entries of a CSV export (see planCsvImport) in one write under the lock: all of
    // them, or on any failure none. A dry run reads the vault's titles and writes nothing.
    CsvImportResult importCsv(const std::string& file, CsvFormat format, bool dryRun);
    // Writes every entry to file as generic CSV, owner-only; gives how many. Writes nothing
    // and gives nothing when something stands at file and replace is false.
    std::optional<std::size_t> exportCsv(const std::string& file, bool replace) const;

    // Copies the vault's files to the backup set, and back, each set whole; either refuses a
    // set that fails its check or does not open as this account's. backupPassword restores a
    // set made before a change of master password (the handle then holds its key); a set
    // under another password than the one given throws BackupOfAnotherPassword.
    void backup() const;
    void restore(std::optional<std::string_view> backupPassword = std::nullopt);

    // Seals the vault anew under next (typed twice) as one all-or-nothing set: a fresh key
    // list, since whoever knows the old password knows the old one's text, and every entry
    // sealed afresh under it. A refusal of a rule writes nothing and says why; once done, the
    // handle holds the new key.
    rules::Verdict changeMasterPassword(std::string_view current, std::string_view next,
                                        std::string_view again);

    // How strong the master password is, judged when it was typed to sign in or chosen in a
    // change; none for a handle made from a key alone. The password itself is not kept.
    std::optional<strength::Score> masterPasswordScore() const noexcept { return masterScore_; }

    // Adds, in one write, every entry of the entries file at path (a conflict copy, a backup)
    // that the vault lacks; nothing stored changes. A file that opens neither under this
    // vault's key nor under passwordOfFile's (one sealed before a change of master password)
    // is refused with why. A dry run writes nothing.
    // A copy with a check file beside it (a conflict copy's of the same conflict, the backup's)
    // must pass it, or is refused whole; a conflict copy without one throws UncheckedCopy
    // unless unchecked, and then only its entries that open whole and keep the storage rules
    // come in.
    MergeResult mergeEntriesFile(const std::string& path, bool dryRun,
                                 std::optional<std::string_view> passwordOfFile = std::nullopt,
                                 bool unchecked = false);
    // The conflict copies in the data folder, in name order.
    std::vector<ConflictCopy> conflictCopies() const;
    // Before every change, the data folder is looked at for conflict copies: when some have
    // come that were not told before, watch gets every copy there (a window offers to merge
    // them; it must only take note, the change goes on). Set at sign-in.
    using ConflictWatch = std::function<void(const std::vector<ConflictCopy>& copies)>;
    void watchConflictCopies(ConflictWatch watch);
    // The conflict copies there now, which count as told from then on: those of the sign-in.
    std::vector<ConflictCopy> conflictCopiesToTell();

    // Whether password is the master password this vault was signed in with.
    bool isMasterPassword(std::string_view password) const;
    // What a repair would do, for the user to agree to.
    RepairReport repairPlan();
    // Mends a damaged vault from what reads: sets its files aside as they are in a folder of
    // their own (Damaged/<UTC time>/ in the data folder), then writes it anew under a fresh key
    // list with every entry that opens, the credentials for this user name and password (the
    // one signed in with), and a new check file.
    RepairReport repair(std::string_view password);

    // Checks every file of the vault and of the backup set against its check file; a backup
    // set made under another master password only under backupPassword, when given.
    VerifyReport verify(std::optional<std::string_view> backupPassword = std::nullopt) const;
    // Checks the entries file against its check value without opening a record, and tells
    // of a failure: for a window that says so at sign-in, before it reads the entries.
    void checkEntriesFile() const;
    // Takes the vault's files as they are now for the ones Tollivar wrote: once they open
    // under this key as this account's, their check values are written anew.
    void acceptFilesAsTheyAre();

    // Appends records as they are, without the rules of a new entry; for the specified
    // append, which the check values must follow.
    void appendRecordsAsTheyAre(const std::vector<std::string>& records);

private:
    friend class Change;

    Vault(VaultPaths paths, std::string user, const Key& key, bool verified);

    // The states of the key list and the credentials, judged from the bytes a sign-in reads to
    // open them, so that each is read once.
    struct SignInChecks;
    bool credentialsMatch(std::string_view user, std::string_view password,
                          SignInChecks* seen) const;
    RepairReport repairing(const std::string_view* password);
    // The vault's three files and check file written anew as one set, for this user name and
    // password under key: a fresh key list, and records sealed afresh under it.
    void writeAnew(std::string_view password, const Key& key,
                   std::span<const std::string> records) const;
    // Which entries of a file that failed its check (its sealed bytes) lie where it was
    // changed, by the stored value's pieces: each named, with its title; empty when none can
    // be placed.
    std::string unverifiedSentence(const SetChecks& checks, const CheckValue& stored,
                                   std::string_view bytes, const std::vector<std::string>& opened,
                                   const std::vector<std::size_t>& unreadable,
                                   const std::vector<std::uint64_t>& lineStarts, RecordPart part,
                                   std::vector<std::size_t>& places) const;
    // What is said of a check file older than one this computer saw; empty otherwise.
    std::string olderSetSentence(SetChecks& checks) const;
    // Records in the computer's state what the vault's files are now, once written.
    void recordWritten(const Key& key) const;
    // What a read that went on past these records (numbered from 1) tells: the entries file
    // damaged there, or the key list, when it fails its check.
    std::string unreadableSentence(const std::vector<std::size_t>& records,
                                   bool keyListAtFault) const;

    // Reading says what fails its check and goes on; changing refuses.
    enum class Use { Reading, Changing };

    // The vault's check file, read for one operation, once an append cut short is taken back.
    SetChecks currentChecks() const;
    // The same, a check file that fails told of or refused as use says.
    SetChecks vaultChecks(Use use) const;
    // Tells of a file in that state, or refuses the change, as use says.
    void refuseOrNotify(const SetChecks& checks, CheckedFile file, FileState state, Use use) const;
    // Tells the user once a sign-in.
    void notify(const std::string& sentence) const;
    // The key list, opened for one operation and checked; value, when given, gets the value
    // the check file is to keep for it.
    KeyListCiphers keyList(SetChecks& checks, Use use,
                           std::optional<CheckValue>* value = nullptr) const;
    // What a change keeps of the entries file it read: the value the check file is to keep for
    // it, its size, and where an append is to follow, a fresh value over its bytes to go on.
    struct StoredEntries {
        bool appending = false;
        std::optional<CheckValue> value;
        std::uint64_t size = 0;
        std::optional<RunningValue> continued;
    };
    // The entries file's records, opened as far as part says, then checked as use says (a file
    // that does not open is named as such first).
    // unverified, when given, gets the places (in what is returned) of the entries that lie
    // where a file that failed its check was changed.
    std::vector<std::string> openEntries(SetChecks& checks, KeyListCiphers& keys, RecordPart part,
                                         Use use, StoredEntries* stored = nullptr,
                                         std::vector<std::size_t>* unverified = nullptr) const;
    // The same under the shared lock, for a read.
    std::vector<std::string> readEntries(RecordPart part,
                                         std::vector<std::size_t>* unverified = nullptr) const;
    // Runs read, which opens the file at path; a failure names the file at fault, from the
    // check values where they tell, else as read found it; see verified_.
    template <class Read>
    auto opening(SetChecks& checks, CheckedFile file, Read read) const;
    [[noreturn]] void blameFailure(SetChecks& checks, CheckedFile file) const;
    // The exclusive lock of a change, taken after a look for conflict copies new since the
    // last were told.
    VaultLock lockForChange();

    VaultPaths paths_;
    std::string user_;
    Key masterKey_;
    // The key opened the credentials at sign-in, so a file of this vault that does not open
    // under it is damaged: it is named as such rather than blamed on the password.
    bool verified_ = false;
    CheckNotice notice_;
    std::optional<strength::Score> masterScore_;
    // The sentences told already, shared by the handle's copies.
    std::shared_ptr<std::set<std::string>> notified_ = std::make_shared<std::set<std::string>>();
    // Conflict copies told to the watch, by path; shared as notified_ is.
    ConflictWatch conflictWatch_;
    std::shared_ptr<std::set<std::string>> toldCopies_ = std::make_shared<std::set<std::string>>();
};

template <class Read>
auto Vault::opening(SetChecks& checks, CheckedFile file, Read read) const {
    try {
        return read();
    } catch (const Error&) {
        blameFailure(checks, file);
    }
}

struct SignInAttempt {
    SignInResult result = SignInResult::NoAccount;
    std::optional<Vault> vault; // only when signed in
};

} // namespace tollivar
