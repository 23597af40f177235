#pragma once

#include <array>
#include <span>
#include <string_view>

// How hard a password is to guess, as the zxcvbn estimator judges it: the one wrapper over
// libzxcvbn, for the audit, the command line and the interface alike.
namespace tollivar::strength {

enum class Score { VeryWeak = 0, Weak, Fair, Strong, VeryStrong };

inline constexpr int Steps = 5;

// The thresholds, in guesses, and the one place that states them: a score holds up to the
// number of guesses that ends it. An attacker online gets a few guesses a second, one with a
// stolen hash of a fast kind some ten billion: 10^6 falls online within days, 10^12 offline
// within minutes, 10^18 within years, and 10^24 outlasts any attacker.
inline constexpr std::array<double, Steps - 1> Log10GuessesBelow = {6, 12, 18, 24};

// Below this score a password is one to change.
inline constexpr Score Enough = Score::Strong;

struct Estimate {
    // zxcvbn's entropy, in bits, and the guesses it stands for (2 to that power), as a
    // power of ten.
    double bits = 0;
    double log10Guesses = 0;
    Score score = Score::VeryWeak;

    bool enough() const noexcept { return score >= Enough; }
};

// Estimates a password. userWords (an entry's title and user name, say) count as words an
// attacker tries first; empty ones are left out. The password may hold any bytes but NUL,
// where it is cut; every copy made of it here is wiped.
Estimate estimate(std::string_view password, std::span<const std::string_view> userWords = {});

Score scoreFor(double log10Guesses) noexcept;

// "very weak", "weak", "fair", "strong", "very strong".
std::string_view word(Score score) noexcept;

} // namespace tollivar::strength
