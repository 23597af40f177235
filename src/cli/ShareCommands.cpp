#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"

#include "sharing/ShareRules.h"
#include "sharing/Sharing.h"
#include "vault/FileHandling.h"
#include "vault/RecordFile.h"

#include <string>
#include <vector>

namespace tollivar::cli {

namespace {

std::size_t entryCount(const Key& key) {
    return readTitles(FileHandling::HomeDir("Data3.dat"), key).size();
}

} // namespace

int exportCommand(const Arguments& args, Input& input) {
    const std::optional<std::string> to = args.value("--to");
    const std::optional<std::string> titles = args.value("--titles");
    const bool all = args.flag("--all");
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
    const std::vector<std::string> recipients = sharing::cutAtCommas(*to);
    for (const std::string& name : recipients) {
        requireStorableText("recipient name \"" + name + "\"", name, false);
    }

    const Session session = signIn(input);
    const Secret common = input.secret("common password");
    if (!sharing::longEnoughCommonPassword(common.view())) {
        throw Refusal("The common password must have 12 characters or more.");
    }
    if (all) {
        Password_Read_Write::ShareAll(recipients, common.view(), session.key);
    } else {
        Password_Read_Write::ShareSelected(recipients, common.view(), sharing::cutAtCommas(*titles),
                                           session.key);
    }
    say("Wrote the share file \"" + exchangeFolder() + "/Export/ShareFile.dat\".");
    return Success;
}

int importCommand(const Arguments&, Input& input) {
    const Session session = signIn(input);
    const Secret common = input.secret("common password");
    const std::size_t before = entryCount(session.key);
    if (!Password_Read_Write::Import(common.view(), session.user, session.key)) {
        throw Refusal("The share file is not addressed to \"" + session.user +
                      "\", so nothing was imported.");
    }
    const std::size_t added = entryCount(session.key) - before;
    say(added == 1 ? std::string("Imported 1 entry.")
                   : "Imported " + std::to_string(added) + " entries.");
    return Success;
}

} // namespace tollivar::cli
