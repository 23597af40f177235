#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// ICU, loaded when first needed: most commands meet no text beyond ASCII, and loading it
// with the program would cost every command's start about 2.5 ms. Every function throws
// tollivar::Error when ICU cannot be loaded, all with the same sentence.
namespace tollivar::icu {

// The code point's own lower-case mapping.
std::int32_t toLower(std::int32_t point);

// Whether the code point is a decimal digit of any script, and which.
bool isDigit(std::int32_t point);
int digitValue(std::int32_t point);

// A transliteration by ICU identifier ("Any-Latin; Latin-ASCII"), opened once and used for
// many texts.
class Transliteration {
public:
    explicit Transliteration(std::string_view id);
    ~Transliteration();
    Transliteration(const Transliteration&) = delete;
    Transliteration& operator=(const Transliteration&) = delete;

    // utf8 must be valid UTF-8.
    std::string operator()(std::string_view utf8) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tollivar::icu
