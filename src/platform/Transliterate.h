#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tollivar {

// Writes the letters of other alphabets with their nearest ASCII letters (é → e, ß → ss,
// Ж → Zh), through ICU's Any-Latin and Latin-ASCII transliterations; a character with no
// such form (an emoji, €) is left as it is. ICU is loaded on the first text beyond ASCII.
class AsciiTransliterator {
public:
    AsciiTransliterator();
    ~AsciiTransliterator();
    AsciiTransliterator(const AsciiTransliterator&) = delete;
    AsciiTransliterator& operator=(const AsciiTransliterator&) = delete;

    // utf8 must be valid UTF-8; ASCII comes back as it is.
    std::string operator()(std::string_view utf8);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tollivar
