#include "vault/VaultLock.h"

#include "platform/FileIO.h"
#include "vault/FileSet.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <thread>

namespace tollivar {

namespace {

struct Held {
    int fd = -1;
    LockMode mode = LockMode::Shared;
    int depth = 0;
};

// The takings of this process, by lock file. The engine runs on one thread.
std::map<std::string, Held>& heldLocks() {
    static std::map<std::string, Held> held;
    return held;
}

// Waits for the lock until the deadline; false when it stayed taken.
bool takeBefore(int fd, int operation, std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            throw VaultError("The vault's lock file could not be locked: " +
                             std::string(std::strerror(errno)) + ".");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// What stands at the lock file's place when it is not an ordinary file, for a message.
std::string lockFileKind(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) {
        return "a link";
    }
    if (S_ISDIR(info.st_mode)) {
        return "a folder";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "a named pipe (FIFO)";
    }
    return S_ISREG(info.st_mode) ? std::string() : "not an ordinary file";
}

// The lock file, opened for locking; -1 for a read where the storage cannot be written, so
// that no lock can be made there and none is needed.
int openLockFile(const VaultPaths& paths, LockMode mode) {
    const std::string file = paths.lockFile();
    const auto refuseKind = [&](const struct stat& info) {
        if (const std::string kind = lockFileKind(info); !kind.empty()) {
            throw VaultError("The vault's lock file \"" + file + "\" is " + kind +
                             ". Tollivar needs an ordinary file there: move it away, and "
                             "Tollivar makes a new one.");
        }
    };
    // Without blocking: a named pipe or a device opens too, and is refused once open.
    constexpr int Flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | Flags, 0600);
    if (fd >= 0) {
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            refuseKind(info);
        }
        return fd;
    }
    const int error = errno;
    struct stat info {};
    const bool exists = ::lstat(file.c_str(), &info) == 0;
    if (exists) {
        refuseKind(info);
    }
    const bool readOnly = error == EROFS || error == EACCES || error == EPERM;
    if (readOnly && mode == LockMode::Shared) {
        // A read lock needs no write access to the file, only the file.
        fd = exists ? ::open(file.c_str(), O_RDONLY | Flags) : -1;
        return fd;
    }
    if (readOnly && exists && ::access(paths.dataFolder().c_str(), W_OK) == 0) {
        throw VaultError("The vault's lock file \"" + file +
                         "\" is not writable by you. Move it away, and Tollivar makes a new "
                         "one.");
    }
    if (readOnly) {
        throw VaultError("The vault in \"" + paths.dataFolder() +
                         "\" is on storage that you cannot write to (" + std::strerror(error) +
                         "), so it can be read but not changed. Copy the folder somewhere you "
                         "can write to, or make it writable, to change it.");
    }
    throw VaultError("The vault's lock file \"" + file +
                     "\" could not be opened: " + std::strerror(error) + ".");
}

} // namespace

VaultLock::VaultLock(const VaultPaths& paths, LockMode mode) : file_(paths.lockFile()) {
    auto& held = heldLocks();
    if (const auto outer = held.find(file_); outer != held.end()) {
        if (outer->second.mode == LockMode::Shared && mode == LockMode::Exclusive) {
            throw std::logic_error("A change to the vault was started inside a read of it.");
        }
        ++outer->second.depth;
        held_ = true;
        return;
    }
    if (!isFolder(paths.dataFolder())) {
        return;
    }
    const int fd = openLockFile(paths, mode);
    if (fd < 0) {
        return; // read-only storage: nothing can change the vault while it is read
    }
    try {
        const auto deadline = std::chrono::steady_clock::now() + LockWait;
        if (!takeBefore(fd, mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH, deadline)) {
            // Whoever holds it only reads when a shared lock is free now.
            throw VaultBusy(mode == LockMode::Shared || ::flock(fd, LOCK_SH | LOCK_NB) != 0);
        }
        // A change cut short is finished before anything is read or changed; that needs the
        // lock alone, so a reader that finds one holds it exclusively from then on.
        if (mode == LockMode::Shared && setUnderWay(paths)) {
            if (!takeBefore(fd, LOCK_EX, deadline)) {
                throw VaultBusy();
            }
            mode = LockMode::Exclusive;
        }
        if (mode == LockMode::Exclusive) {
            finishInterruptedSet(paths);
            removeLeftovers(paths);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    held.emplace(file_, Held{fd, mode, 1});
    held_ = true;
}

VaultLock::~VaultLock() {
    if (!held_) {
        return;
    }
    auto& held = heldLocks();
    const auto it = held.find(file_);
    if (it == held.end() || --it->second.depth > 0) {
        return;
    }
    ::close(it->second.fd); // closing the last descriptor lets go of the lock
    held.erase(it);
}

} // namespace tollivar
