#include "vault/FileSet.h"

#include "platform/Errors.h"
#include "platform/FaultSeams.h"
#include "platform/Text.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>

namespace tollivar {

namespace {

constexpr std::string_view JournalHeading = "Tollivar file set 1";
constexpr std::string_view JournalEnd = "end";
constexpr std::string_view AppendHeading = "Tollivar append 1";

struct Move {
    std::string staged;
    std::string target;
};

std::string folderOf(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// Paths in the journal are relative to the home folder, which the set never leaves.
std::string relative(const VaultPaths& paths, const std::string& path) {
    const std::string prefix = paths.home() + "/";
    if (path.rfind(prefix, 0) != 0) {
        throw VaultError("The file \"" + path + "\" is outside the home folder.");
    }
    return path.substr(prefix.size());
}

std::string journalText(const VaultPaths& paths, const std::vector<Move>& moves) {
    std::string text(JournalHeading);
    text += '\n';
    for (const Move& move : moves) {
        text += relative(paths, move.staged) + '\t' + relative(paths, move.target) + '\n';
    }
    text += JournalEnd;
    text += '\n';
    return text;
}

// Whether a move is one a file set makes: a staged file of the program's own over one of the
// vault's or the backup set's files. A journal may name nothing else, wherever it came from.
bool isOwnMove(const VaultPaths& paths, const Move& move) {
    const auto vault = paths.vaultFiles();
    const auto backup = paths.backupFiles();
    for (const std::string& target : {vault[0], vault[1], vault[2], paths.checkFile(), backup[0],
                                      backup[1], backup[2], paths.backupCheckFile()}) {
        if (move.target == target && move.staged == stagedPath(target)) {
            return true;
        }
    }
    return false;
}

// The moves of a whole journal; none for one that is not whole, which can only be a journal
// that was never written completely, so that no rename was made under it.
std::vector<Move> readJournal(const VaultPaths& paths, const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != JournalHeading) {
        return {};
    }
    std::vector<Move> moves;
    while (std::getline(lines, line)) {
        if (line == JournalEnd) {
            return moves;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            return {};
        }
        moves.push_back(
            {paths.home() + "/" + line.substr(0, tab), paths.home() + "/" + line.substr(tab + 1)});
    }
    return {};
}

// The file an append journal names and its length before the append; none for a journal that
// is not whole, written before the append began.
std::optional<std::pair<std::string, std::uint64_t>> readAppendJournal(const VaultPaths& paths,
                                                                       const std::string& text) {
    std::istringstream lines(text);
    std::string heading;
    std::string line;
    std::string end;
    if (!std::getline(lines, heading) || heading != AppendHeading || !std::getline(lines, line) ||
        !std::getline(lines, end) || end != JournalEnd) {
        return std::nullopt;
    }
    const std::size_t tab = line.find('\t');
    const std::optional<std::uint64_t> length =
        tab == std::string::npos ? std::nullopt
                                 : text::parseCount(std::string_view(line).substr(tab + 1));
    if (!length) {
        return std::nullopt;
    }
    return std::pair{paths.home() + "/" + line.substr(0, tab), *length};
}

void removeJournal(const VaultPaths& paths) {
    ::unlink(paths.journal().c_str());
    syncFolder(paths.dataFolder());
}

[[noreturn]] void setAside(const VaultPaths& paths, const std::string& named) {
    const std::string aside = paths.dataFile(files::VoidJournal);
    renameFile(paths.journal(), aside);
    syncFolder(paths.dataFolder());
    throw VaultError("The record of an unfinished change to the vault (" +
                     std::string(files::Journal) + ") names \"" + named +
                     "\", which is not a file of the vault or of its backup. Tollivar "
                     "changed nothing it names and set it aside as " +
                     aside + "; the vault is as its last whole change left it. Try again.");
}

// Steps 3 and 4: each staged file still there takes its target's place.
void finish(const VaultPaths& paths, const std::vector<Move>& moves) {
    std::set<std::string> folders;
    for (const Move& move : moves) {
        if (pathExists(move.staged)) {
            renameFile(move.staged, move.target);
        }
        folders.insert(folderOf(move.target));
    }
    for (const std::string& folder : folders) {
        syncFolder(folder);
    }
    if (injectedFault(paths.journal(), WriteStep::Finish)) {
        return;
    }
    removeJournal(paths);
}

} // namespace

void writeFileSet(const VaultPaths& paths, const std::vector<FileWrite>& writes) {
    std::vector<Move> moves;
    try {
        std::set<std::string> folders;
        for (const FileWrite& write : writes) {
            writeStaged(write);
            moves.push_back({stagedPath(write.path), write.path});
            folders.insert(folderOf(write.path));
        }
        // The staged files, then the journal, are on disk before anything is renamed, so
        // that even a power cut leaves a journal only beside every file it names.
        for (const std::string& folder : folders) {
            syncFolder(folder);
        }
        writeFileAtomically(paths.journal(), journalText(paths, moves));
        syncFolder(paths.dataFolder());
    } catch (...) {
        for (const Move& move : moves) {
            ::unlink(move.staged.c_str());
        }
        throw;
    }
    try {
        finish(paths, moves);
    } catch (const VaultError& failure) {
        throw VaultError(std::string(failure.what()) +
                         " The new files are all written; Tollivar puts the rest in place the "
                         "next time it opens the vault.");
    }
}

bool setUnderWay(const VaultPaths& paths) {
    return pathExists(paths.journal());
}

void finishInterruptedSet(const VaultPaths& paths) {
    if (!setUnderWay(paths)) {
        return;
    }
    const std::string text = readWholeFile(paths.journal());
    if (text.rfind(AppendHeading, 0) == 0) {
        if (const auto append = readAppendJournal(paths, text)) {
            // Only the entries file is ever appended to in place.
            if (append->first != paths.entries()) {
                setAside(paths, relative(paths, append->first));
            }
            cutBackTo(append->first, append->second);
        }
        removeJournal(paths);
        return;
    }
    const std::vector<Move> moves = readJournal(paths, text);
    for (const Move& move : moves) {
        if (!isOwnMove(paths, move)) {
            // Not a journal this program wrote: none of it is carried out.
            setAside(paths, relative(paths, move.target));
        }
    }
    try {
        finish(paths, moves);
    } catch (const VaultError& failure) {
        throw VaultError("A change to the vault that was cut short could not be finished: " +
                         std::string(failure.what()));
    }
}

void removeLeftovers(const VaultPaths& paths) {
    if (setUnderWay(paths)) {
        return;
    }
    namespace fs = std::filesystem;
    for (const std::string& folder :
         {paths.dataFolder(), paths.backupFolder(), paths.exportFolder()}) {
        std::error_code error;
        // Nothing is cleared through a link that is not followed.
        if (!isOwnFolder(folder)) {
            continue;
        }
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (isOwnLeftover(name) && !it->is_directory(error)) {
                ::unlink(it->path().c_str());
            }
        }
    }
}

} // namespace tollivar
