/*
 * Sorts a command's words into plain arguments and options, checking each option against the table
 * the command passes in. A first pass looks only for a request for help; the second does the
 * sorting, and the number of plain arguments is checked last, once all are known. Mistakes leave
 * through usage() as a UsageError, so a returned object holds either a complete parse or just the
 * help flag.
 */
#include "cli/Arguments.h"

#include "cli/Status.h"
#include "platform/Text.h"

#include <algorithm>

namespace tollivar::cli {

namespace {

// Callers pass the sentence without a full stop, since the pointer to the help is joined on after
// it.
[[noreturn]] void usage(std::string_view command, const std::string& what) {
    throw UsageError(what + "; see tollivar-cli " + std::string(command) + " --help.");
}

// A lone "-" is a plain argument.
bool isOption(std::string_view arg) {
    return arg.size() > 1 && arg.front() == '-';
}

} // namespace

Arguments Arguments::parse(std::string_view command, std::span<const char* const> args,
                           std::span<const KnownOption> options, std::size_t positionals,
                           std::size_t optionalPositionals) {
    Arguments parsed;
    for (std::string_view arg : args) {
        if (arg == "--") {
            break;
        }
        // Looks at words without regard to their role, so "--to --help" asks for help even when
        // --to takes a value.
        if (arg == "-h" || arg == "--help") {
            parsed.help_ = true;
            return parsed;
        }
    }

    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (!text::isValidUtf8(arg)) {
            usage(command, "An argument is not UTF-8 text");
        }
        if (optionsEnded || !isOption(arg)) {
            parsed.positionals_.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        // Splits at the first "=" only: "--to=a=b" gives the value "a=b", and "--to=" an empty
        // one. Short options are not split, so "-u=x" is looked up whole.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != arg.npos) {
            name = arg.substr(0, eq);
            inlineValue = arg.substr(eq + 1);
        }
        const auto known = std::find_if(options.begin(), options.end(),
                                        [&](const KnownOption& o) { return o.name == name; });
        if (known == options.end()) {
            usage(command,
                  "The " + std::string(command) + " command has no option " + std::string(name));
        }
        if (parsed.options_.contains(name)) {
            usage(command, "The option " + std::string(name) + " is given twice");
        }
        std::string value;
        if (known->takesValue) {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // Takes the next word whatever it looks like, even "--" or one with a leading
                // dash; ++i keeps the loop from reading it again.
                value = args[++i];
                if (!text::isValidUtf8(value)) {
                    usage(command, "An argument is not UTF-8 text");
                }
            } else {
                usage(command, "The option " + std::string(name) + " needs a value");
            }
        } else if (inlineValue) {
            usage(command, "The option " + std::string(name) + " takes no value");
        }
        parsed.options_.emplace(name, std::move(value));
    }

    if (parsed.positionals_.size() < positionals) {
        usage(command, "The " + std::string(command) + " command needs " +
                           std::to_string(positionals) + " argument" +
                           (positionals == 1 ? "" : "s"));
    }
    if (const std::size_t most = positionals + optionalPositionals;
        parsed.positionals_.size() > most) {
        // With one argument needed and one optional, most is 2, the index of the first word too
        // many.
        usage(command, "Unexpected argument \"" + parsed.positionals_[most] + "\"");
    }
    return parsed;
}

// An option without a value is stored with an empty string, so nullopt means it was not given at
// all.
std::optional<std::string> Arguments::value(std::string_view option) const {
    const auto found = options_.find(option);
    if (found == options_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool Arguments::flag(std::string_view option) const {
    return options_.contains(option);
}

} // namespace tollivar::cli
