#include "platform/Transliterate.h"

#include "platform/Icu.h"
#include "platform/Text.h"

#include <cstdint>

namespace tollivar {

struct AsciiTransliterator::Impl {
    std::unique_ptr<icu::Transliteration> transliterator;
};

AsciiTransliterator::AsciiTransliterator() : impl_(std::make_unique<Impl>()) {}

AsciiTransliterator::~AsciiTransliterator() = default;

std::string AsciiTransliterator::operator()(std::string_view utf8) {
    // Past ICU's length limit a text is left as it is: it cannot be stored anyway.
    if (text::isAscii(utf8) || utf8.size() > INT32_MAX) {
        return std::string(utf8);
    }
    if (!impl_->transliterator) {
        impl_->transliterator = std::make_unique<icu::Transliteration>("Any-Latin; Latin-ASCII");
    }
    return (*impl_->transliterator)(utf8);
}

} // namespace tollivar
