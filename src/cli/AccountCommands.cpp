#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"
#include "modules/LoginScreenResponse.h"

#include "account/Account.h"
#include "vault/Vault.h"

namespace tollivar::cli {

int signupCommand(const Arguments&, Input& input) {
    if (LoginScreenResponse::CheckUser()) {
        throw Refusal("An account exists in this home folder already, and there can be only one.");
    }
    require(account::signUpPossible());
    const std::string user = input.line("user name");
    const Secret p1 = input.secret("master password");
    const Secret p2 = input.secret("master password again");
    require(account::signUp(user, p1.view(), p2.view()));
    say("Created the account of \"" + user + "\" with an empty vault.");
    return Success;
}

int backupCommand(const Arguments&, Input& input) {
    const Session session = signIn(input);
    session.vault.backup();
    say("Backed up the vault to \"" + session.vault.paths().backupFolder() + "\".");
    return Success;
}

int restoreCommand(const Arguments&, Input& input) {
    Session session = signIn(input);
    session.vault.restore();
    say("Restored the vault from \"" + session.vault.paths().backupFolder() + "\".");
    return Success;
}

} // namespace tollivar::cli
