#include "platform/FileIO.h"

#include "platform/Errors.h"
#include "platform/FaultSeams.h"
#include "platform/Parallel.h"
#include "platform/RemoveOnSignal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace tollivar {

namespace {

std::string systemReason(int error) {
    return std::strerror(error);
}

[[noreturn]] void failWrite(const std::string& path, const std::string& reason) {
    throw VaultError("The file \"" + path + "\" could not be written: " + reason +
                     ". It was left as it was.");
}

[[noreturn]] void failRead(const std::string& path, int error) {
    if (error == ENOENT) {
        throw VaultError("The file \"" + path + "\" is missing.");
    }
    throw VaultError("The file \"" + path + "\" could not be read: " + systemReason(error) + ".");
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// What stands at path, for a message; empty for an ordinary file or nothing at all.
std::string specialKind(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        return "a folder";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return "a device";
    }
    if (S_ISSOCK(info.st_mode)) {
        return "a socket";
    }
    return {};
}

[[noreturn]] void refuseSpecial(const std::string& path, const std::string& kind) {
    throw VaultError("\"" + path + "\" is " + kind +
                     ", not an ordinary file; Tollivar reads and writes only ordinary files "
                     "there.");
}

// A file open for writing, closed when dropped.
class WriteHandle {
public:
    // A file named path.
    WriteHandle(const std::string& path, const std::string& target) : target_(target) {
        refuseSpecialTarget();
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        opened();
    }

    // A file without a name in the target's folder; a handle that is not open() where the
    // file system has no such files.
    explicit WriteHandle(const std::string& target) : target_(target) {
        refuseSpecialTarget();
        if (!unnamedFilesAllowed()) {
            return;
        }
        fd_ = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            return;
        }
        opened();
    }

    bool open() const noexcept { return fd_ >= 0; }

    void refuseSpecialTarget() const {
        struct stat info {};
        if (::lstat(target_.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
            if (const std::string kind = specialKind(info); !kind.empty()) {
                refuseSpecial(target_, kind);
            }
        }
    }

    void opened() {
        if (fd_ < 0) {
            failWrite(target_, systemReason(errno));
        }
        // A leftover of the same name may have had other rights.
        if (::fchmod(fd_, 0600) != 0) {
            failWrite(target_, "its access could not be restricted to you");
        }
    }
    ~WriteHandle() { close(); }
    WriteHandle(const WriteHandle&) = delete;
    WriteHandle& operator=(const WriteHandle&) = delete;

    void write(std::string_view bytes) {
        const off_t start = written_;
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                failWrite(target_, systemReason(errno));
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
            written_ += n;
        }
        // Starts these bytes on their way to disk while the next ones are made, so that the
        // flush in finish() waits for little more than the last piece. A hint only: finish()
        // is what tells whether they arrived.
        ::sync_file_range(fd_, start, written_ - start, SYNC_FILE_RANGE_WRITE);
    }

    // Flushes to disk and closes. A file without a name is first given the name name, where
    // nothing stands yet; what that failed with is returned, 0 when it did not.
    int finish(const std::string& name = {}) {
        if (::fsync(fd_) != 0) {
            failWrite(target_, systemReason(errno));
        }
        int naming = 0;
        if (!name.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
                naming = errno;
            }
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            failWrite(target_, systemReason(errno));
        }
        return naming;
    }

    void close() noexcept {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    std::string target_;
    int fd_ = -1;
    off_t written_ = 0;
};

} // namespace

std::string readWholeFile(const std::string& path, std::size_t reserveExtra) {
    FileReader reader(path);
    std::string bytes;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        bytes.reserve(static_cast<std::size_t>(info.st_size) + reserveExtra);
    }
    char piece[64 * 1024];
    while (const std::size_t n = reader.read(piece, sizeof piece)) {
        bytes.append(piece, n);
    }
    return bytes;
}

bool isRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

struct FileReader::Impl {
    std::string path;
    int fd = -1;
    std::uint64_t size = 0;
    ~Impl() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

FileReader::FileReader(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    // Opened without waiting, so that a FIFO in a file's place is refused, not waited on.
    impl_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (impl_->fd < 0) {
        failRead(path, errno);
    }
    struct stat info {};
    if (::fstat(impl_->fd, &info) != 0) {
        failRead(path, errno);
    }
    if (const std::string kind = specialKind(info); !kind.empty()) {
        refuseSpecial(path, kind);
    }
    impl_->size = static_cast<std::uint64_t>(info.st_size);
    ::fcntl(impl_->fd, F_SETFL, ::fcntl(impl_->fd, F_GETFL) & ~O_NONBLOCK);
}

FileReader::~FileReader() = default;

std::uint64_t FileReader::size() const {
    return impl_->size;
}

std::size_t FileReader::read(char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(impl_->fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failRead(impl_->path, errno);
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

FileAppender::FileAppender(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd_ < 0) {
        if (errno == ELOOP || errno == ENOENT || errno == EISDIR || errno == ENXIO) {
            return; // a link or nothing: the caller writes a whole file
        }
        failWrite(path, systemReason(errno));
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    end_ = size_;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

FileAppender::~FileAppender() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool FileAppender::isOpen() const noexcept {
    return fd_ >= 0;
}

std::uint64_t FileAppender::size() const noexcept {
    return size_;
}

void FileAppender::write(std::string_view bytes) {
    if (injectedFault(path_, WriteStep::Write)) {
        failAndCutBack(EIO);
    }
    const std::uint64_t start = end_;
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(end_));
        if (n < 0) {
            if (errno != EINTR) {
                failAndCutBack(errno);
            }
            continue;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        end_ += static_cast<std::uint64_t>(n);
    }
    // On their way to disk while the next are made; flush() tells whether they arrived.
    ::sync_file_range(fd_, static_cast<off_t>(start), static_cast<off_t>(end_ - start),
                      SYNC_FILE_RANGE_WRITE);
}

void FileAppender::flush() {
    if (injectedFault(path_, WriteStep::Commit)) {
        failAndCutBack(EIO);
    }
    if (::fdatasync(fd_) != 0) {
        failAndCutBack(errno);
    }
}

void FileAppender::failAndCutBack(int error) {
    // What was written goes again, so that the file is as it was.
    if (::ftruncate(fd_, static_cast<off_t>(size_)) == 0) {
        ::fdatasync(fd_);
    }
    end_ = size_;
    failWrite(path_, systemReason(error));
}

void cutBackTo(const std::string& path, std::uint64_t length) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        return; // nothing there, or a link: nothing of an append to take back
    }
    struct stat info {};
    int error = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > length) {
        if (::ftruncate(fd, static_cast<off_t>(length)) != 0 || ::fdatasync(fd) != 0) {
            error = errno;
        }
    }
    ::close(fd);
    if (error != 0) {
        throw VaultError(
            "The file \"" + path +
            "\" could not be cut back to its last whole state: " + systemReason(error) + ".");
    }
}

bool isOwnLeftover(std::string_view name) noexcept {
    return name.size() > 1 && name.front() == '.' &&
           (name.ends_with(TemporarySuffix) || name.ends_with(StagedSuffix));
}

std::string stagedPath(const std::string& target) {
    return folderOf(target) + "/." + nameOf(target) + std::string(StagedSuffix);
}

struct AtomicFileWriter::Impl {
    std::string path;
    std::string temporary;
    std::unique_ptr<WriteHandle> file;
    // The temporary name of a file of plaintext, given up only once it is gone: even the
    // unnamed file has it between commit's link and rename.
    std::optional<RemoveOnSignal> plaintext;
    bool unnamed = false; // file has no name until commit gives it one
    bool committed = false;

    void done() {
        committed = true;
        plaintext.reset();
    }

    ~Impl() {
        file.reset();
        if (!committed && !temporary.empty()) {
            ::unlink(temporary.c_str());
        }
    }
};

AtomicFileWriter::AtomicFileWriter(const std::string& path, Temporary temporary)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    if (injectedFault(path, WriteStep::Open)) {
        failWrite(path, "opening failed");
    }
    // Named by process, so that two processes writing the same file at once never meet.
    impl_->temporary = folderOf(path) + "/." + nameOf(path) + "." + std::to_string(::getpid()) +
                       std::string(TemporarySuffix);
    if (temporary == Temporary::Unnamed) {
        impl_->plaintext.emplace(impl_->temporary);
    }
    if (temporary == Temporary::Unnamed && isFolder("/proc/self/fd")) {
        auto file = std::make_unique<WriteHandle>(path);
        if (file->open()) {
            impl_->file = std::move(file);
            impl_->unnamed = true;
            return;
        }
    }
    impl_->file = std::make_unique<WriteHandle>(impl_->temporary, path);
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::write(std::string_view bytes) {
    if (injectedFault(impl_->path, WriteStep::Write)) {
        failWrite(impl_->path, "writing failed");
    }
    impl_->file->write(bytes);
}

void AtomicFileWriter::commit() {
    if (injectedFault(impl_->path, WriteStep::Commit)) {
        failWrite(impl_->path, "saving failed");
    }
    if (impl_->unnamed) {
        // Named only now, whole and flushed, and renamed over the target at once.
        ::unlink(impl_->temporary.c_str());
    }
    if (const int error = impl_->file->finish(impl_->unnamed ? impl_->temporary : std::string())) {
        failWrite(impl_->path, systemReason(error));
    }
    if (::rename(impl_->temporary.c_str(), impl_->path.c_str()) != 0) {
        failWrite(impl_->path, systemReason(errno));
    }
    impl_->done();
}

void AtomicFileWriter::commitNew() {
    if (injectedFault(impl_->path, WriteStep::Commit)) {
        failWrite(impl_->path, "saving failed");
    }
    int error = 0;
    if (impl_->unnamed) {
        // A link refuses a target that stands already, as the rename below does.
        error = impl_->file->finish(impl_->path);
    } else {
        impl_->file->finish();
        const char* from = impl_->temporary.c_str();
        const char* to = impl_->path.c_str();
        int placed = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
        if (placed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a hard link refuses an existing target as well.
            placed = ::link(from, to);
            if (placed == 0) {
                ::unlink(from);
            }
        }
        error = placed == 0 ? 0 : errno;
    }
    if (error != 0) {
        failWrite(impl_->path,
                  error == EEXIST ? "something else was put there meanwhile" : systemReason(error));
    }
    impl_->done();
}

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

void writeStaged(const FileWrite& write) {
    const std::string staged = stagedPath(write.path);
    if (injectedFault(write.path, WriteStep::Open)) {
        failWrite(write.path, "opening failed");
    }
    try {
        WriteHandle file(staged, write.path);
        if (injectedFault(write.path, WriteStep::Write)) {
            failWrite(write.path, "writing failed");
        }
        if (write.pieces) {
            write.pieces([&file](std::string_view bytes) { file.write(bytes); });
        } else {
            file.write(write.bytes);
        }
        if (injectedFault(write.path, WriteStep::Commit)) {
            failWrite(write.path, "saving failed");
        }
        file.finish();
    } catch (...) {
        ::unlink(staged.c_str());
        throw;
    }
}

void renameFile(const std::string& from, const std::string& to) {
    if (injectedFault(to, WriteStep::Rename) || ::rename(from.c_str(), to.c_str()) != 0) {
        throw VaultError("The file \"" + to +
                         "\" could not be put in place: " + systemReason(errno) + ".");
    }
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Where a folder cannot be flushed, the rename itself is still atomic.
        ::fsync(fd);
        ::close(fd);
    }
}

void createFolder(const std::string& path) {
    if (isFolder(path)) {
        return;
    }
    // Each missing folder from the top down, so that every one made is the owner's alone.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && !isFolder(part)) {
            if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                throw VaultError("The folder \"" + part +
                                 "\" could not be created: " + systemReason(errno) + ".");
            }
            if (!isFolder(part)) {
                throw VaultError("The folder \"" + part +
                                 "\" could not be created: something else stands there.");
            }
            if (::chmod(part.c_str(), 0700) != 0) {
                throw VaultError("The folder \"" + part + "\" could not be made private to you.");
            }
        }
        if (end == std::string::npos) {
            return;
        }
    }
}

bool isOwnFolder(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISLNK(info.st_mode)) {
        return S_ISDIR(info.st_mode);
    }
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

void requireOwnFolder(const std::string& folder, std::string_view what) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && !isOwnFolder(folder)) {
        throw VaultError("The " + std::string(what) + " folder \"" + folder +
                         "\" is a link to something that is not a folder of yours; Tollivar "
                         "keeps its files only in your own folders. Point the link at a folder "
                         "you own, or put a folder there in its place.");
    }
}

} // namespace tollivar
