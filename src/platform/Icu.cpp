/*
 * Finds ICU at run time instead of linking to it: the first use opens two shared libraries, looks
 * up functions by their versioned names and keeps them in one table, which later uses fetch under
 * a mutex. The code point queries are single calls through that table. A transliteration turns
 * UTF-8 into UTF-16, rewrites it in place and turns the result back into UTF-8, wiping its UTF-16
 * buffers when it ends. ICU's failures are thrown as Error.
 */
#include "platform/Icu.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FaultSeams.h"

#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include <algorithm>
#include <mutex>

// ICU's headers give every function its versioned name; these spell the same names.
#define TOLLIVAR_ICU_TEXT(x) #x
// Two steps, because # does not expand its operand: the outer macro expands x first, so with ICU
// 74 headers u_tolower becomes "u_tolower_74" and not the bare name.
#define TOLLIVAR_ICU_NAME(x) TOLLIVAR_ICU_TEXT(x)

namespace tollivar::icu {

namespace {

struct Functions {
    decltype(&::u_tolower) toLower = nullptr;
    decltype(&::u_isdigit) isDigit = nullptr;
    decltype(&::u_charDigitValue) digitValue = nullptr;
    decltype(&::u_strFromUTF8) fromUtf8 = nullptr;
    decltype(&::u_strToUTF8) toUtf8 = nullptr;
    decltype(&::u_errorName) errorName = nullptr;
    decltype(&::utrans_openU) open = nullptr;
    decltype(&::utrans_transUChars) transliterate = nullptr;
    decltype(&::utrans_close) close = nullptr;
};

// The headers' major version is joined on, so headers of ICU 74 ask for libicuuc.so.74, the
// library whose symbols carry the same suffix.
constexpr const char* CommonLibrary = "libicuuc.so." TOLLIVAR_ICU_NAME(U_ICU_VERSION_MAJOR_NUM);
constexpr const char* I18nLibrary = "libicui18n.so." TOLLIVAR_ICU_NAME(U_ICU_VERSION_MAJOR_NUM);

// What every use says when ICU cannot be had, whichever use it is.
[[noreturn]] void missing(const std::string& why) {
    throw Error("Tollivar needs the Unicode library ICU (" + std::string(CommonLibrary) +
                ") for text beyond ASCII, and it could not be loaded (" + why +
                "). Install the package that holds it, then try again.");
}

void* openLibrary(const char* name) {
    const bool pretending = icuPretendsMissing();
    // Kept for the life of the process, as a library linked in would be.
    void* library = pretending ? nullptr : ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        missing(pretending ? "left out for a test" : ::dlerror());
    }
    return library;
}

template <class Function>
void find(void* library, const char* name, Function& function) {
    // dlsym gives an untyped pointer and the cast takes its type from the field, so nothing checks
    // that name and field belong together; each pair in load() must match.
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr) {
        missing(std::string("it lacks ") + name);
    }
}

Functions load() {
    Functions f;
    void* common = openLibrary(CommonLibrary);
    find(common, TOLLIVAR_ICU_NAME(u_tolower), f.toLower);
    find(common, TOLLIVAR_ICU_NAME(u_isdigit), f.isDigit);
    find(common, TOLLIVAR_ICU_NAME(u_charDigitValue), f.digitValue);
    find(common, TOLLIVAR_ICU_NAME(u_strFromUTF8), f.fromUtf8);
    find(common, TOLLIVAR_ICU_NAME(u_strToUTF8), f.toUtf8);
    find(common, TOLLIVAR_ICU_NAME(u_errorName), f.errorName);
    void* i18n = openLibrary(I18nLibrary);
    find(i18n, TOLLIVAR_ICU_NAME(utrans_openU), f.open);
    find(i18n, TOLLIVAR_ICU_NAME(utrans_transUChars), f.transliterate);
    find(i18n, TOLLIVAR_ICU_NAME(utrans_close), f.close);
    return f;
}

std::mutex loading;
bool ready = false;

const Functions& functions() {
    // A failed load throws and is tried again at the next use.
    static Functions loaded;
    const std::lock_guard lock(loading);
    // Asked at every use, so a test can make ICU vanish even after it was loaded.
    if (icuPretendsMissing()) {
        missing("left out for a test");
    }
    if (!ready) {
        loaded = load();
        // Set only after load() returns, so a throw leaves it false. The table is not written
        // again after this, so the returned reference stays good once the lock is released.
        ready = true;
    }
    return loaded;
}

// Takes the table's lock through functions(), so nothing that runs inside load() may call it.
[[noreturn]] void fail(const char* what, UErrorCode status) {
    throw Error(std::string(what) + ": ICU says " + functions().errorName(status) + ".");
}

// UTF-16 copies of what may be secret, wiped once used.
struct WipedUnits {
    // A reference, so the wipe covers the string's storage and size as they are at the end, after
    // any growth. Declare the guard after its string, so that it is destroyed first.
    std::u16string& units;
    ~WipedUnits() { crypto::cleanse(units.data(), units.size() * sizeof(char16_t)); }
};

std::u16string toUtf16(std::string_view utf8) {
    const Functions& f = functions();
    std::u16string text(utf8.size(), u'\0'); // UTF-16 never takes more units than UTF-8 bytes
    std::int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    f.fromUtf8(text.data(), static_cast<std::int32_t>(text.size()), &length, utf8.data(),
               static_cast<std::int32_t>(utf8.size()), &status);
    // ASCII text fills the buffer to its last unit; ICU then only warns that no terminator fitted,
    // and U_FAILURE does not count warnings.
    if (U_FAILURE(status)) {
        fail("A text could not be read as UTF-8", status);
    }
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

std::int32_t toLower(std::int32_t point) {
    return functions().toLower(point);
}

bool isDigit(std::int32_t point) {
    return functions().isDigit(point) != 0;
}

int digitValue(std::int32_t point) {
    return functions().digitValue(point);
}

struct Transliteration::Impl {
    UTransliterator* handle = nullptr;
};

Transliteration::Transliteration(std::string_view id) : impl_(std::make_unique<Impl>()) {
    const Functions& f = functions();
    const std::u16string name = toUtf16(id);
    UErrorCode status = U_ZERO_ERROR;
    impl_->handle = f.open(name.data(), static_cast<std::int32_t>(name.size()), UTRANS_FORWARD,
                           nullptr, 0, nullptr, &status);
    if (U_FAILURE(status) || impl_->handle == nullptr) {
        fail("The transliteration into ASCII letters is not available", status);
    }
}

Transliteration::~Transliteration() {
    if (impl_->handle != nullptr) {
        functions().close(impl_->handle);
    }
}

std::string Transliteration::operator()(std::string_view utf8) const {
    const Functions& f = functions();
    std::u16string original = toUtf16(utf8);
    const WipedUnits wipeOriginal{original};
    const auto length = static_cast<std::int32_t>(original.size());
    // A transliteration may grow a text many times over (one Han character becomes a
    // syllable): a buffer that turns out short is grown and the text done again.
    std::u16string text(original.size() * 4 + 16, u'\0');
    const WipedUnits wipeText{text};
    for (;;) {
        // ICU works in place, and a try that ran short may leave the text partly changed, so each
        // try starts from the original.
        std::copy(original.begin(), original.end(), text.begin());
        std::int32_t textLength = length;
        std::int32_t limit = length;
        UErrorCode status = U_ZERO_ERROR;
        f.transliterate(impl_->handle, text.data(), &textLength,
                        static_cast<std::int32_t>(text.size()), 0, &limit, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR ||
            (U_SUCCESS(status) && textLength > static_cast<std::int32_t>(text.size()))) {
            // Growing may move the text and free the old storage, so the wipe comes first.
            crypto::cleanse(text.data(), text.size() * sizeof(char16_t));
            // Three units start with room for 28; if 40 are needed, max(56, 41) gives 56, and if
            // 100 are needed, 101.
            text.resize(
                std::max<std::size_t>(text.size() * 2, static_cast<std::size_t>(textLength) + 1));
            continue;
        }
        if (U_FAILURE(status)) {
            fail("A text could not be transliterated", status);
        }
        // A UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair makes four from two
        // units, within its six.
        std::string out(static_cast<std::size_t>(textLength) * 3, '\0');
        std::int32_t outLength = 0;
        status = U_ZERO_ERROR;
        f.toUtf8(out.data(), static_cast<std::int32_t>(out.size()), &outLength, text.data(),
                 textLength, &status);
        if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) {
            fail("A transliterated text could not be written as UTF-8", status);
        }
        out.resize(static_cast<std::size_t>(outLength));
        return out;
    }
}

} // namespace tollivar::icu
