/*
 * Writes vault entries to a share file for named recipients, and brings the entries of such a file
 * into the vault. Both commands sign in first and then read the common password, so piped input
 * must give the user name, the master password and the common password in that order. The vault
 * does the sharing itself; the code here checks what was asked for and words the outcome. A
 * refusal leaves as an exception, so Success is returned only after the work is done.
 */
#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"

#include "entries/ShareRules.h"
#include "vault/Vault.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tollivar::cli {

int exportCommand(const Arguments& args, Input& input) {
    const std::optional<std::string> to = args.value("--to");
    const std::optional<std::string> titles = args.value("--titles");
    const bool all = args.flag("--all");
    // The two sides are equal when both --titles and --all are given or when neither is, so
    // exactly one of them passes.
    if (!to || titles.has_value() == all) {
        throw UsageError("The export command needs --to and one of --titles or --all; see "
                         "tollivar-cli export --help.");
    }
    if (to->empty()) {
        throw Refusal("Name at least one recipient after --to.");
    }
    if (titles && titles->empty()) {
        throw Refusal("Name at least one title after --titles, or share every entry with --all.");
    }
    // Names are checked before signing in, so a bad one is refused before any line of input is
    // read.
    const std::vector<std::string> recipients = sharing::cutAtCommas(*to);
    for (const std::string& name : recipients) {
        require(rules::storableRule("recipient name \"" + name + "\"", name, false));
    }

    const Session session = signIn(input);
    const Secret common = input.secret("common password");
    require(rules::commonPasswordRule(common.view()));
    if (all) {
        session.vault.shareAll(recipients, common.view());
    } else {
        session.vault.shareChosen(recipients, common.view(), sharing::cutAtCommas(*titles));
    }
    say("Wrote the share file \"" + session.vault.paths().exportFile() + "\".");
    return Success;
}

int importCommand(const Arguments&, Input& input) {
    Session session = signIn(input);
    const Secret common = input.secret("common password");
    const ImportResult result = session.vault.importShare(common.view(), session.user());
    if (!result.addressed) {
        throw Refusal("The share file is not addressed to \"" + session.user() +
                      "\", so nothing was imported.");
    }
    const auto entries = [](std::size_t n) {
        return n == 1 ? std::string("1 entry") : std::to_string(n) + " entries";
    };
    say("Imported " + entries(result.added) + ".");
    // The titles of the entries left out, and why, in one line; a stored line break in a
    // title shows as a space.
    const auto leftOut = [&](const std::vector<std::string>& titles, const std::string& why) {
        if (titles.empty()) {
            return;
        }
        std::string listed;
        // Each title is taken by value, so replacing its line breaks leaves the import result as
        // it was. Titles Mail and Bank are listed as "Mail", "Bank" after "Left out 2 entries".
        for (std::string title : titles) {
            std::replace(title.begin(), title.end(), StoredLineBreak, ' ');
            listed += (listed.empty() ? "\"" : ", \"") + title + "\"";
        }
        say("Left out " + entries(titles.size()) + " whose " + why + ": " + listed + ".");
    };
    leftOut(result.skipped, "title the vault has already");
    leftOut(result.unstorable, "title, user name or password holds a control character that "
                               "Tollivar cannot store there");
    return Success;
}

} // namespace tollivar::cli
