/*
 * Judges the password in each record and says in words what speaks against it. auditRecords goes
 * through the records once, filling one finding for each and grouping entries with equal
 * passwords, then sorts the findings; from there on, position and group are a finding's only ties
 * to the report's titles and groups. So others, reasons and verdict need a finding from the same
 * report. reasons puts the flags into words, and verdict sets the strength before them.
 */
#include "entries/Audit.h"

#include "cipher/Alphabet.h"
#include "platform/Crypto.h"
#include "platform/Text.h"

#include <algorithm>
#include <unordered_map>

namespace tollivar::audit {

namespace {

// What one entry's password is made of, next to its own title and user name.
void compare(Finding& finding, std::string_view password, std::string_view title,
             std::string_view user) {
    std::string lowered = text::lowerCase(password);
    const crypto::WipeOnExit wipeLowered(lowered);
    const auto check = [&](std::string_view text, bool& is, bool& holds) {
        if (text.empty()) {
            return;
        }
        const std::string lower = text::lowerCase(text);
        is = lowered == lower;
        // Counted in code points, so two accented letters stay too short even at four bytes. The
        // user name "ann" is held in "Ann2024"; "Jo" in "jojo1" is not reported, 2 being under
        // HeldMinimum. Equality rules out holding, so one text is not reported both ways.
        holds = !is && text::codePointCount(text) >= HeldMinimum &&
                lowered.find(lower) != std::string::npos;
    };
    check(user, finding.isUserName, finding.holdsUserName);
    check(title, finding.isTitle, finding.holdsTitle);
}

} // namespace

bool Finding::needsAttention() const noexcept {
    // empty stands on its own because no strength is estimated for an empty password.
    return reused() || empty || isUserName || isTitle || holdsUserName || holdsTitle ||
           !strength.enough();
}

std::vector<std::string_view> Report::others(const Finding& finding) const {
    std::vector<std::string_view> found;
    if (finding.reused()) {
        for (const std::size_t position : groups.at(finding.group)) {
            if (position != finding.position) {
                // A view into titles, good only as long as this report is.
                found.push_back(titles.at(position));
            }
        }
    }
    return found;
}

std::size_t Report::needingAttention() const noexcept {
    return static_cast<std::size_t>(std::count_if(
        findings.begin(), findings.end(), [](const Finding& f) { return f.needsAttention(); }));
}

Report auditRecords(const std::vector<std::string>& records) {
    Report report;
    report.findings.resize(records.size());
    report.titles.reserve(records.size());
    // Views into the records, so that no password is copied to find the ones used twice.
    std::unordered_map<std::string_view, std::size_t> firstWith;
    std::vector<std::size_t> groupOf(records.size(), NoGroup);

    for (std::size_t position = 0; position < records.size(); ++position) {
        const std::vector<std::string_view> fields = text::split(records[position], FieldSeparator);
        const std::string_view title = fields[0];
        // Fields that a short record lacks read as empty, so a record with a title alone counts as
        // having an empty password.
        const std::string_view user = fields.size() > 1 ? fields[1] : std::string_view();
        const std::string_view password = fields.size() > 2 ? fields[2] : std::string_view();
        report.titles.emplace_back(title);

        Finding& finding = report.findings[position];
        finding.position = position;
        if (password.empty()) {
            // Nothing to guess, and nothing shared: an empty password is no password.
            finding.empty = true;
            continue;
        }
        const std::string_view words[] = {title, user};
        finding.strength = strength::estimate(password, words);
        compare(finding, password, title, user);

        const auto [first, added] = firstWith.try_emplace(password, position);
        if (!added) {
            // A group is made when a password turns up a second time, and takes in the first entry
            // then. With positions 0, 2 and 5 alike, 2 makes the group {0, 2} and marks both; 5
            // finds the mark through position 0 and joins.
            std::size_t& group = groupOf[first->second];
            if (group == NoGroup) {
                group = report.groups.size();
                report.groups.push_back({first->second});
            }
            report.groups[group].push_back(position);
            groupOf[position] = group;
        }
    }
    // Done after the walk, since only a later entry may show that a password is shared, and before
    // the sort, which asks reused().
    for (Finding& finding : report.findings) {
        finding.group = groupOf[finding.position];
    }
    // Up to here findings[i] was the entry at position i; afterwards only finding.position says
    // which entry it is.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) {
                         if (a.reused() != b.reused()) {
                             return a.reused();
                         }
                         return a.strength.log10Guesses < b.strength.log10Guesses;
                     });
    return report;
}

std::optional<MasterPasswordFinding> masterPasswordFinding(std::optional<strength::Score> score) {
    if (!score || *score >= strength::Enough) {
        return std::nullopt;
    }
    return MasterPasswordFinding{
        *score, "The master password is " + std::string(strength::word(*score)) +
                    ". It is all that stands between a stolen copy of the vault or of its "
                    "backup and the entries in it, since the way the key is made from it is "
                    "fixed by the file format: change it to a longer one that no one could "
                    "guess."};
}

std::vector<std::string> reasons(const Report& report, const Finding& finding,
                                 std::size_t mostTitles) {
    std::vector<std::string> said;
    if (finding.reused()) {
        // Walked rather than listed: a password shared by thousands is named in a few.
        const std::vector<std::size_t>& group = report.groups.at(finding.group);
        std::string line = "also used by ";
        std::size_t named = 0;
        for (const std::size_t position : group) {
            if (named == mostTitles) {
                break;
            }
            if (position == finding.position) {
                continue;
            }
            line += (named > 0 ? ", \"" : "\"") + report.titles.at(position) + "\"";
            ++named;
        }
        // The group counts this entry too, hence the - 1: of 5 entries with mostTitles 2, two are
        // named and 5 - 1 - 2 = 2 are left as "more".
        if (group.size() - 1 > named) {
            line += " and " + std::to_string(group.size() - 1 - named) + " more";
        }
        said.push_back(std::move(line));
    }
    // auditRecords skips the other checks for an empty password, so nothing after this would be a
    // finding about it.
    if (finding.empty) {
        said.emplace_back("empty");
        return said;
    }
    if (finding.isUserName) {
        said.emplace_back("the same as the user name");
    }
    if (finding.isTitle) {
        said.emplace_back("the same as the title");
    }
    if (finding.holdsUserName) {
        said.emplace_back("holds the user name");
    }
    if (finding.holdsTitle) {
        said.emplace_back("holds the title");
    }
    if (!finding.strength.enough()) {
        said.emplace_back("too easy to guess");
    }
    return said;
}

std::string verdict(const Report& report, const Finding& finding, std::size_t mostTitles) {
    // The word rates the password by itself, so one that is reused can still read "very strong:
    // also used by ...".
    std::string said(strength::word(finding.strength.score));
    const std::vector<std::string> why = reasons(report, finding, mostTitles);
    for (std::size_t i = 0; i < why.size(); ++i) {
        said += (i == 0 ? ": " : "; ") + why[i];
    }
    return said;
}

} // namespace tollivar::audit
