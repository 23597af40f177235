#pragma once

namespace tollivar {

// Asks the C library to keep the memory a large change frees for the next batch, rather
// than give it back to the system and fault it in again page by page (12–15 µs a page on
// some virtual machines: a rewrite's half-megabyte buffers would cost more than their
// work). Freed secrets are wiped before they are freed, so keeping the pages exposes
// nothing. Programs call it at start, with hardenProcess().
void keepFreedMemory() noexcept;

} // namespace tollivar
