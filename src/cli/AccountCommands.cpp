/*
 * Carries out the commands that create an account and look after the vault's files.
 * signupCommand() works before any account exists; the others begin with signIn() and act on the
 * vault of the session it returns. Each reports its outcome with say() and returns the exit
 * status.
 */
#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"
#include "modules/LoginScreenResponse.h"

#include "account/Account.h"
#include "vault/Vault.h"

namespace tollivar::cli {

int signupCommand(const Arguments&, Input& input) {
    // This check and the next come before the first prompt, so no one types a master password for
    // a sign-up already ruled out.
    if (LoginScreenResponse::CheckUser()) {
        throw Refusal("An account exists in this home folder already, and there can be only one.");
    }
    require(account::signUpPossible());
    const std::string user = input.line("user name");
    const Secret p1 = input.secret("master password");
    const Secret p2 = input.secret("master password again");
    // The two passwords are not compared here: both go to signUp(), and its result passes through
    // require() before success is announced.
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

namespace {

std::string_view stateWord(FileState state) {
    switch (state) {
    case FileState::Ok:
        return "ok";
    case FileState::Unchecked:
        return "unchecked";
    case FileState::Damaged:
        return "damaged";
    case FileState::Missing:
        return "missing";
    // Shares the wording after the switch. With no default case, compilers can warn when a new
    // state is left out.
    case FileState::Absent:
        break;
    }
    return "not there";
}

} // namespace

int verifyCommand(const Arguments& args, Input& input) {
    Session session = signIn(input);
    // Accepting replaces checking: this branch returns before verify() runs, so no file states are
    // listed.
    if (args.flag("--accept")) {
        session.vault.acceptFilesAsTheyAre();
        say("Accepted the vault's files as they are: their check values are written anew.");
        return Success;
    }
    const VerifyReport report = session.vault.verify();
    for (const auto* set : {&report.vault, &report.backup}) {
        for (const FileReport& file : *set) {
            say(file.path + ": " + std::string(stateWord(file.state)));
        }
    }
    for (const std::string& sentence : report.sentences) {
        warn(sentence);
    }
    // The status follows damaged() alone; a printed warning does not by itself make the command
    // fail.
    return report.damaged() ? Failed : Success;
}

} // namespace tollivar::cli
