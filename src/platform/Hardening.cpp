#include "platform/Hardening.h"

#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace tollivar {

void hardenProcess() noexcept {
#if defined(__linux__)
    // A crash must not write the master key or opened entries to disk.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // Also keeps /proc/<pid>/mem and ptrace from other processes of the user.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

} // namespace tollivar
