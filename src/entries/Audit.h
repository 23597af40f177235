#pragma once

#include "entries/Strength.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The health of a list of entries' passwords: how strong each is, which are used by more than one
// entry, which are empty or made of the entry's own title or user name. It reads, never
// writes, and keeps no password: what it reports names entries by title and position.
namespace tollivar::audit {

inline constexpr std::size_t NoGroup = std::numeric_limits<std::size_t>::max();

// A title or user name shorter than this is not looked for inside a password: two letters
// turn up in too many passwords to say anything. Equality counts at any length.
inline constexpr std::size_t HeldMinimum = 3;

struct Finding {
    // The entry's place in stored order, from 0: titles need not be unique.
    std::size_t position = 0;
    strength::Estimate strength;
    bool empty = false;
    // The password is the user name or the title, or holds it, letter case ignored.
    bool isUserName = false;
    bool isTitle = false;
    bool holdsUserName = false;
    bool holdsTitle = false;
    // The entries with exactly this password, this one among them (Report::groups).
    std::size_t group = NoGroup;

    bool reused() const noexcept { return group != NoGroup; }
    bool needsAttention() const noexcept;
};

// The master password judged weak when it was typed: how strong it is, and the advice to
// change it. It holds nothing of the password itself.
struct MasterPasswordFinding {
    strength::Score score = strength::Score::VeryWeak;
    std::string advice;
};

struct Report {
    // The master password, when it is weak: listed before every entry. Only a report of a
    // vault (VaultAudit.h) has it; needingAttention() counts the entries alone.
    std::optional<MasterPasswordFinding> masterPassword;
    // Every entry, worst first: the reused ones, then the rest, each part by strength (the
    // fewest guesses first), ties in stored order.
    std::vector<Finding> findings;
    // Titles by position.
    std::vector<std::string> titles;
    // Positions, in stored order, of the entries that share one password (two or more).
    std::vector<std::vector<std::size_t>> groups;

    const std::string& title(const Finding& finding) const { return titles.at(finding.position); }
    // The titles of the other entries with the same password, in stored order.
    std::vector<std::string_view> others(const Finding& finding) const;
    std::size_t needingAttention() const noexcept;
};

// Audits record texts in stored order, as the vault holds them. Wipes every copy it makes of
// a password; the records are the caller's.
Report auditRecords(const std::vector<std::string>& records);

// The finding for a master password of this score: none for one strong enough, nor for no
// score (a vault handle made from a key alone).
std::optional<MasterPasswordFinding> masterPasswordFinding(std::optional<strength::Score> score);

// Why an entry needs attention, worst first, in words; empty when it does not. Reuse names
// at most mostTitles other titles, then how many more there are.
std::vector<std::string> reasons(const Report& report, const Finding& finding,
                                 std::size_t mostTitles = 10);

// The strength in words, then the reasons, as the command line and the interface say it:
// "weak: also used by "Mail"; too easy to guess", or "very strong" alone.
std::string verdict(const Report& report, const Finding& finding, std::size_t mostTitles = 10);

} // namespace tollivar::audit
