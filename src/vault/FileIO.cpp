#include "vault/FileIO.h"

#include "cipher/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>

namespace tollivar {

namespace {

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

} // namespace

std::string readWholeFile(const std::string& path, std::size_t reserveExtra) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        if (!file.exists()) {
            throw VaultError("The file \"" + path + "\" is missing.");
        }
        throw VaultError("The file \"" + path +
                         "\" could not be read: " + file.errorString().toStdString() + ".");
    }
    const qint64 size = file.size();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size) + reserveExtra);
    bytes.resize(static_cast<std::size_t>(size));
    if (size > 0 && file.read(bytes.data(), size) != size) {
        throw VaultError("The file \"" + path +
                         "\" could not be read: " + file.errorString().toStdString() + ".");
    }
    return bytes;
}

bool isRegularFile(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).isFile();
}

void writeFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    QSaveFile file(QString::fromStdString(path));
    if (injectedFault(path, WriteStep::Open)) {
        failWrite(path, "opening failed");
    }
    if (!file.open(QIODevice::WriteOnly)) {
        failWrite(path, file.errorString());
    }
    if (access == FileAccess::OwnerOnly && !file.setPermissions(OwnerOnlyFile)) {
        failWrite(path, "its access could not be restricted to you");
    }
    if (injectedFault(path, WriteStep::Write)) {
        file.cancelWriting();
        failWrite(path, "writing failed");
    }
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        failWrite(path, file.errorString());
    }
    if (injectedFault(path, WriteStep::Commit)) {
        file.cancelWriting();
        failWrite(path, "saving failed");
    }
    // Flushes to disk, then renames over the target.
    if (!file.commit()) {
        failWrite(path, file.errorString());
    }
}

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

void createFolder(const std::string& path, FileAccess access) {
    const QString qPath = QString::fromStdString(path);
    if (QFileInfo(qPath).isDir()) {
        return;
    }
    if (!QDir().mkpath(qPath)) {
        throw VaultError("The folder \"" + path + "\" could not be created.");
    }
    if (access == FileAccess::OwnerOnly &&
        !QFile::setPermissions(qPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner)) {
        throw VaultError("The folder \"" + path + "\" could not be made private to you.");
    }
}

ScopedWriteFault::ScopedWriteFault(WriteFaultHook hook) : previous_(std::move(faultHook())) {
    faultHook() = std::move(hook);
}

ScopedWriteFault::~ScopedWriteFault() {
    faultHook() = std::move(previous_);
}

} // namespace tollivar
