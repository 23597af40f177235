#pragma once

#include <stdexcept>

namespace tollivar::cli {

enum ExitStatus : int {
    Success = 0,
    Refused = 1, // a rule or the credentials said no
    Failed = 2,  // the command line was wrong, or something broke
    // The audit found passwords to change, for scripts to act on.
    NeedsAttention = 3,
};

// A rule or the credentials refused; the message is the one sentence the user sees.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The command line or the input lines do not fit the command.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tollivar::cli
