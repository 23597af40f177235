#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"
#include "cli/TotpCommands.h"

#include "modules/PassGen.h"
#include "platform/Crypto.h"
#include "vault/Vault.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace tollivar::cli {

namespace {

using tollivar::EditOutcome;

// The first entry titled so, ignoring letter case; a missing one is a refusal.
FieldList findEntry(const std::string& title, const Vault& vault) {
    FieldList found = vault.find(title);
    if (found.empty()) {
        throw Refusal("There is no entry titled \"" + title + "\".");
    }
    return found;
}

// Wipes opened texts (an entry's fields, or whole records) however the command leaves.
struct WipedFields {
    FieldList fields;
    ~WipedFields() { crypto::wipe(fields); }
};

// PasswordGen returns a plain string, so its text is copied into a Secret and the string wiped
// before returning.
Secret generatedPassword(int size) {
    std::string generated = PassGen::PasswordGen(size);
    Secret password(generated);
    crypto::wipe(generated);
    return password;
}

} // namespace

int lsCommand(const Arguments&, Input& input) {
    const Session session = signIn(input);
    std::vector<std::size_t> unverified;
    const std::vector<std::string> titles = session.vault.titles(&unverified);
    std::vector<char> marked(titles.size(), 0);
    for (const std::size_t place : unverified) {
        marked[place] = 1;
    }
    std::string out;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        out += titles[i];
        // Where the file was changed outside Tollivar, which the notice names too.
        out += marked[i] != 0 ? "  (unverified)\n" : "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return Success;
}

int showCommand(const Arguments& args, Input& input) {
    const Session session = signIn(input);
    const WipedFields found{findEntry(args.positional(0), session.vault)};
    WipedFields entry{fourFields(found.fields)};
    const bool reveal = args.flag("-s");
    std::string shown = notesShown(entry.fields[3]);
    crypto::wipe(entry.fields[3]);
    entry.fields[3] = reveal ? shown : notesHidingSecret(shown, entry.fields[0]);
    crypto::wipe(shown);
    // Built by appending into room made first, so that the password is copied nowhere
    // but into out.
    std::string out;
    out.reserve(64 + entry.fields[0].size() + entry.fields[1].size() + entry.fields[2].size() +
                entry.fields[3].size());
    for (const std::string_view piece :
         {std::string_view("Title:     "), std::string_view(entry.fields[0]),
          std::string_view("\nUser name: "), std::string_view(entry.fields[1]),
          std::string_view("\nPassword:  "),
          reveal ? std::string_view(entry.fields[2]) : std::string_view("PROTECTED"),
          std::string_view("\nNotes:     "), std::string_view(entry.fields[3]),
          std::string_view("\n")}) {
        out += piece;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    crypto::wipe(out);
    return Success;
}

int addCommand(const Arguments& args, Input& input) {
    const std::optional<std::string> sizeText = args.value("-g");
    const std::optional<int> size =
        sizeText ? std::optional<int>(generatorSize(*sizeText)) : std::nullopt;

    const std::optional<std::string> totpGiven = args.value("--totp");
    // A secret given here is checked before the master password is asked for.
    std::string secretLine =
        totpGiven && *totpGiven != "-" ? givenSecretLine(*totpGiven, input) : std::string();
    const crypto::WipeOnExit wipeSecretLine(secretLine);

    Session session = signIn(input);
    const Secret password =
        size ? generatedPassword(*size) : input.secret("password for the entry");
    if (totpGiven && *totpGiven == "-") {
        secretLine = givenSecretLine(*totpGiven, input);
    }
    // The password goes in last: a list's items are copied, and a copied one freed unwiped.
    WipedFields entry{{args.positional(0), args.value("-u").value_or(""), std::string(),
                       args.value("-n").value_or("")}};
    entry.fields[2].assign(password.view());
    // The secret's line goes at the end of the notes, after the one line break a command
    // may put there itself.
    std::size_t programBreaks = 0;
    if (!secretLine.empty()) {
        programBreaks = entry.fields[3].empty() ? 0 : 1;
        std::string notes = withSecretLine(entry.fields[3], secretLine);
        crypto::wipe(entry.fields[3]);
        entry.fields[3] = std::move(notes);
    }
    require(session.vault.add(entry.fields, programBreaks).verdict);
    if (size) {
        say("Added \"" + entry.fields[0] + "\" with this generated password:");
        std::string line = entry.fields[2] + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        crypto::wipe(line);
        const std::string_view words[] = {entry.fields[0], entry.fields[1]};
        tellStrength(entry.fields[2], words);
    } else {
        say("Added \"" + entry.fields[0] + "\".");
    }
    return Success;
}

int editCommand(const Arguments& args, Input& input) {
    const std::optional<std::string> totpGiven = args.value("--totp");
    std::string secretLine =
        totpGiven && *totpGiven != "-" ? givenSecretLine(*totpGiven, input) : std::string();
    const crypto::WipeOnExit wipeSecretLine(secretLine);

    Session session = signIn(input);
    std::optional<Secret> newPassword;
    if (args.flag("-p")) {
        newPassword.emplace(input.secret("new password for the entry"));
    }
    if (totpGiven && *totpGiven == "-") {
        secretLine = givenSecretLine(*totpGiven, input);
    }
    WipedFields after;
    const std::string& title = args.positional(0);
    WipedFields found;
    std::string newTitle;
    // Found and changed in one reading of the vault, under its lock.
    const EditOutcome outcome = session.vault.editTitled(
        title,
        [&](const FieldList& stored) {
            FieldList edited = fourFields(stored);
            // Only what is typed is checked here; a field left as stored may keep what the
            // program stored in it (line breaks in notes), which the vault's edit allows.
            WipedFields typed{{"", "", "", ""}};
            if (const auto t = args.value("-t")) {
                edited[0] = typed.fields[0] = *t;
            }
            if (const auto user = args.value("-u")) {
                edited[1] = typed.fields[1] = *user;
            }
            if (newPassword) {
                edited[2] = typed.fields[2] = newPassword->view();
            }
            if (const auto notes = args.value("-n")) {
                edited[3] = typed.fields[3] = *notes;
            }
            if (const rules::Verdict verdict = rules::storableEntryRule(typed.fields);
                !verdict.ok()) {
                crypto::wipe(edited);
                require(verdict);
            }
            if (!secretLine.empty()) {
                // The old secret line goes; the new one goes at the end, after the one line
                // break a command may add.
                std::string notes = withoutSecretLine(edited[3]);
                crypto::wipe(edited[3]);
                edited[3] = withSecretLine(notes, secretLine);
                crypto::wipe(notes);
            }
            newTitle = edited[0];
            crypto::wipe(after.fields);
            after.fields = edited;
            return edited;
        },
        found.fields, secretLine.empty() ? 0 : 1);

    switch (outcome) {
    case EditOutcome::Clash:
        throw Refusal("Another entry is titled \"" + newTitle +
                      "\" already, so nothing was changed.");
    case EditOutcome::NotFound:
        throw Refusal("There is no entry titled \"" + title + "\".");
    case EditOutcome::Edited:
        break;
    }
    say("Edited \"" + newTitle + "\".");
    return Success;
}

int rmCommand(const Arguments& args, Input& input) {
    Session session = signIn(input);
    const std::string& title = args.positional(0);
    const WipedFields removed{session.vault.removeTitled(title)};
    // removeTitled gives back the deleted record, or an empty list when no title matched. The
    // message below can thus name the title as it was stored.
    if (removed.fields.empty()) {
        throw Refusal("There is no entry titled \"" + title + "\".");
    }
    say("Deleted \"" + removed.fields[0] + "\".");
    return Success;
}

int searchCommand(const Arguments& args, Input& input) {
    const Session session = signIn(input);
    std::string out;
    // No match prints nothing and still ends in Success.
    for (const std::string& title : session.vault.search(args.positional(0))) {
        out += title;
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return Success;
}

int generateCommand(const Arguments& args, Input&) {
    std::string password = PassGen::PasswordGen(generatorSize(args.positional(0)));
    // Covers the whole function from here, so the password is wiped even if tellStrength throws.
    const crypto::WipeOnExit wipePassword(password);
    std::fwrite(password.data(), 1, password.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    tellStrength(password);
    return Success;
}

} // namespace tollivar::cli
