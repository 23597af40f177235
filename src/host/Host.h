#pragma once

#include <string>
#include <string_view>
#include <vector>

// The browser's native messaging host: a relay between the extension, on standard input and
// output, and the desktop program's socket. It holds no secret and reads no vault file.
namespace tollivar::host {

inline constexpr std::string_view ChromiumOrigin =
    "chrome-extension://gekgcjjghjpgpcehicjhmmagamgcpcoc/";
inline constexpr std::string_view FirefoxId = "browser@tollivar.app";

// Who started the host, from its arguments; known is false for any other caller.
struct Caller {
    bool known = false;
    std::string browser;   // "Chromium", "Google Chrome" or "Firefox"
    std::string extension; // the origin or the ID
};

// parentProgram is the file name of the parent's executable, which tells Chrome from Chromium.
Caller callerOf(const std::vector<std::string>& arguments, std::string_view parentProgram);

// The file name of the parent process's executable, or of its command when that is hidden.
std::string parentProgram();

// Relays until either side closes; the exit status.
int relay(const Caller& caller, int browserIn, int browserOut, const std::string& socketPath);

} // namespace tollivar::host
