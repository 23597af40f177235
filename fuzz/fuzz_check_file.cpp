// The program's own check file, tollivar.check, as the vault reads it: any bytes, and any
// lines under a check line that is right for them, so that the lines themselves are reached.
#include "FuzzSupport.h"

#include "cipher/CheckKey.h"
#include "cipher/Sealing.h"
#include "formats/CheckFile.h"

using namespace tollivar;

namespace {

const CheckKey& key() {
    static const CheckKey made(DeriveKey(fuzz::MasterPassword));
    return made;
}

void checkWhole(const ReadCheckFile& read) {
    if (read.state != CheckFileState::Whole) {
        return;
    }
    // What was read whole is written and read back to the same values.
    const ReadCheckFile again = parseCheckFile(checkFileText(read.values, key()), key());
    fuzz::require(again.state == CheckFileState::Whole, "a written check file reads whole");
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        const auto& a = read.values.accepted[i];
        const auto& b = again.values.accepted[i];
        fuzz::require(a.size() == b.size(), "every value comes back");
        for (std::size_t v = 0; v < a.size(); ++v) {
            fuzz::require(a[v].nonce == b[v].nonce && a[v].tag == b[v].tag &&
                              a[v].length == b[v].length &&
                              a[v].appended.size() == b[v].appended.size(),
                          "every value comes back as it was");
            for (std::size_t p = 0; p < a[v].appended.size(); ++p) {
                const CheckLink& x = a[v].appended[p];
                const CheckLink& y = b[v].appended[p];
                fuzz::require(x.end == y.end && x.nonce == y.nonce && x.tag == y.tag,
                              "every appended part comes back as it was");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    key();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    checkWhole(parseCheckFile(text, key()));
    checkWhole(parseCheckFile(withCheckLine(std::string(text), key(), crypto::GmacNonce{}), key()));
    return 0;
}
