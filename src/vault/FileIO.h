#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tollivar {

// Reads a whole file as bytes. reserveExtra leaves room to grow without a second copy.
// Throws VaultError naming the file when it is missing or unreadable.
std::string readWholeFile(const std::string& path, std::size_t reserveExtra = 0);

bool isRegularFile(const std::string& path);

enum class FileAccess { Default, OwnerOnly };

// The one way the program writes a file: a temporary file in the same folder, written,
// flushed to disk and renamed over the target. A failure at any step leaves the old file
// as it was and throws VaultError.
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
