/*
 * Runs zxcvbn over a wiped copy of the password, turns its bits into a power of ten and places
 * that on the five-step scale.
 */
#include "entries/Strength.h"

#include "platform/Crypto.h"

#include <zxcvbn.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tollivar::strength {

namespace {

// log10(2): bits to powers of ten.
constexpr double Log10Of2 = 0.30102999566398119521;

} // namespace

Estimate estimate(std::string_view password, std::span<const std::string_view> userWords) {
    // zxcvbn reads C strings: the copy is the one this function makes, and wipes.
    std::string text(password.substr(0, password.find('\0')));
    const crypto::WipeOnExit wipeText(text);

    std::vector<std::string> words;
    words.reserve(userWords.size());
    for (const std::string_view word : userWords) {
        if (const std::string_view kept = word.substr(0, word.find('\0')); !kept.empty()) {
            words.emplace_back(kept);
        }
    }
    // These pointers lead into the strings of words, so words must stay unchanged until the match
    // is done.
    std::vector<const char*> dictionary;
    dictionary.reserve(words.size() + 1);
    for (const std::string& word : words) {
        dictionary.push_back(word.c_str());
    }
    // The null pointer is how ZxcvbnMatch finds the end of the list.
    dictionary.push_back(nullptr);

    Estimate result;
    result.bits = std::max(0.0, ZxcvbnMatch(text.c_str(), dictionary.data(), nullptr));
    result.log10Guesses = result.bits * Log10Of2;
    result.score = scoreFor(result.log10Guesses);
    return result;
}

Score scoreFor(double log10Guesses) noexcept {
    int step = 0;
    // A value equal to a threshold takes the higher step. 40 bits are about 10^12.04 guesses: that
    // passes 6 and 12 and stops at 18, giving step 2, Fair.
    while (step < Steps - 1 && log10Guesses >= Log10GuessesBelow[static_cast<std::size_t>(step)]) {
        ++step;
    }
    return static_cast<Score>(step);
}

std::string_view word(Score score) noexcept {
    switch (score) {
    case Score::VeryWeak:
        return "very weak";
    case Score::Weak:
        return "weak";
    case Score::Fair:
        return "fair";
    case Score::Strong:
        return "strong";
    case Score::VeryStrong:
        return "very strong";
    }
    return "very weak";
}

} // namespace tollivar::strength
