#include "cli/Cli.h"
#include "platform/Hardening.h"
#include "platform/Memory.h"

#include <clocale>

int main(int argc, char** argv) {
    tollivar::hardenProcess();
    tollivar::keepFreedMemory();
    // Texts go in and out as UTF-8 whatever the locale says; the character type is the one
    // part of the user's locale the C library needs, and the cheapest to load.
    std::setlocale(LC_CTYPE, "");
    return tollivar::cli::run(argc, argv);
}
