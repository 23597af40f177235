#pragma once

#include "platform/FileIO.h"
#include "vault/VaultPaths.h"

#include <cstdint>
#include <string>

namespace tollivar::testing {

// The journal an earlier build left while it appended to path in place, from length on: a
// kill then left it beside a file longer than that.
inline void writeAppendJournal(const VaultPaths& paths, const std::string& path,
                               std::uint64_t length) {
    const std::string relative = path.substr(paths.home().size() + 1);
    writeFileAtomically(paths.journal(), "Tollivar append 1\n" + relative + "\t" +
                                             std::to_string(length) + "\nend\n");
}

} // namespace tollivar::testing
