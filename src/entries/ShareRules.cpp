/*
 * Cuts and joins the comma-separated lists typed for a share, and words the outcome of a share or
 * an import from the titles and counts it is given. Asked titles are matched exactly; letter case
 * is folded only to find a suggestion. Titles pass through shown() on their way into a message, so
 * that a stored line break cannot split the sentence.
 */
#include "entries/ShareRules.h"

#include "entries/Entry.h"
#include "platform/Text.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tollivar::sharing {

namespace {

// Only 1 takes the singular: 0 gives "0 entries".
std::string counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A title as a message shows it: a stored line break as a space.
std::string shown(std::string title) {
    std::replace(title.begin(), title.end(), StoredLineBreak, ' ');
    return title;
}

std::string quotedList(const std::vector<std::string>& titles) {
    std::string listed;
    for (const std::string& title : titles) {
        listed += (listed.empty() ? "\"" : ", \"") + shown(title) + "\"";
    }
    return listed;
}

} // namespace

std::vector<std::string> cutAtCommas(std::string_view text) {
    const auto pieces = text::split(text, ",");
    // Copies the pieces into strings of their own, so the result does not depend on text staying
    // alive.
    return std::vector<std::string>(pieces.begin(), pieces.end());
}

std::string joinedAtCommas(const std::vector<std::string>& pieces) {
    std::string line;
    for (const std::string& piece : pieces) {
        // The first piece is known by its address, not by line being empty: {"", "a"} must give
        // ",a", and a test of line would drop that comma.
        if (&piece != &pieces.front()) {
            line += ',';
        }
        line += piece;
    }
    return line;
}

std::string unmatchedTitles(const std::vector<std::string>& asked,
                            const std::vector<std::string_view>& titles) {
    const std::unordered_set<std::string_view> exact(titles.begin(), titles.end());
    // The first title of the vault for each lower-case form, for the suggestion.
    std::unordered_map<std::string, std::string_view> byLowerCase;
    for (std::string_view title : titles) {
        // try_emplace leaves an existing key alone, which is what keeps the first title for each
        // form.
        byLowerCase.try_emplace(text::lowerCase(title), title);
    }
    std::string clauses;
    std::unordered_set<std::string_view> named;
    for (const std::string& title : asked) {
        // A title asked twice is named once: the second insert fails and the title is skipped. The
        // set holds views into asked, which outlives it.
        if (exact.contains(title) || !named.insert(title).second) {
            continue;
        }
        // Each clause after the first starts a sentence of its own.
        clauses += clauses.empty() ? "no entry is titled " : " No entry is titled ";
        clauses += shown(title);
        // With "GitHub" in the vault and "github" asked, the clause reads "no entry is titled
        // github; did you mean GitHub?".
        if (const auto near = byLowerCase.find(text::lowerCase(title)); near != byLowerCase.end()) {
            clauses += "; did you mean " + shown(std::string(near->second)) + "?";
        } else {
            clauses += ".";
        }
    }
    if (clauses.empty()) {
        return clauses;
    }
    return "No share file was written: " + clauses +
           " Correct the titles, letter case included, and share again.";
}

std::string sharedCount(std::size_t entries, std::size_t recipients) {
    return counted(entries, "entry", "entries") + " shared with " +
           counted(recipients, "recipient", "recipients");
}

// Two added and "Mail" skipped give: Imported 2 entries; 1 left out: "Mail" (a title the vault has
// already).
std::string importedCount(std::size_t added, const std::vector<std::string>& skipped,
                          const std::vector<std::string>& unstorable) {
    const std::size_t leftOut = skipped.size() + unstorable.size();
    std::string said = added == 0 ? std::string("Imported no entries")
                                  : "Imported " + counted(added, "entry", "entries");
    if (leftOut == 0) {
        // A share file is called empty only when nothing was added and nothing left out either.
        return said + (added == 0 ? ": the share file holds none." : ".");
    }
    said += "; " + std::to_string(leftOut) + " left out: ";
    if (!skipped.empty()) {
        said += quotedList(skipped) + " (a title the vault has already)";
    }
    if (!unstorable.empty()) {
        said += std::string(skipped.empty() ? "" : "; ") + quotedList(unstorable) +
                " (a title, user name or password holding a control character that Tollivar "
                "cannot store there)";
    }
    return said + ".";
}

} // namespace tollivar::sharing
