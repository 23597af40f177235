#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// How the lists a user types for a share are read, wherever they are typed, and how what a
// share or an import did is said; the common password's rule is with the others in Rules.h.
namespace tollivar::sharing {

// Recipient names or titles typed on one line: cut at every comma, nothing trimmed, empty
// pieces kept.
std::vector<std::string> cutAtCommas(std::string_view text);
// The pieces on one line, a comma between each: what cutAtCommas cuts back into them, unless a
// piece holds a comma.
std::string joinedAtCommas(const std::vector<std::string>& pieces);

// Why a share of the titles asked is refused: each asked title that no entry has exactly,
// in the order asked, with the title that differs from it only in letter case where there
// is one. Empty when every asked title is an entry's.
std::string unmatchedTitles(const std::vector<std::string>& asked,
                            const std::vector<std::string_view>& titles);

// "3 entries shared with 2 recipients".
std::string sharedCount(std::size_t entries, std::size_t recipients);

// What an import added and what it left out, with why: the titles the vault had already,
// and those it cannot store.
std::string importedCount(std::size_t added, const std::vector<std::string>& skipped,
                          const std::vector<std::string>& unstorable);

} // namespace tollivar::sharing
