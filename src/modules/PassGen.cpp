/*
 * Adapts the generator and the size rule to the input fields, and paints a field's look through
 * InputLook.
 */
#include "modules/PassGen.h"

#include "entries/PasswordGenerator.h"
#include "entries/Rules.h"

namespace PassGen {

std::string PasswordGen(int n) {
    return tollivar::generatePassword(n);
}

bool PassCheck(std::string_view text) {
    // The rule says ok for acceptable text, so the negation makes true mean "refuse".
    return !tollivar::rules::sizeRule(text).ok();
}

void ColorChange(tollivar::InputLook& n, bool error, const std::string& error_text,
                 tollivar::Rgba color) {
    if (error) {
        n.setBackgroundColor(tollivar::colors::ErrorBackground);
        n.setHintTextColor(tollivar::colors::ErrorHintText);
        n.setCursorColor(tollivar::colors::ErrorCursor);
    } else {
        // The color argument counts just here; the error look has its own fixed background.
        n.setBackgroundColor(color);
        n.setHintTextColor(tollivar::colors::NormalHintText);
        n.setCursorColor(tollivar::colors::Accent);
    }
    n.setHintText(error_text);
}

} // namespace PassGen
