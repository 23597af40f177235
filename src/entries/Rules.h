#pragma once

#include "entries/Entry.h"

#include <cstddef>
#include <string>
#include <string_view>

// The rules for what a user types, each written once, answering with the reason for a
// refusal; message() is the one catalogue that turns a reason into the program's sentence,
// for the command line and the interface alike.
namespace tollivar::rules {

inline constexpr std::size_t UserNameMinimum = 8;
inline constexpr std::size_t UserNameMaximum = 50;
inline constexpr std::size_t MasterPasswordMinimum = 8;
inline constexpr std::size_t TitleMinimum = 3;
inline constexpr std::size_t TitleMaximum = 30;
inline constexpr int SizeMinimum = 8;
inline constexpr int SizeMaximum = 50;
inline constexpr std::size_t CommonPasswordMinimum = 12;

enum class Reason {
    Ok,
    // sign-up
    UserNameLength,
    UserNameComma,
    MasterPasswordShort,
    MasterPasswordIsUserName,
    ConfirmationDiffers,
    // a new entry
    TitleLength,
    TitleTaken,
    PasswordEmpty,
    // the generator's size
    SizeInvalid,
    // a share
    CommonPasswordShort,
    // any text that is stored or enciphered
    NotStorable,
    HoldsFieldSeparator,
    // sign-up over what an earlier account left
    VaultFilesExist,
    // a change of master password
    WrongMasterPassword,
    MasterPasswordUnchanged,
};

// What a rule answered. subject names what the sentence is about where it needs one: the
// title that is taken; for NotStorable, detail is the whole sentence, made while the text was
// at hand (and naming no character of a secret); for VaultFilesExist, the vault that knows
// its files says it.
struct Verdict {
    Reason reason = Reason::Ok;
    std::string subject;
    std::string detail;

    bool ok() const noexcept { return reason == Reason::Ok; }
    // True when the rule was kept, as the checks that answer with a boolean say it.
    explicit operator bool() const noexcept { return ok(); }
};

// The first sign-up rule the texts break: user name length, comma, master password length,
// master password equal to the user name, confirmation. Lengths count code points.
Verdict signUpRule(std::string_view user, std::string_view password, std::string_view confirmation);

// A title of TitleMinimum to TitleMaximum characters; whether it is taken is the vault's to say.
Verdict titleLengthRule(std::string_view title);

Verdict passwordPresentRule(std::string_view password);

// A whole number from SizeMinimum to SizeMaximum written only with decimal digits, of any
// script. The value, when the rule is kept, goes to size. Throws Error, as every use of ICU
// does, when a digit beyond ASCII needs ICU and it cannot be loaded.
Verdict sizeRule(std::string_view text, int* size = nullptr);

Verdict commonPasswordRule(std::string_view commonPassword) noexcept;

// Whether a typed text can be stored and read back as typed: every character one the cipher
// takes, but the unit separator (U+001F), which only the program itself stores, and no field
// separator, at which a stored record is cut into fields. what names the text in the
// sentence.
Verdict storableRule(std::string_view what, std::string_view text, bool secret);

// The same for an entry's fields, named title, user name, password (secret) and notes. The
// unit separators of a field as stored (when stored is given) were put there by the program,
// for line breaks: an edit may keep as many as the stored field held, never more.
Verdict storableEntryRule(const FieldList& entry, const FieldList* stored = nullptr);

// The program's sentence for a refusal; empty for Ok.
std::string message(const Verdict& verdict);

} // namespace tollivar::rules
