/*
 * Starts the messaging host for the browser. It answers --version and --help by itself; otherwise
 * it works out the caller from the arguments and the parent process and relays until a side
 * closes. Once relaying, standard output carries the framed messages, so its own notices go to
 * standard error.
 */
#include "host/Host.h"

#include "platform/Errors.h"
#include "platform/Hardening.h"
#include "platform/LocalSocket.h"

#include "Version.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    tollivar::hardenProcess();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::printf("tollivar-browser %s\n", std::string(tollivar::Version).c_str());
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--help") {
        std::puts("tollivar-browser: the browser extension's native messaging host. The browser\n"
                  "starts it; it relays the extension's messages to the running Tollivar.");
        return 0;
    }
    // A browser gone mid-write is an error to end on, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const tollivar::host::Caller caller =
            tollivar::host::callerOf(arguments, tollivar::host::parentProgram());
        // An unknown caller is still handed to relay, which answers each of its messages with an
        // error the extension can show and does not contact the desktop program.
        if (!caller.known) {
            std::fputs("tollivar-browser: started by an unknown extension; it is refused.\n",
                       stderr);
        }
        return tollivar::host::relay(caller, STDIN_FILENO, STDOUT_FILENO,
                                     tollivar::local::browserSocketPath());
    } catch (const tollivar::Error& failure) {
        std::fprintf(stderr, "tollivar-browser: %s\n", failure.what());
        return 1;
    }
}
