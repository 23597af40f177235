// The opened text of a share file, as the import takes it apart: two blocks of lines, each
// line an enciphered text, the share separator and the setting it was enciphered under.
#include "FuzzSupport.h"

#include "formats/ShareFile.h"
#include "platform/Errors.h"

using namespace tollivar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> recipients, entries;
    try {
        const share::ShareText share(fuzz::asText(data, size));
        recipients = share.recipients();
        entries = share.entries();
    } catch (const Error&) {
        return 0;
    }
    // What opened can be shared again, and opens the same from the new text.
    const std::string again = share::buildShareText(entries, recipients);
    const share::ShareText reread(again);
    fuzz::require(reread.recipients() == recipients, "recipients survive a new share text");
    fuzz::require(reread.entries() == entries, "entries survive a new share text");
    return 0;
}
