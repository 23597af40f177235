#include "cipher/Alphabet.h"

namespace tollivar {

std::size_t findOutsideAlphabet(std::string_view text) noexcept {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (alphabetPosition(text[i]) < 0) {
            return i;
        }
    }
    return std::string_view::npos;
}

} // namespace tollivar
