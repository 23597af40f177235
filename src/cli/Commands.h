#pragma once

#include "cli/Arguments.h"
#include "cli/SecretInput.h"

#include <span>
#include <string_view>

namespace tollivar::cli {

// Each command returns its exit status; a refusal or a failure it throws instead.
using CommandFunction = int (*)(const Arguments& args, Input& input);

struct Command {
    std::string_view name;
    std::string_view synopsis; // the arguments, after the command's name
    std::string_view summary;  // one line for the list of commands
    std::string_view details;  // the rest of the command's --help
    std::span<const KnownOption> options;
    std::size_t positionals;
    CommandFunction run;
    // Plain arguments that may follow the required ones.
    std::size_t optionalPositionals = 0;
};

std::span<const Command> commands();

int signupCommand(const Arguments& args, Input& input);
int passwdCommand(const Arguments& args, Input& input);
int lsCommand(const Arguments& args, Input& input);
int showCommand(const Arguments& args, Input& input);
int addCommand(const Arguments& args, Input& input);
int editCommand(const Arguments& args, Input& input);
int rmCommand(const Arguments& args, Input& input);
int searchCommand(const Arguments& args, Input& input);
int generateCommand(const Arguments& args, Input& input);
int exportCommand(const Arguments& args, Input& input);
int importCommand(const Arguments& args, Input& input);
int backupCommand(const Arguments& args, Input& input);
int restoreCommand(const Arguments& args, Input& input);
int verifyCommand(const Arguments& args, Input& input);
int importCsvCommand(const Arguments& args, Input& input);
int exportCsvCommand(const Arguments& args, Input& input);
int auditCommand(const Arguments& args, Input& input);
int totpCommand(const Arguments& args, Input& input);
int mergeCommand(const Arguments& args, Input& input);
int browserCommand(const Arguments& args, Input& input);

// One line of output for people, on standard output.
void say(std::string_view line);
// One line on standard error, for what goes wrong beside the output.
void warn(std::string_view line);

// Says on standard error how strong a password just generated is, so that standard output
// holds the password alone. userWords: the entry's title and user name, if any.
void tellStrength(std::string_view password, std::span<const std::string_view> userWords = {});

// Says on standard error how strong a master password being chosen is, and why it matters:
// it alone guards the vault's files and their backup. A weak one is taken all the same.
void tellMasterStrength(std::string_view password, std::string_view user);

} // namespace tollivar::cli
