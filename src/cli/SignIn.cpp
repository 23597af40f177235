#include "cli/SignIn.h"

#include "cli/Commands.h"

#include "cli/Status.h"

#include "account/Account.h"
#include "entries/Rules.h"
#include "vault/VaultPaths.h"

#include <new>
#include <vector>

namespace tollivar::cli {

namespace {

constexpr std::string_view AcceptHow =
    "To accept the vault's files as they are: tollivar-cli verify --accept";

// Entries added on another device are in a conflict copy only, until it is merged.
void tellConflictCopies(const Vault& vault) {
    std::vector<ConflictCopy> copies;
    try {
        copies = vault.conflictCopies();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A folder that cannot be listed is no reason to stop the command.
        return;
    }
    if (copies.empty()) {
        return;
    }
    warn(copies.size() == 1
             ? "A sync tool left a conflict copy of the vault, whose entries may be missing here:"
             : "A sync tool left conflict copies of the vault, whose entries may be missing "
               "here:");
    for (const ConflictCopy& copy : copies) {
        warn("  " + copy.path);
    }
    warn(copies.size() == 1 ? "To merge it: tollivar-cli merge --conflicts"
                            : "To merge them: tollivar-cli merge --conflicts");
}

} // namespace

Session signIn(Input& input, std::string_view passwordWhat, ConflictNotice notice) {
    const std::string user = input.line("user name");
    Secret password = input.secret(passwordWhat);
    // A file that fails its check is said on standard error; reads go on.
    SignInAttempt attempt = Vault::signIn(user, password.view(), [](const std::string& sentence) {
        warn(sentence);
        static const bool toldHow = (warn(AcceptHow), true);
        (void)toldHow;
    });
    switch (attempt.result) {
    case SignInResult::NoAccount:
        // Files of a vault without its credentials are not a place for a new account.
        if (const rules::Verdict possible = account::signUpPossible(); !possible) {
            throw Refusal(
                "There is no account in this home folder: " + std::string(files::Credentials) +
                " is missing. " + rules::message(possible));
        }
        throw Refusal("There is no account in this home folder; create one with tollivar-cli "
                      "signup.");
    case SignInResult::Refused:
        throw Refusal("Wrong credentials were entered.");
    case SignInResult::SignedIn:
        break;
    }
    if (notice == ConflictNotice::Tell) {
        tellConflictCopies(*attempt.vault);
    }
    return Session{std::move(password), std::move(*attempt.vault)};
}

} // namespace tollivar::cli
