/*
 * Turns one command line into an exit status. run answers help and version requests itself, looks
 * the name up in the command table, parses the remaining arguments as that row says and hands them
 * to the row's function with an Input. A command reports failure by throwing, and run turns the
 * exception into a sentence on standard error and a status. The help texts come from the same
 * table, with the limits written in when they are printed.
 */
#include "cli/Cli.h"

#include "cli/Commands.h"
#include "cli/Status.h"
#include "entries/Rules.h"
#include "entries/Strength.h"
#include "platform/Text.h"
#include "vault/VaultPaths.h"

#include "Version.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

namespace tollivar::cli {

namespace {

constexpr std::string_view ExitStatuses =
    "Exit status: 0 done, 1 refused by a rule or the credentials, 2 usage error or failure.\n";

void write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

void printOverview() {
    std::string text = "Usage: tollivar-cli COMMAND [ARGUMENTS]\n"
                       "       tollivar-cli --help | --version\n\n"
                       "Works on the Tollivar vault in your home folder, the one the desktop "
                       "program uses.\n\nCommands:\n";
    for (const Command& command : commands()) {
        std::string line = "  " + std::string(command.name);
        // Pads the name, with its two leading blanks, to a column of 14. resize also cuts: a name
        // of 12 characters would touch its summary and a longer one lose its end. import-csv and
        // export-csv, the longest, take 12 of the 14.
        line.resize(14, ' ');
        text += line + std::string(command.summary) + "\n";
    }
    text += "\nPasswords are never taken from the command line or the environment. On a\n"
            "terminal they are asked for without echo; otherwise standard input gives, one a\n"
            "line, the user name, the master password, then whatever the command needs. A TOTP\n"
            "secret given to --totp as - is read so too, after them.\n\n";
    text += ExitStatuses;
    text += "Run tollivar-cli COMMAND --help for more on one command.\n";
    write(stdout, text);
}

// The help text with the rules' limits and the vault's file names written in, so that each
// is kept in one place.
std::string filledIn(std::string_view details) {
    const auto range = [](auto lo, auto hi) {
        return std::to_string(lo) + " to " + std::to_string(hi);
    };
    // A token's spelling, braces included, must match the one in the command table: one not listed
    // here is printed as it stands. Only a command's details pass through this, not its synopsis
    // or summary.
    const std::pair<std::string_view, std::string> limits[] = {
        {"{user name length}", range(rules::UserNameMinimum, rules::UserNameMaximum)},
        {"{master password minimum}", std::to_string(rules::MasterPasswordMinimum)},
        {"{title length}", range(rules::TitleMinimum, rules::TitleMaximum)},
        {"{title maximum}", std::to_string(rules::TitleMaximum)},
        {"{size range}", range(rules::SizeMinimum, rules::SizeMaximum)},
        {"{common password minimum}", std::to_string(rules::CommonPasswordMinimum)},
        {"{strong guesses}",
         "10^" + std::to_string(static_cast<int>(
                     strength::Log10GuessesBelow[static_cast<int>(strength::Enough) - 1]))},
        {"{credentials file}", std::string(files::Credentials)},
        {"{key list file}", std::string(files::KeyList)},
        {"{entries file}", std::string(files::Entries)},
        {"{entries backup}", std::string(files::Backup[2])},
        {"{share file}", std::string(files::Share)},
        {"{check file}", std::string(files::Check)},
    };
    std::string text(details);
    for (const auto& [token, value] : limits) {
        // Searches from the start after each replacement, so a token used twice is filled twice. A
        // value must not contain its own token, or this would not end.
        for (std::size_t at; (at = text.find(token)) != std::string::npos;) {
            text.replace(at, token.size(), value);
        }
    }
    return text;
}

void printHelp(const Command& command) {
    std::string text = "Usage: tollivar-cli " + std::string(command.name);
    if (!command.synopsis.empty()) {
        text += ' ';
        text += command.synopsis;
    }
    text += "\n\n" + filledIn(command.details) + "\n" + std::string(ExitStatuses);
    write(stdout, text);
}

// Messages name files and titles from outside the vault, shown so that none can steer the
// terminal.
void complain(std::string_view sentence) {
    write(stderr, text::withControlsShown(sentence) + "\n");
}

// The match is exact, letter case included. The pointer leads into the static table, so it stays
// valid after the return.
const Command* find(std::string_view name) {
    for (const Command& command : commands()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

} // namespace

void say(std::string_view line) {
    // The newline is added after the conversion, so it ends the line whatever the text held.
    write(stdout, text::withControlsShown(line) + "\n");
}

void warn(std::string_view line) {
    complain(line);
}

int run(int argc, const char* const* argv) {
    const std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
    try {
        if (args.empty()) {
            throw UsageError("Name a command; see tollivar-cli --help.");
        }
        const std::string_view name = args[0];
        if (name == "--help" || name == "-h" || name == "help") {
            printOverview();
            return Success;
        }
        if (name == "--version") {
            say("tollivar-cli " + std::string(Version));
            return Success;
        }
        const Command* command = find(name);
        if (command == nullptr) {
            throw UsageError("There is no command \"" + std::string(name) +
                             "\"; see tollivar-cli --help.");
        }
        const Arguments parsed =
            Arguments::parse(command->name, args.subspan(1), command->options, command->positionals,
                             command->optionalPositionals);
        // Answered before the command runs, so help asks for no credentials.
        if (parsed.helpAsked()) {
            printHelp(*command);
            return Success;
        }
        Input input;
        const int status = command->run(parsed, input);
        // write ignores what fwrite returns and stdout may still hold buffered text, so a failure
        // such as a full disk may first show at this flush. Failed then replaces the command's own
        // status.
        if (std::fflush(stdout) != 0) {
            complain("The output could not be written.");
            return Failed;
        }
        return status;
    } catch (const Refusal& refusal) {
        complain(refusal.what());
        return Refused;
    } catch (const UsageError& error) {
        complain(error.what());
        return Failed;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception too, so its clause has to stand before the general
        // one for this sentence to be used.
        complain("Tollivar ran out of memory.");
        return Failed;
    } catch (const std::exception& failure) {
        // Engine messages are written for the user and never carry a secret.
        complain(failure.what());
        return Failed;
    }
}

} // namespace tollivar::cli
