/*
 * Shares entries with other users through a share file, and takes in the entries of such a file.
 * Both directions sign in first and then ask for the common password, so a script has to feed its
 * lines in that order. The vault does the sealing, opening and storing; the commands check what
 * was typed and tell the counts that come back.
 */
#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"

#include "entries/ShareRules.h"
#include "vault/Vault.h"

#include <string>
#include <vector>

namespace tollivar::cli {

int exportCommand(const Arguments& args, Input& input) {
    const std::optional<std::string> to = args.value("--to");
    const std::optional<std::string> titles = args.value("--titles");
    const bool all = args.flag("--all");
    // Exactly one of --titles and --all must be given: both present or both absent makes the two
    // sides equal and is refused.
    if (!to || titles.has_value() == all) {
        throw UsageError("The export command needs --to and one of --titles or --all; see "
                         "tollivar-cli export --help.");
    }
    // An option given with an empty value is a Refusal, unlike a missing option, which is a
    // UsageError.
    if (to->empty()) {
        throw Refusal("Name at least one recipient after --to.");
    }
    if (titles && titles->empty()) {
        throw Refusal("Name at least one title after --titles, or share every entry with --all.");
    }
    const std::vector<std::string> recipients = sharing::cutAtCommas(*to);
    // Every name is checked before the sign-in, so a bad one is refused without a password being
    // typed.
    for (const std::string& name : recipients) {
        require(rules::storableRule("recipient name \"" + name + "\"", name, false));
    }

    const Session session = signIn(input);
    const Secret common = input.secret("common password");
    require(rules::commonPasswordRule(common.view()));
    // A title no entry has is refused by the vault before anything is written: exit status 2.
    const ShareResult shared =
        all ? session.vault.shareAll(recipients, common.view())
            : session.vault.shareChosen(recipients, common.view(), sharing::cutAtCommas(*titles));
    say("Wrote the share file \"" + session.vault.paths().exportFile() + "\".");
    say(sharing::sharedCount(shared.entries, shared.recipients));
    return Success;
}

int importCommand(const Arguments&, Input& input) {
    Session session = signIn(input);
    const Secret common = input.secret("common password");
    const ImportResult result = session.vault.importShare(common.view(), session.user());
    // Tells a file meant for someone else apart from one that is addressed to this user but adds
    // nothing, which is reported as counts and succeeds.
    if (!result.addressed) {
        throw Refusal("The share file is not addressed to \"" + session.user() +
                      "\", so nothing was imported.");
    }
    say(sharing::importedCount(result.added, result.skipped, result.unstorable));
    return Success;
}

} // namespace tollivar::cli
