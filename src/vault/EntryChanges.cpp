// Adding, editing and deleting entries: each a short function over one Change.
#include "vault/Change.h"
#include "vault/Vault.h"

#include "cipher/Alphabet.h"
#include "platform/Crypto.h"
#include "platform/Text.h"

#include <algorithm>

namespace tollivar {

namespace {

// Keeps a reference, so the entry must outlive the returned predicate.
auto equalTo(const FieldList& entry) {
    return [&entry](const std::string& record) { return recordEquals(record, entry); };
}

// Replaces the first record match takes by edited(its fields), unless another record has
// exactly the new title or the new fields break the storage rules (what the program stored
// itself may stay, and programBreaks line breaks more in the notes).
template <class Match, class Edited>
EditOutcome editFound(Vault& vault, Match match, Edited edited, std::size_t programBreaks) {
    // Holds the vault's lock until this function returns, so the search, the checks and the commit
    // see the same entries. Each return or throw before the commit leaves the file as it was.
    Change change(vault);
    std::vector<std::string>& records = change.records();
    const auto found = std::find_if(records.begin(), records.end(), match);
    if (found == records.end()) {
        return EditOutcome::NotFound;
    }
    const crypto::WipedTexts stored{splitFields(*found)};
    const crypto::WipedTexts after{edited(stored.texts)};
    const std::string_view newTitle =
        after.texts.empty() ? std::string_view() : std::string_view(after.texts.front());
    // The edited record is left out by address, so it can keep its title. Titles are compared byte
    // for byte here, while Vault::add ignores case.
    const bool clash = std::any_of(records.begin(), records.end(), [&](const std::string& other) {
        return &other != &*found && titleOf(other) == newTitle;
    });
    if (clash) {
        return EditOutcome::Clash;
    }
    crypto::WipedTexts allowed{stored.texts};
    // Index 3 is the notes; a record with fewer than four pieces has none to extend. With
    // programBreaks 2, two line breaks are added to the copy that the rule compares against.
    if (allowed.texts.size() > 3) {
        allowed.texts[3].append(programBreaks, StoredLineBreak);
    }
    if (const rules::Verdict refusal = rules::storableEntryRule(after.texts, &allowed.texts);
        !refusal.ok()) {
        throw VaultError(rules::message(refusal) + " Nothing was changed.");
    }
    // Wiped first, since the assignment could free the old buffer with the password still in it.
    crypto::wipe(*found);
    *found = joinFields(after.texts);
    change.commit(records);
    return EditOutcome::Edited;
}

// An empty list means that no record matched, which Vault::remove relies on. The returned fields
// include the password, so wiping them falls to the caller.
template <class Match>
FieldList removeFound(Vault& vault, Match match) {
    Change change(vault);
    std::vector<std::string>& records = change.records();
    const auto found = std::find_if(records.begin(), records.end(), match);
    if (found == records.end()) {
        return {};
    }
    FieldList removed = splitFields(*found);
    // Wiped before erase, which could free the text as it closes the gap.
    crypto::wipe(*found);
    records.erase(found);
    change.commit(records);
    return removed;
}

} // namespace

AddResult Vault::add(const FieldList& entry, std::size_t programBreaks) {
    if (entry.size() != 4) {
        throw Error("An entry has four fields.");
    }
    const crypto::WipedTexts allowed{
        {std::string(), std::string(), std::string(), std::string(programBreaks, StoredLineBreak)}};
    // These run before the lock is taken, and the first failure in this order is the one reported.
    for (const rules::Verdict& verdict :
         {rules::titleLengthRule(entry[0]), rules::passwordPresentRule(entry[2]),
          rules::storableEntryRule(entry, programBreaks > 0 ? &allowed.texts : nullptr)}) {
        if (!verdict.ok()) {
            return {verdict, false};
        }
    }
    Change change(*this);
    const std::vector<std::string>& titles = change.titles();
    if (std::any_of(titles.begin(), titles.end(), TitledIgnoringCase(entry[0]))) {
        return {{rules::Reason::TitleTaken, entry[0], {}}, false};
    }
    // Moved in, not copied from a list: the copy's source would be freed unwiped.
    crypto::WipedTexts record;
    record.texts.push_back(joinFields(entry));
    change.append(record.texts);
    // The append does not touch titles, so true means that the vault had no entries before this
    // one.
    return {{}, titles.empty()};
}

// Matches on all fields, so an entry changed since the caller read it gives NotFound instead of
// being overwritten.
EditOutcome Vault::edit(const FieldList& before, const FieldList& after,
                        std::size_t programBreaks) {
    return editFound(
        *this, equalTo(before), [&](const FieldList&) { return after; }, programBreaks);
}

EditOutcome Vault::editTitled(std::string_view title, const Editor& edited, FieldList& before,
                              std::size_t programBreaks) {
    return editFound(
        *this, TitledIgnoringCase(title),
        [&](const FieldList& stored) {
            // Filled before the clash and rule checks, so it is set even when those refuse the
            // edit; on NotFound it stays untouched.
            before = stored;
            return edited(stored);
        },
        programBreaks);
}

bool Vault::remove(const FieldList& entry) {
    const crypto::WipedTexts removed{removeFound(*this, equalTo(entry))};
    return !removed.texts.empty();
}

FieldList Vault::removeTitled(std::string_view title) {
    return removeFound(*this, TitledIgnoringCase(title));
}

// Checks neither duplicate titles nor the storage rules. With no records, the file is still read
// and checked, but nothing is written.
void Vault::appendRecordsAsTheyAre(const std::vector<std::string>& records) {
    Change change(*this);
    change.titles(); // refuses a file that no longer reads
    change.append(records);
}

} // namespace tollivar
