#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"

#include "account/Account.h"
#include "cipher/Text.h"
#include "vault/Backup.h"
#include "vault/FileHandling.h"

namespace tollivar::cli {

namespace {

// The first sign-up rule the texts break, in words; the rules themselves are the engine's.
std::string signUpRefusal(std::string_view user, std::string_view p1, std::string_view p2) {
    const std::size_t nameLength = text::codePointCount(user);
    if (nameLength < 8 || nameLength > 50) {
        return "The user name must have 8 to 50 characters.";
    }
    if (user.find(',') != std::string_view::npos) {
        return "The user name must not hold a comma.";
    }
    if (text::codePointCount(p1) < 8) {
        return "The master password must have 8 characters or more.";
    }
    if (p1 == user) {
        return "The master password must differ from the user name.";
    }
    if (p1 != p2) {
        return "The two master passwords differ.";
    }
    return "The sign-up rules refuse these texts.";
}

} // namespace

int signupCommand(const Arguments&, Input& input) {
    if (LoginScreenResponse::CheckUser()) {
        throw Refusal("An account exists in this home folder already, and there can be only one.");
    }
    const std::string user = input.line("user name");
    const Secret p1 = input.secret("master password");
    const Secret p2 = input.secret("master password again");
    if (!SignUpResponse::CheckMainPassword(user, p1.view(), p2.view())) {
        throw Refusal(signUpRefusal(user, p1.view(), p2.view()));
    }
    requireStorableText("user name", user, false);
    requireStorableText("master password", p1.view(), true);
    if (!account::signUp(user, p1.view(), p2.view())) {
        throw Refusal(signUpRefusal(user, p1.view(), p2.view()));
    }
    say("Created the account of \"" + user + "\" with an empty vault.");
    return Success;
}

int backupCommand(const Arguments&, Input& input) {
    const Session session = signIn(input);
    Password_Read_Write::Backup_Data();
    say("Backed up the vault to \"" + exchangeFolder() + "/Backup\".");
    return Success;
}

int restoreCommand(const Arguments&, Input& input) {
    const Session session = signIn(input);
    Password_Read_Write::ImportBackup();
    say("Restored the vault from \"" + exchangeFolder() + "/Backup\".");
    // A backup of another account's vault replaces the credentials too.
    if (!LoginScreenResponse::CheckCredentials(session.user, session.password.view(),
                                               session.key)) {
        say("The restored vault opens only with the credentials it was backed up with.");
    }
    return Success;
}

} // namespace tollivar::cli
