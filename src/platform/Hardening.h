#pragma once

namespace tollivar {

// Keeps secrets in this process's memory out of core dumps and away from other processes
// of the same user: no core file, and not attachable by a debugger that is not root.
// Programs call it first thing in main. Does nothing where the system has no such switch.
void hardenProcess() noexcept;

} // namespace tollivar
