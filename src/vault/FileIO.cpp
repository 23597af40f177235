/*
 * Reads files whole or in pieces and replaces them atomically, reporting failures as VaultError. A
 * write goes through AtomicFileWriter in the order open, write, commit; the target keeps its old
 * content until commit renames the temporary file over it. writeFilesTogether adds a rollback
 * across several files. One shared fault hook, set through ScopedWriteFault, can make any of the
 * three steps fail on purpose.
 */
#include "vault/FileIO.h"

#include "cipher/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <optional>

namespace tollivar {

namespace {

// Being a function-local static, the hook exists from its first use on and is shared by all
// writers in the process.
WriteFaultHook& faultHook() {
    static WriteFaultHook hook;
    return hook;
}

bool injectedFault(const std::string& path, WriteStep step) {
    return faultHook() && faultHook()(path, step);
}

constexpr QFileDevice::Permissions OwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void failWrite(const std::string& path, const QString& reason) {
    throw VaultError("The file \"" + path + "\" could not be written: " + reason.toStdString() +
                     ". It was left as it was.");
}

// Looks at the disk again to tell a missing file from an unreadable one.
[[noreturn]] void failRead(const std::string& path, const QFile& file) {
    if (!file.exists()) {
        throw VaultError("The file \"" + path + "\" is missing.");
    }
    throw VaultError("The file \"" + path +
                     "\" could not be read: " + file.errorString().toStdString() + ".");
}

// A save killed at the wrong moment leaves its finished temporary file beside the target,
// named after it with a dot and six random letters: QSaveFile links it under that name just
// before renaming it over the target (and on file systems without unnamed files, keeps it
// under that name all along). Each is a whole copy of a vault file, so they must not pile up.
void removeKilledSaves(const std::string& path) {
    const QFileInfo target(QString::fromStdString(path));
    const QString prefix = target.fileName() + ".";
    const QDir folder = target.dir();
    // For a target named a.dat, a.dat.x7Kq2B is removed, while a.dat.bak is too short for the
    // pattern and a.dat.old-12 fails the letter and digit test. Hidden is needed for targets whose
    // names start with a dot.
    for (const QString& name : folder.entryList({prefix + "??????"}, QDir::Files | QDir::Hidden)) {
        const QString tail = name.mid(prefix.size());
        if (std::all_of(tail.begin(), tail.end(),
                        [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); })) {
            QFile::remove(folder.filePath(name));
        }
    }
}

} // namespace

// Reserving before resizing lets the caller append up to reserveExtra bytes without a
// reallocation, which would leave a copy of the content in freed memory. A read that gives fewer
// bytes than the size counts as a failure; an empty file needs no read.
std::string readWholeFile(const std::string& path, std::size_t reserveExtra) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        failRead(path, file);
    }
    const qint64 size = file.size();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size) + reserveExtra);
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && file.read(bytes.data(), size) != size) {
        failRead(path, file);
    }
    return bytes;
}

bool isRegularFile(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

struct FileReader::Impl {
    explicit Impl(const std::string& p) : path(p), file(QString::fromStdString(p)) {}
    std::string path;
    QFile file;
};

FileReader::FileReader(const std::string& path) : impl_(std::make_unique<Impl>(path)) {
    if (!impl_->file.open(QIODevice::ReadOnly)) {
        failRead(path, impl_->file);
    }
}

FileReader::~FileReader() = default;

// Gives 0 at the end of the file and may give less than size just before it; only a negative count
// is an error.
std::size_t FileReader::read(char* data, std::size_t size) {
    const qint64 got = impl_->file.read(data, static_cast<qint64>(size));
    if (got < 0) {
        failRead(impl_->path, impl_->file);
    }
    return static_cast<std::size_t>(got);
}

struct AtomicFileWriter::Impl {
    explicit Impl(const std::string& p) : path(p), file(QString::fromStdString(p)) {}
    std::string path;
    QSaveFile file;
};

AtomicFileWriter::AtomicFileWriter(const std::string& path, FileAccess access)
    : impl_(std::make_unique<Impl>(path)) {
    if (injectedFault(path, WriteStep::Open)) {
        failWrite(path, "opening failed");
    }
    // The vault's own files only: elsewhere such a name may be one the user chose.
    if (access == FileAccess::OwnerOnly) {
        // Must come before open(), or it could remove the temporary file of this very writer.
        removeKilledSaves(path);
    }
    if (!impl_->file.open(QIODevice::WriteOnly)) {
        failWrite(path, impl_->file.errorString());
    }
    // Set before the first byte is written, so the content never sits in a file with wider access.
    if (access == FileAccess::OwnerOnly && !impl_->file.setPermissions(OwnerOnlyFile)) {
        failWrite(path, "its access could not be restricted to you");
    }
}

// An uncommitted QSaveFile removes its temporary file.
AtomicFileWriter::~AtomicFileWriter() = default;

// May be called repeatedly, each call adding to the temporary file. A partial write throws, and
// without a commit the target stays untouched.
void AtomicFileWriter::write(std::string_view bytes) {
    if (injectedFault(impl_->path, WriteStep::Write)) {
        failWrite(impl_->path, "writing failed");
    }
    if (impl_->file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        failWrite(impl_->path, impl_->file.errorString());
    }
}

void AtomicFileWriter::commit() {
    if (injectedFault(impl_->path, WriteStep::Commit)) {
        failWrite(impl_->path, "saving failed");
    }
    // Flushes to disk, then renames over the target.
    if (!impl_->file.commit()) {
        failWrite(impl_->path, impl_->file.errorString());
    }
}

void writeFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    AtomicFileWriter writer(path, access);
    writer.write(bytes);
    writer.commit();
}

// The old content of all targets is read before the first write, so a failing read changes
// nothing. If the third of three writes throws, done is 2 and files 1 and 0 are put back; the
// third needs no undoing, as its own write left it alone. A target that was no regular file before
// is removed again.
void writeFilesTogether(const std::vector<FileWrite>& writes) {
    std::vector<std::optional<std::string>> before;
    before.reserve(writes.size());
    for (const FileWrite& w : writes) {
        before.push_back(isRegularFile(w.path) ? std::optional(readWholeFile(w.path))
                                               : std::nullopt);
    }
    std::size_t done = 0;
    try {
        for (; done < writes.size(); ++done) {
            writeFileAtomically(writes[done].path, writes[done].bytes, writes[done].access);
        }
    } catch (...) {
        for (std::size_t i = done; i-- > 0;) {
            if (before[i]) {
                writeFileAtomically(writes[i].path, *before[i], writes[i].access);
            } else {
                QFile::remove(QString::fromStdString(writes[i].path));
            }
        }
        throw;
    }
}

// A folder that already exists keeps its permissions, whatever access asks for.
void createFolder(const std::string& path, FileAccess access) {
    const QString qPath = QString::fromStdString(path);
    if (QFileInfo(qPath).isDir()) {
        return;
    }
    if (!QDir().mkpath(qPath)) {
        throw VaultError("The folder \"" + path + "\" could not be created.");
    }
    // The owner's execute right is what allows entering the folder.
    if (access == FileAccess::OwnerOnly &&
        !QFile::setPermissions(qPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner)) {
        throw VaultError("The folder \"" + path + "\" could not be made private to you.");
    }
}

// The earlier hook is kept and put back by the destructor, so nested scopes work as long as they
// end in reverse order.
ScopedWriteFault::ScopedWriteFault(WriteFaultHook hook) : previous_(std::move(faultHook())) {
    faultHook() = std::move(hook);
}

ScopedWriteFault::~ScopedWriteFault() {
    faultHook() = std::move(previous_);
}

} // namespace tollivar
