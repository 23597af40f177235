/*
 * Checks both ways a writer on the named-file fallback can end: inside the process by commit or
 * drop, and from outside by a signal. The in-process cases look at the temporary file while the
 * writer is still open, then close its scope and compare the folder with the expected names. The
 * signal cases fork a child that writes and waits, and the parent learns through a pipe when to
 * look and then kill. Both rebuild the temporary path from folder, target name and writing process
 * id.
 */
#include "platform/FileIO.h"

#include "support/Faults.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tollivar;
using tollivar::testing::fileNamesIn;
using tollivar::testing::TempFolder;

namespace {

using Names = std::vector<std::string>;
using tollivar::testing::ScopedNoUnnamedFiles;

// The id is a parameter because the parent looks for a file its child wrote. Folder /tmp/x,
// passwords.csv and id 123 give /tmp/x/.passwords.csv.123 followed by TemporarySuffix.
std::string temporaryOf(const std::string& folder, const std::string& name, pid_t pid) {
    return folder + "/." + name + "." + std::to_string(pid) + std::string(TemporarySuffix);
}

} // namespace

// Where unnamed files are not to be had, a plaintext file is written under a temporary name,
// the owner's alone, which is gone once the write is committed or dropped.
TEST(AtomicFileWriter, ThePlaintextFallbackLeavesOnlyAWholeTarget) {
    enum class End { Commit, CommitNew, Drop };
    const struct {
        const char* name;
        End end;
        Names after;
    } cases[] = {
        {"commit", End::Commit, {"passwords.csv"}},
        {"commitNew", End::CommitNew, {"passwords.csv"}},
        {"dropped", End::Drop, {}},
    };
    const ScopedNoUnnamedFiles fallback;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const std::string target = folder.path() + "/passwords.csv";
        {
            // The inner scope destroys the writer before the folder is listed; for Drop, that
            // destruction is the whole ending under test.
            AtomicFileWriter writer(target, AtomicFileWriter::Temporary::Unnamed);
            writer.write("title,password\n");
            struct stat info {};
            ASSERT_EQ(
                ::stat(temporaryOf(folder.path(), "passwords.csv", ::getpid()).c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            writer.write("GitHub,hunter2\n");
            if (c.end == End::Commit) {
                writer.commit();
            } else if (c.end == End::CommitNew) {
                writer.commitNew();
            }
        }
        EXPECT_EQ(fileNamesIn(folder.path(), true), c.after);
        if (!c.after.empty()) {
            EXPECT_EQ(readWholeFile(target), "title,password\nGitHub,hunter2\n");
        }
    }
}

// Ctrl-C, a request to quit or a closed terminal in the middle of such a write removes its
// temporary file, and the process still ends as that signal, or the program's own handler for
// it, would have ended it. Earlier writes, committed and dropped, show that the files kept for
// removal are let go of once done with.
TEST(AtomicFileWriter, ASignalRemovesThePlaintextFallbacksTemporaryFile) {
    constexpr int OwnHandlerExit = 42;
    const struct {
        const char* name;
        int signal;
        bool ownHandler;
    } cases[] = {
        {"SIGINT", SIGINT, false},
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGTERM to a program with a handler of its own", SIGTERM, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const std::string target = folder.path() + "/passwords.csv";
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            // Installed before the first writer exists, so the program's handler is already in
            // place when the writing starts.
            if (c.ownHandler) {
                struct sigaction own {};
                own.sa_handler = [](int) { _exit(OwnHandlerExit); };
                sigemptyset(&own.sa_mask);
                ::sigaction(c.signal, &own, nullptr);
            }
            try {
                const ScopedNoUnnamedFiles fallback;
                // Even rounds commit and odd ones drop, so the commit of round 8 leaves
                // earlier.csv in place and the drop in round 9 must not remove it.
                for (int i = 0; i < 10; ++i) {
                    AtomicFileWriter earlier(folder.path() + "/earlier.csv",
                                             AtomicFileWriter::Temporary::Unnamed);
                    earlier.write("earlier");
                    if (i % 2 == 0) {
                        earlier.commit();
                    }
                }
                AtomicFileWriter writer(target, AtomicFileWriter::Temporary::Unnamed);
                writer.write("title,password\nGitHub,hun");
                // Sent only after the unfinished write, so the parent cannot signal before the
                // temporary file is there.
                if (::write(ready[1], "w", 1) != 1) {
                    _exit(3);
                }
                // The child must never return into the test runner it was forked from; _exit in
                // the handler below serves the same end.
                for (;;) {
                    ::pause();
                }
            } catch (...) {
                _exit(2);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        // Blocks until the child reports. If the child dies first, read returns 0, but only
        // because the parent has closed its own write end.
        const bool started = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
        // Looked up before the kill; without it, a clean folder afterwards could mean that no
        // temporary file was ever made.
        const bool fellBack =
            ::access(temporaryOf(folder.path(), "passwords.csv", child).c_str(), F_OK) == 0;
        ::kill(child, c.signal);
        int status = 0;
        // Reaps the child before the check on started, so a failed start leaves no zombie and its
        // status can be printed.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "the child ended before writing, status " << status;
        EXPECT_TRUE(fellBack);
        if (c.ownHandler) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == OwnHandlerExit) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        EXPECT_EQ(fileNamesIn(folder.path(), true), Names{"earlier.csv"});
    }
}
