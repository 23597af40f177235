/*
 * Turns a broken rule into a Refusal, which run reports, and brings an entry to the four fields
 * that the commands index.
 */
#include "cli/EntryRules.h"

#include "cli/Status.h"

#include <algorithm>

namespace tollivar::cli {

void require(const rules::Verdict& verdict) {
    if (!verdict.ok()) {
        throw Refusal(rules::message(verdict));
    }
}

int generatorSize(std::string_view text) {
    int size = 0;
    require(rules::sizeRule(text, &size));
    return size;
}

FieldList fourFields(const FieldList& entry) {
    // The minimum keeps the copy inside a shorter entry: two texts give those two and two empty
    // ones.
    FieldList four(entry.begin(), entry.begin() + std::min<std::ptrdiff_t>(4, entry.size()));
    four.resize(4);
    return four;
}

} // namespace tollivar::cli
