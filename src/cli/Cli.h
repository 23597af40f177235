#pragma once

namespace tollivar::cli {

// Runs one command line and gives the exit status.
int run(int argc, const char* const* argv);

} // namespace tollivar::cli
