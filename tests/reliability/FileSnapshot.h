#pragma once

#include "vault/FileIO.h"

#include <QDirIterator>
#include <QFile>

#include <map>
#include <string>

namespace tollivar::testing {

// Every regular file under a folder, by path, with its bytes.
using Files = std::map<std::string, std::string>;

// The lock file holds nothing and stays once made, so it is left out.
inline Files filesUnder(const std::string& root) {
    Files files;
    QDirIterator it(QString::fromStdString(root), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const std::string path = it.next().toStdString();
        if (!path.ends_with("/tollivar.lock")) {
            files[path] = readWholeFile(path);
        }
    }
    return files;
}

// Makes the folder hold exactly these files again.
inline void putBack(const std::string& root, const Files& files) {
    for (const auto& [path, bytes] : filesUnder(root)) {
        if (!files.contains(path)) {
            QFile::remove(QString::fromStdString(path));
        }
    }
    for (const auto& [path, bytes] : files) {
        writeFileAtomically(path, bytes);
    }
}

// The files whose path starts with prefix.
inline Files filesIn(const Files& files, const std::string& prefix) {
    Files some;
    for (const auto& [path, bytes] : files) {
        if (path.rfind(prefix, 0) == 0) {
            some.emplace(path, bytes);
        }
    }
    return some;
}

// The files but the program's own temporary and staged ones, which the next change clears.
inline Files withoutLeftovers(const Files& files) {
    Files kept;
    for (const auto& [path, bytes] : files) {
        if (!isOwnLeftover(path.substr(path.rfind('/') + 1))) {
            kept.emplace(path, bytes);
        }
    }
    return kept;
}

} // namespace tollivar::testing
