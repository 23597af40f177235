/*
 * Sets up both ends of a Unix stream socket. The listening side makes or checks the folder, binds,
 * replaces a socket file that nobody answers on, then takes connections one at a time and can ask
 * the kernel whose process is at the other end; the connecting side only needs the same path.
 * Descriptors are held by a guard until they are handed out, and from then on the caller must
 * close them.
 */
#include "platform/LocalSocket.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace tollivar::local {

namespace {

// Reads errno, so call it before anything else can change it.
std::string because() {
    return std::string(std::strerror(errno)) + ".";
}

// False when path does not fit in a socket address.
bool addressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The name needs room for its terminating zero: with Linux's 108 bytes, 107 characters fit and
    // 108 do not.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A closed descriptor whatever way the function leaves.
struct Closer {
    int fd;
    ~Closer() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    int release() { return std::exchange(fd, -1); }
};

// Whether a process accepts connections at path: a socket file with no one behind it was
// left by a run that ended without removing it.
bool someoneListens(const std::string& path) {
    sockaddr_un address;
    // The result can go unchecked, because listenAt has already fitted this path into an address.
    addressOf(path, address);
    const Closer probe{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (probe.fd < 0) {
        throw Error("Could not make a socket: " + because());
    }
    if (::connect(probe.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    // A full queue still has a listener behind it.
    return errno == EAGAIN || errno == EINPROGRESS;
}

// The socket's folder, made when missing; throws when another user could reach into it.
void checkFolder(const std::string& folder) {
    // mkdir makes the last level only, so the parent must exist. A folder that was there already
    // is judged below and never changed.
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700); // the umask may have taken bits we need
    } else if (errno != EEXIST) {
        throw Error("Could not make the folder " + folder + ": " + because());
    }
    struct stat found {};
    // lstat looks at a link itself, where stat would follow it and report its target.
    if (::lstat(folder.c_str(), &found) != 0) {
        throw Error("Could not look at the folder " + folder + ": " + because());
    }
    if (S_ISLNK(found.st_mode)) {
        throw Error(folder + " is a link, not a folder. Remove it, and Tollivar makes the folder " +
                    "itself at its next start.");
    }
    if (!S_ISDIR(found.st_mode)) {
        throw Error(folder + " is not a folder. Remove it, and Tollivar makes the folder itself " +
                    "at its next start.");
    }
    if (found.st_uid != ::geteuid()) {
        throw Error("The folder " + folder + " belongs to another user. Remove it (as that user " +
                    "or root), and Tollivar makes its own at its next start.");
    }
    // No bit for group or others may be set: 0700 & 077 is 0, but 0750 & 077 is 050 and is
    // refused.
    if ((found.st_mode & 077) != 0) {
        throw Error("The folder " + folder + " is open to other users. Close it with chmod 700 " +
                    folder + ", then start Tollivar again.");
    }
}

} // namespace

std::string browserSocketPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/tollivar/browser.socket";
    }
    return "/tmp/tollivar-" + std::to_string(::geteuid()) + "/browser.socket";
}

int listenAt(const std::string& path) {
    sockaddr_un address;
    if (!addressOf(path, address)) {
        throw Error("The socket's path " + path + " is too long for a Unix socket; set " +
                    "XDG_RUNTIME_DIR to a shorter folder.");
    }
    const std::size_t slash = path.rfind('/');
    // Three cases: /a/b.socket gives /a, /b.socket keeps the slash and gives /, and b.socket gives
    // the working folder.
    checkFolder(slash == std::string::npos ? "." : path.substr(0, std::max<std::size_t>(slash, 1)));

    Closer listening{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (listening.fd < 0) {
        throw Error("Could not make a socket: " + because());
    }
    const auto* generic = reinterpret_cast<const sockaddr*>(&address);
    if (::bind(listening.fd, generic, sizeof address) != 0) {
        if (errno != EADDRINUSE) {
            throw Error("Could not make the socket " + path + ": " + because());
        }
        struct stat found {};
        if (::lstat(path.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode)) {
            throw Error(path + " is in the way and is not a socket. Remove it, then start " +
                        "Tollivar again.");
        }
        // Must come before the unlink, which would take the path away from a program still
        // answering there.
        if (someoneListens(path)) {
            throw Error("Another Tollivar already answers the browser extension on this " +
                        std::string("computer. Close it, or use that one."));
        }
        // A file already gone is fine. The failed bind left the descriptor unbound, so it can be
        // bound again.
        if ((::unlink(path.c_str()) != 0 && errno != ENOENT) ||
            ::bind(listening.fd, generic, sizeof address) != 0) {
            throw Error("Could not replace the old socket " + path + ": " + because());
        }
    }
    // The folder keeps others out until the mode is set.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(listening.fd, 16) != 0) {
        // Kept before unlink can overwrite errno.
        const std::string reason = because();
        ::unlink(path.c_str());
        throw Error("Could not listen at " + path + ": " + reason);
    }
    return listening.release();
}

int acceptNext(int listening) {
    for (;;) {
        // Linux does not pass the listener's flags on to accepted sockets, so they are asked for
        // here.
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
        // A connection given up before it was taken, or a signal: the next may be there.
        if (errno != EINTR && errno != ECONNABORTED) {
            // -1 stands for an empty queue as well as a real error; errno tells them apart.
            return -1;
        }
    }
}

int connectTo(const std::string& path) {
    sockaddr_un address;
    if (!addressOf(path, address)) {
        return -1;
    }
    Closer connection{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (connection.fd < 0) {
        return -1;
    }
    if (::connect(connection.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
        0) {
        return -1;
    }
    return connection.release();
}

bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // A failed or short answer counts as no: the uid is compared only once it has been filled in.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

} // namespace tollivar::local
