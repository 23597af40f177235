#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tollivar {

// Reads a whole file as bytes. reserveExtra leaves room to grow without a second copy.
// Throws VaultError naming the file when it is missing or unreadable, or is not an ordinary
// file (a folder, a FIFO, a device), which is refused at once rather than waited on.
std::string readWholeFile(const std::string& path, std::size_t reserveExtra = 0);

bool isRegularFile(const std::string& path);
bool isFolder(const std::string& path);
// Whether anything, a dangling link included, stands at path.
bool pathExists(const std::string& path);

// The size of what path names, following links; nullopt when nothing is there.
std::optional<std::uint64_t> fileSize(const std::string& path);

// The last part of a path: the file's own name.
std::string nameOf(const std::string& path);

// Reads a file piece by piece, for files too large to want in memory twice.
class FileReader {
public:
    // Throws VaultError naming the file when it is missing or unreadable.
    explicit FileReader(const std::string& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Fills up to size bytes; 0 at the end of the file.
    std::size_t read(char* data, std::size_t size);

    // The file's size when it was opened.
    std::uint64_t size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Adds bytes at the end of a file in place, for a format whose stored bytes stay as they
// are. The file is opened without following a link: where no ordinary file stands at path,
// isOpen() is false, and the caller writes a whole new file instead (which replaces a link).
class FileAppender {
public:
    explicit FileAppender(const std::string& path);
    ~FileAppender();
    FileAppender(const FileAppender&) = delete;
    FileAppender& operator=(const FileAppender&) = delete;

    bool isOpen() const noexcept;
    // The file's size when it was opened: where the bytes go.
    std::uint64_t size() const noexcept;
    // Writes bytes after size() and those written before them; flush() puts them on disk.
    // On failure the file is cut back to size() and VaultError says so.
    void write(std::string_view bytes);
    void flush();

private:
    [[noreturn]] void failAndCutBack(int error);

    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t end_ = 0;
};

// Cuts an ordinary file back to length, flushed, when it is longer; for bytes an append that
// was cut short left. A link is not followed.
void cutBackTo(const std::string& path, std::uint64_t length);

// The program's own temporary files carry these in their names, so that what a killed write
// left behind is told without guessing from anything a user or another program named:
//   ".Data3.dat.4711.tollivar-tmp"  a write under way, by process 4711;
//   ".Data1.dat.tollivar-new"       a file of a change to several files (see FileSet.h).
inline constexpr std::string_view TemporarySuffix = ".tollivar-tmp";
inline constexpr std::string_view StagedSuffix = ".tollivar-new";

// Whether a file name is one of the program's temporary or staged files.
bool isOwnLeftover(std::string_view fileName) noexcept;

// Where the file of a change to several files waits beside its target.
std::string stagedPath(const std::string& target);

// Every file the program writes is readable and writable by its owner alone (0600).
//
// Writes a file through a temporary file in the same folder, flushed to disk and renamed
// over the target by commit(). Dropped without commit(), it leaves the target as it was. A
// link at the target is replaced by the file, never written through; a folder, FIFO or
// device there is refused. The folder is not flushed: after a power cut the file is the old
// one or the new one, either whole.
//
// A file that holds plaintext is written Unnamed: as a file without a name in the target's
// folder (O_TMPFILE), given one only once whole and flushed, so that a kill at any moment
// leaves nothing behind. Where the file system has no such files, it is written under a
// temporary name as any other, removed should SIGINT, SIGTERM or SIGHUP end the process
// meanwhile (see RemoveOnSignal.h).
class AtomicFileWriter {
public:
    enum class Temporary { Named, Unnamed };

    explicit AtomicFileWriter(const std::string& path, Temporary temporary = Temporary::Named);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    void commit();
    // The same, but only where nothing stands at the target by then; otherwise the target is
    // left as it is and VaultError says so.
    void commitNew();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The one way the program writes a whole file at once, through AtomicFileWriter. A failure
// at any step leaves the old file as it was and throws VaultError.
void writeFileAtomically(const std::string& path, std::string_view bytes);

struct FileWrite {
    using Sink = std::function<void(std::string_view bytes)>;

    std::string path;
    std::string bytes;
    // When given, the bytes instead, a piece at a time to its sink: a large file is not held
    // whole. Asked in the order of the writes.
    std::function<void(const Sink& sink)> pieces = {};
};

// Writes the file at stagedPath(write.path), flushed to disk; the target is not touched.
void writeStaged(const FileWrite& write);

// Renames a file over another in the same folder; throws VaultError naming the target.
void renameFile(const std::string& from, const std::string& to);

// Flushes a folder's entries (new names, renames, removals) to disk.
void syncFolder(const std::string& folder);

// Creates a folder and its missing parents, each owner-only (0700) whatever the umask; those
// there already are left as they are.
void createFolder(const std::string& path);

// Whether path is a folder, or a link to a folder of the current user's: a folder set up to
// live elsewhere (a Backup folder on an external drive) is followed, one that leads to
// anything else is not.
bool isOwnFolder(const std::string& path);

// Throws VaultError, naming the folder and what, when it is a link that isOwnFolder() does
// not follow. The files inside are still never written through a link.
void requireOwnFolder(const std::string& folder, std::string_view what);

} // namespace tollivar
