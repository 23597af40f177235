/*
 * Checks typed texts against the limits in Rules.h and turns refusals into sentences. Each rule
 * tests its conditions in a fixed order and returns at the first one broken, so a Verdict carries
 * one reason even where several apply. The two storable rules share the helper storable(), which
 * words a bad character itself and leaves the field separator to message(). Nothing is kept
 * between calls, so the rules can be asked in any order.
 */
#include "entries/Rules.h"

#include "cipher/Alphabet.h"
#include "platform/Errors.h"
#include "platform/Icu.h"
#include "platform/Text.h"

#include <algorithm>

namespace tollivar::rules {

namespace {

Verdict refused(Reason reason, std::string subject = {}, std::string detail = {}) {
    return Verdict{reason, std::move(subject), std::move(detail)};
}

} // namespace

// The order of the tests decides which reason is reported. With "abcdefgh" as both user name and
// password and "x" as confirmation, the answer is MasterPasswordIsUserName; the confirmation is
// not looked at.
Verdict signUpRule(std::string_view user, std::string_view password,
                   std::string_view confirmation) {
    const std::size_t nameLength = text::codePointCount(user);
    if (nameLength < UserNameMinimum || nameLength > UserNameMaximum) {
        return refused(Reason::UserNameLength);
    }
    if (user.find(',') != std::string_view::npos) {
        return refused(Reason::UserNameComma);
    }
    if (text::codePointCount(password) < MasterPasswordMinimum) {
        return refused(Reason::MasterPasswordShort);
    }
    // Compared byte for byte, so a password that differs from the name only in letter case passes.
    if (password == user) {
        return refused(Reason::MasterPasswordIsUserName);
    }
    if (password != confirmation) {
        return refused(Reason::ConfirmationDiffers);
    }
    return {};
}

// Nothing is trimmed before counting: blanks count towards the length, and a title of three spaces
// passes.
Verdict titleLengthRule(std::string_view title) {
    const std::size_t length = text::codePointCount(title);
    if (length < TitleMinimum || length > TitleMaximum) {
        return refused(Reason::TitleLength);
    }
    return {};
}

Verdict passwordPresentRule(std::string_view password) {
    return password.empty() ? refused(Reason::PasswordEmpty) : Verdict{};
}

// size is written only once the value is accepted, so after a refusal the caller's number is
// unchanged. Leading zeros do no harm: "0012" gives 12.
Verdict sizeRule(std::string_view text, int* size) {
    if (text.empty() || !text::isValidUtf8(text)) {
        return Verdict{Reason::SizeInvalid, {}, {}};
    }
    // Any value past the maximum is refused alike, so it stops growing there: a long run of
    // digits cannot overflow.
    int value = 0;
    // The loop has no step of its own: nextCodePoint moves i past the character it reads.
    for (std::size_t i = 0; i < text.size();) {
        const std::int32_t point = text::nextCodePoint(text, i);
        // -1 marks a character that is no digit. ASCII is settled here without ICU, so signs,
        // blanks and points are refused at once and ICU is asked only about characters from 0x80
        // up.
        int digit = point >= '0' && point <= '9' ? point - '0' : -1;
        if (digit < 0 && point >= 0x80) {
            digit = icu::isDigit(point) ? icu::digitValue(point) : -1;
        }
        if (digit < 0) {
            return Verdict{Reason::SizeInvalid, {}, {}};
        }
        // The largest value this can reach is 50 * 10 + 9 = 509. For "9999" it goes 9, 99 and then
        // stays at 99, which the range test below refuses.
        if (value <= SizeMaximum) {
            value = value * 10 + digit;
        }
    }
    if (value < SizeMinimum || value > SizeMaximum) {
        return Verdict{Reason::SizeInvalid, {}, {}};
    }
    if (size != nullptr) {
        *size = value;
    }
    return {};
}

// Builds its Verdict from empty strings, which need no allocation, as befits a noexcept function.
Verdict commonPasswordRule(std::string_view commonPassword) noexcept {
    if (text::codePointCount(commonPassword) < CommonPasswordMinimum) {
        return Verdict{Reason::CommonPasswordShort, {}, {}};
    }
    return {};
}

namespace {

// The first character the cipher cannot take, or else the first unit separator past the
// number allowed.
std::size_t firstUnstorable(std::string_view text, std::size_t unitSeparatorsAllowed) {
    const std::size_t outside = findOutsideAlphabet(text);
    std::size_t unit = text.find(StoredLineBreak);
    // Steps over the separators that are allowed. With separators at 4 and 9 and one allowed, unit
    // moves from 4 to 9 and 9 is reported; with two allowed it ends at npos.
    for (std::size_t seen = 0; unit != std::string_view::npos && seen < unitSeparatorsAllowed;
         ++seen) {
        unit = text.find(StoredLineBreak, unit + 1);
    }
    // npos is the largest std::size_t, so a search that found nothing loses to one that found a
    // position, and npos comes out only when both found nothing.
    return std::min(outside, unit);
}

// edited: the text replaces a stored one, in a dialog that shows its unit separators as
// line breaks.
Verdict storable(std::string_view what, std::string_view text, bool secret,
                 std::size_t unitSeparatorsAllowed, bool edited) {
    if (const std::size_t bad = firstUnstorable(text, unitSeparatorsAllowed);
        bad != std::string_view::npos) {
        // Only an edit of notes with one separator too many gets this sentence. A separator in
        // another field, or in a new entry, is reported below like any character outside the
        // alphabet.
        if (edited && what == "notes" && text[bad] == StoredLineBreak) {
            return refused(Reason::NotStorable, std::string(what),
                           "The notes hold a line break that was not there before, at "
                           "character " +
                               std::to_string(text::characterNumber(text, bad)) +
                               ": notes keep the line breaks an import brought, which an edit "
                               "may move or remove, but none can be added.");
        }
        return refused(Reason::NotStorable, std::string(what),
                       secret ? secretOutsideAlphabetMessage(what, text, bad)
                              : outsideAlphabetMessage(what, text, bad));
    }
    // Reached only when each character can be stored, so a text that breaks both rules is refused
    // as NotStorable.
    if (text.find(FieldSeparator) != std::string_view::npos) {
        return refused(Reason::HoldsFieldSeparator, std::string(what));
    }
    return {};
}

} // namespace

Verdict storableRule(std::string_view what, std::string_view text, bool secret) {
    return storable(what, text, secret, 0, false);
}

// Goes through the fields in order and stops at the first refusal. The name "notes" has to stay
// the same here, in storable() and in message(), which both compare with it to choose their
// wording.
Verdict storableEntryRule(const FieldList& entry, const FieldList* stored) {
    static constexpr const char* Names[] = {"title", "user name", "password", "notes"};
    for (std::size_t i = 0; i < entry.size(); ++i) {
        // Fields past the four named ones are called by their position from 1: index 4 becomes
        // "field 5".
        const std::string name = i < std::size(Names) ? Names[i] : "field " + std::to_string(i + 1);
        // The allowance comes from the stored field at the same position; it is 0 for a new entry
        // or where the stored one has fewer fields.
        const std::size_t kept =
            stored != nullptr && i < stored->size()
                ? static_cast<std::size_t>(
                      std::count((*stored)[i].begin(), (*stored)[i].end(), StoredLineBreak))
                : 0;
        if (Verdict verdict = storable(name, entry[i], i == 2, kept, stored != nullptr);
            !verdict.ok()) {
            return verdict;
        }
    }
    return {};
}

std::string message(const Verdict& verdict) {
    // Generic because the limits are of two types, std::size_t and int.
    const auto n = [](auto value) { return std::to_string(value); };
    switch (verdict.reason) {
    case Reason::Ok:
        return {};
    case Reason::UserNameLength:
        return "The user name must have " + n(UserNameMinimum) + " to " + n(UserNameMaximum) +
               " characters.";
    case Reason::UserNameComma:
        return "The user name must not hold a comma.";
    case Reason::MasterPasswordShort:
        return "The master password must have " + n(MasterPasswordMinimum) + " characters or more.";
    case Reason::MasterPasswordIsUserName:
        return "The master password must differ from the user name.";
    case Reason::ConfirmationDiffers:
        return "The two master passwords differ.";
    case Reason::TitleLength:
        return "The title must have " + n(TitleMinimum) + " to " + n(TitleMaximum) + " characters.";
    case Reason::TitleTaken:
        return "An entry titled \"" + verdict.subject +
               "\" exists already, whatever the letter case.";
    case Reason::PasswordEmpty:
        return "The password must not be empty.";
    case Reason::SizeInvalid:
        return "The password size must be a whole number from " + n(SizeMinimum) + " to " +
               n(SizeMaximum) + ".";
    case Reason::CommonPasswordShort:
        return "The common password must have " + n(CommonPasswordMinimum) + " characters or more.";
    case Reason::NotStorable:
        return verdict.detail;
    case Reason::HoldsFieldSeparator:
        return "The " + verdict.subject + (verdict.subject == "notes" ? " hold" : " holds") +
               " \"" + std::string(FieldSeparator) +
               "\", the text that Tollivar puts between the fields of a record, so it cannot "
               "be stored.";
    case Reason::VaultFilesExist:
        return verdict.detail;
    case Reason::WrongMasterPassword:
        return "Wrong credentials were entered.";
    case Reason::MasterPasswordUnchanged:
        return "The new master password is the one you have now; choose another.";
    }
    // With no default in the switch, a compiler that warns about unhandled enumerators can point
    // out a new Reason without a sentence. At run time such a Reason would end here and give the
    // same empty text as Ok.
    return {};
}

} // namespace tollivar::rules
