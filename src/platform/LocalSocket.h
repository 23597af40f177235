#pragma once

#include <string>

// The Unix socket between the browser's native host and the desktop program.
namespace tollivar::local {

// $XDG_RUNTIME_DIR/tollivar/browser.socket, else /tmp/tollivar-<uid>/browser.socket.
std::string browserSocketPath();

// Listens at path, non-blocking: its folder made or checked to be this user's own, mode
// 0700 and not a link; a socket left by an earlier run replaced; the socket mode 0600.
// Throws Error when another process listens there, or the folder is not safe.
int listenAt(const std::string& path);
// The next connection waiting (non-blocking), or -1.
int acceptNext(int listening);
// Connects to path; -1 when nothing listens there.
int connectTo(const std::string& path);
// Whether the process at the other end of a connected socket runs as this user (SO_PEERCRED).
bool peerIsThisUser(int fd);

} // namespace tollivar::local
