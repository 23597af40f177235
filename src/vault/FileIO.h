#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tollivar {

// Reads a whole file as bytes. reserveExtra leaves room to grow without a second copy.
// Throws VaultError naming the file when it is missing or unreadable.
std::string readWholeFile(const std::string& path, std::size_t reserveExtra = 0);

bool isRegularFile(const std::string& path);

enum class FileAccess { Default, OwnerOnly };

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

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes a file through a temporary file in the same folder, flushed to disk and renamed
// over the target by commit(). Dropped without commit(), it leaves the target as it was.
class AtomicFileWriter {
public:
    AtomicFileWriter(const std::string& path, FileAccess access);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The one way the program writes a whole file at once, through AtomicFileWriter. A failure
// at any step leaves the old file as it was and throws VaultError.
void writeFileAtomically(const std::string& path, std::string_view bytes,
                         FileAccess access = FileAccess::Default);

struct FileWrite {
    std::string path;
    std::string bytes;
    FileAccess access = FileAccess::Default;
};

// Writes several files so that all change or none does: should one write fail, the files
// already written get their old bytes back (or are removed if they were new).
void writeFilesTogether(const std::vector<FileWrite>& writes);

// Creates a folder and its missing parents; owner-only where the platform has that.
void createFolder(const std::string& path, FileAccess access);

// Seam for tests: called before each step of every write; returning true fails that step.
enum class WriteStep { Open, Write, Commit };
using WriteFaultHook = std::function<bool(const std::string& path, WriteStep step)>;

class ScopedWriteFault {
public:
    explicit ScopedWriteFault(WriteFaultHook hook);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

private:
    WriteFaultHook previous_;
};

} // namespace tollivar
