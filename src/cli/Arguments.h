#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tollivar::cli {

struct KnownOption {
    std::string_view name; // "-u" or "--to"
    bool takesValue;
};

// One command's arguments: a fixed number of plain arguments and the options it knows, in
// any order. "--" ends the options, so that a title may begin with a dash.
class Arguments {
public:
    // Throws UsageError; a "-h" or "--help" before "--" wins over every other mistake.
    static Arguments parse(std::string_view command, std::span<const char* const> args,
                           std::span<const KnownOption> options, std::size_t positionals,
                           std::size_t optionalPositionals = 0);

    bool helpAsked() const { return help_; }
    const std::string& positional(std::size_t i) const { return positionals_.at(i); }
    std::size_t positionalCount() const { return positionals_.size(); }
    std::optional<std::string> value(std::string_view option) const;
    bool flag(std::string_view option) const;

private:
    bool help_ = false;
    std::vector<std::string> positionals_;
    std::map<std::string, std::string, std::less<>> options_;
};

} // namespace tollivar::cli
