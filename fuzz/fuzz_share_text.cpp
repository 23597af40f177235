// The opened text of a share file, as the import takes it apart: two blocks of lines, each
// line an enciphered text, the share separator and the setting it was enciphered under.
#include "FuzzSupport.h"

#include "entries/Rules.h"
#include "formats/ShareFile.h"
#include "platform/Errors.h"
#include "support/ShareTexts.h"

#include <algorithm>
#include <iterator>

using namespace tollivar;

namespace {

bool storable(const std::string& name) {
    return rules::storableRule("recipient name", name, false).ok();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> recipients, entries;
    try {
        const share::ShareText share(fuzz::asText(data, size));
        recipients = share.recipients();
        entries = share.entries();
    } catch (const Error&) {
        return 0;
    }
    // The reader takes any recipient name the cipher gives, the writer only those a user name
    // can be: a name it cannot store is refused, with nothing written.
    std::vector<std::string> kept;
    std::copy_if(recipients.begin(), recipients.end(), std::back_inserter(kept), storable);
    if (kept.size() != recipients.size()) {
        bool refused = false;
        try {
            share::buildShareText(entries, recipients);
        } catch (const Error&) {
            refused = true;
        }
        fuzz::require(refused, "a recipient name that cannot be stored is refused");
    }
    if (kept.empty()) {
        return 0; // a share is for one recipient at least
    }
    // What opened can be shared again, and opens the same from the new text.
    const std::string again = share::buildShareText(entries, kept);
    const share::ShareText reread(again);
    fuzz::require(reread.recipients() == kept, "recipients survive a new share text");
    fuzz::require(reread.entries() == entries, "entries survive a new share text");
    return 0;
}
