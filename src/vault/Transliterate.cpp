/*
 * Turns UTF-8 text into ASCII with ICU, creating the transliterator at the first text that needs
 * it and keeping it for later calls. Text that is already ASCII never reaches ICU.
 */
#include "vault/Transliterate.h"

#include "cipher/Errors.h"
#include "cipher/Text.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace tollivar {

struct AsciiTransliterator::Impl {
    std::unique_ptr<icu::Transliterator> transliterator;
};

AsciiTransliterator::AsciiTransliterator() : impl_(std::make_unique<Impl>()) {}

// Defined after Impl is complete, since deleting an Impl needs its full type.
AsciiTransliterator::~AsciiTransliterator() = default;

std::string AsciiTransliterator::operator()(std::string_view utf8) {
    // Past ICU's length limit a text is left as it is: it cannot be stored anyway.
    if (text::isAscii(utf8) || utf8.size() > INT32_MAX) {
        return std::string(utf8);
    }
    if (!impl_->transliterator) {
        UErrorCode status = U_ZERO_ERROR;
        impl_->transliterator.reset(
            icu::Transliterator::createInstance("Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status) || !impl_->transliterator) {
            // Emptied before the throw, so the next call tries to create it again.
            impl_->transliterator.reset();
            throw Error(std::string("The transliteration into ASCII letters is not available: "
                                    "ICU says ") +
                        u_errorName(status) + ".");
        }
    }
    // The size check above keeps this cast from overflowing.
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
    impl_->transliterator->transliterate(text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace tollivar
