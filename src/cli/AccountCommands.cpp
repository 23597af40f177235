/*
 * Carries out the commands that create an account, change its master password, and back up,
 * restore, check or repair its vault. All but sign-up begin with signIn, whose session supplies
 * the vault and the password that the later steps use. Refusals leave a handler as exceptions; a
 * returned value means the command ran to its end, with Failed kept for a check that found damage.
 * Passwords stay in Secret objects and are handed on as views, so each Secret must outlive the
 * call it is passed to.
 */
#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"
#include "cli/Words.h"
#include "modules/LoginScreenResponse.h"

#include "account/Account.h"
#include "vault/Vault.h"
#include "vault/VaultPaths.h"

#include <filesystem>

namespace tollivar::cli {

namespace {

// A new master password and its repetition. At a terminal its strength is told before the
// repetition is asked for, so that a mistyped repetition can still turn a weak one down;
// from a script it is told once the password is taken, so that a refusal stays one sentence.
struct NewMasterPassword {
    Secret password;
    Secret again;
    // Set when the strength was told during reading, which keeps tellOnceTaken from telling it a
    // second time.
    bool told = false;
};

// The two entries are not compared here: both travel on to account::signUp or
// changeMasterPassword.
NewMasterPassword readNewMasterPassword(Input& input, std::string_view what,
                                        std::string_view user) {
    Secret password = input.secret(what);
    const bool told = input.terminal();
    if (told) {
        tellMasterStrength(password.view(), user);
    }
    Secret again = input.secret(std::string(what) + " again");
    return {std::move(password), std::move(again), told};
}

void tellOnceTaken(const NewMasterPassword& chosen, std::string_view user) {
    if (!chosen.told) {
        tellMasterStrength(chosen.password.view(), user);
    }
}

// Looks only at the first backup file, so backupFiles() must not be empty. The error_code form of
// exists() does not throw: a folder that cannot be read counts as no backup, and passwdCommand
// then merely leaves out its note about one.
bool backupMade(const Vault& vault) {
    std::error_code error;
    return std::filesystem::exists(vault.paths().backupFiles()[0], error);
}

} // namespace

int signupCommand(const Arguments&, Input& input) {
    // Both this check and signUpPossible() come before the first question, so nobody chooses a
    // password for an account that cannot be made.
    if (LoginScreenResponse::CheckUser()) {
        throw Refusal("An account exists in this home folder already, and there can be only one.");
    }
    require(account::signUpPossible());
    const std::string user = input.line("user name");
    const NewMasterPassword chosen = readNewMasterPassword(input, "master password", user);
    require(account::signUp(user, chosen.password.view(), chosen.again.view()));
    say("Created the account of \"" + user + "\" with an empty vault.");
    // Comes after the confirmation, so a script that is refused above never gets a remark on
    // strength.
    tellOnceTaken(chosen, user);
    return Success;
}

int passwdCommand(const Arguments&, Input& input) {
    Session session = signIn(input, "current master password");
    const NewMasterPassword chosen =
        readNewMasterPassword(input, "new master password", session.user());
    // The password typed at sign-in serves as the current one, so it is not asked for again.
    require(session.vault.changeMasterPassword(session.password.view(), chosen.password.view(),
                                               chosen.again.view()));
    std::string done = "Changed the master password of \"" + session.user() +
                       "\": sign in with the new one from now on.";
    if (backupMade(session.vault)) {
        done += " The backup in \"" + session.vault.paths().backupFolder() +
                "\" stays sealed under the old one: a restore of it asks for that password "
                "(tollivar-cli restore --backup-password), and a new backup replaces it.";
    }
    say(done);
    tellOnceTaken(chosen, session.user());
    return Success;
}

int backupCommand(const Arguments&, Input& input) {
    const Session session = signIn(input);
    session.vault.backup();
    say("Backed up the vault to \"" + session.vault.paths().backupFolder() + "\".");
    return Success;
}

int restoreCommand(const Arguments& args, Input& input) {
    Session session = signIn(input);
    const std::string from = session.vault.paths().backupFolder();
    // Without the option, a backup under another password becomes a refusal that names the option
    // to use. With it, that advice would be pointless, so the exception's own words are passed on
    // instead.
    if (!args.flag("--backup-password")) {
        try {
            session.vault.restore();
        } catch (const BackupOfAnotherPassword&) {
            throw Refusal("The backup in \"" + from +
                          "\" was made under another master password, before a change of "
                          "master password or by another account: its own master password is "
                          "needed to restore it, and tollivar-cli restore --backup-password asks "
                          "for it. Nothing was restored; the vault is as it was.");
        }
        say("Restored the vault from \"" + from + "\".");
        return Success;
    }
    // Read after everything signIn asks for; a script must supply its answers in that order.
    const Secret backupPassword = input.secret("master password of the backup");
    try {
        session.vault.restore(backupPassword.view());
    } catch (const BackupOfAnotherPassword& refused) {
        throw Refusal(refused.what());
    }
    say("Restored the vault from \"" + from +
        "\" as it was backed up: sign in with the master password the backup was made with.");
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
    case FileState::OtherKey:
        return "under an earlier master password, not checked";
    case FileState::Earlier:
        return "an earlier copy";
    case FileState::Arriving:
        return "older than its check file (a sync still delivering)";
    // Absent leaves the switch for the shared return below. With no default label, a compiler can
    // warn when a new FileState has no case here; until it gets one, it would read as "not there".
    case FileState::Absent:
        break;
    }
    return "not there";
}

} // namespace

namespace {

// Says what the repair will do, and does it once the user types yes.
int repairVault(Session& session, Input& input) {
    const RepairReport plan = session.vault.repairPlan();
    if (!plan.needed()) {
        say("Nothing to repair: every file passes its check and every entry opens.");
        return Success;
    }
    say(repairPlanText(plan, session.user()));
    // Only the exact word goes ahead: "y", "Yes" or an empty line ends in the refusal, before
    // repair() is called.
    if (input.line("yes to repair") != "yes") {
        throw Refusal("Nothing was repaired.");
    }
    // The closing message takes its count and folder from this second report, which tells what was
    // done, not from the plan shown earlier.
    const RepairReport done = session.vault.repair(session.password.view());
    say("Repaired the vault: " + entries(done.kept) +
        " written anew; its files as they were are "
        "in " +
        inQuotes(done.setAside) + ".");
    return Success;
}

} // namespace

int verifyCommand(const Arguments& args, Input& input) {
    Session session = signIn(input);
    // The order of these tests settles combined options: --repair wins over --accept, and either
    // one returns before --backup-password is looked at.
    if (args.flag("--repair")) {
        return repairVault(session, input);
    }
    if (args.flag("--accept")) {
        session.vault.acceptFilesAsTheyAre();
        say("Accepted the vault's files as they are: their check values are written anew.");
        return Success;
    }
    // Declared outside the if because verify() receives only a view of it; the Secret has to live
    // until that call returns.
    std::optional<Secret> backupPassword;
    if (args.flag("--backup-password")) {
        backupPassword.emplace(input.secret("master password of the backup"));
    }
    const VerifyReport report = session.vault.verify(
        backupPassword ? std::optional<std::string_view>(backupPassword->view()) : std::nullopt);
    // Pointers let one loop print both lists without copying them, the vault's files before the
    // backup's.
    for (const auto* set : {&report.vault, &report.backup}) {
        for (const FileReport& file : *set) {
            say(file.path + ": " + std::string(stateWord(file.state)));
        }
    }
    for (const std::string& sentence : report.sentences) {
        warn(sentence);
    }
    // Decided after all states and sentences are out, so a damaged vault still gets its full
    // listing.
    return report.damaged() ? Failed : Success;
}

} // namespace tollivar::cli
