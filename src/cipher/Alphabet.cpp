/*
 * Finds the first byte the cipher cannot take and words the error about it. findOutsideAlphabet
 * gives a byte index, and the two message functions expect such an index: they turn it into a
 * character number for the user, so a multi-byte character counts once.
 */
#include "cipher/Alphabet.h"

#include "platform/Text.h"

namespace tollivar {

namespace {

// "The notes hold", "The title holds".
std::string holds(std::string_view what) {
    return "The " + std::string(what) + (what == "notes" ? " hold " : " holds ");
}

} // namespace

std::size_t findOutsideAlphabet(std::string_view text) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (alphabetPosition(text[i]) < 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string outsideAlphabetMessage(std::string_view what, std::string_view text,
                                   std::size_t byteIndex) {
    return holds(what) + text::describeCharacter(text, byteIndex) + " at character " +
           std::to_string(text::characterNumber(text, byteIndex)) +
           ", which cannot be stored: only English letters, digits, ASCII punctuation and the "
           "space can.";
}

std::string secretOutsideAlphabetMessage(std::string_view what, std::string_view text,
                                         std::size_t byteIndex) {
    // A control character is named, as no one picks one for a password; any other is not.
    const bool control = static_cast<unsigned char>(text[byteIndex]) < 0x80;
    // Relies on byteIndex pointing at a byte outside the alphabet: every printable ASCII character
    // is in it, so what is left below 0x80 is a control character.
    return holds(what) + (control ? text::describeCharacter(text, byteIndex) : "a character") +
           " at character " + std::to_string(text::characterNumber(text, byteIndex)) +
           " that cannot be stored: only English letters, digits, ASCII punctuation and the "
           "space can.";
}

} // namespace tollivar
