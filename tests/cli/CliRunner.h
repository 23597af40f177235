#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "platform/HomeFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tollivar::testing {

struct CliRun {
    int status = -1; // the exit status, or -1 when a signal ended the program
    std::string out;
    std::string err;
};

// The arguments and environment of one run of the built tollivar-cli: HOME, and what a test
// adds, is its whole environment. Made before fork, since the child may only exec.
class CliCommandLine {
public:
    CliCommandLine(const std::string& home, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment = {})
        : text_{TOLLIVAR_CLI_PATH}, environment_{"HOME=" + home} {
        text_.insert(text_.end(), args.begin(), args.end());
        for (std::string& arg : text_) {
            argv_.push_back(arg.data());
        }
        argv_.push_back(nullptr);
        environment_.insert(environment_.end(), environment.begin(), environment.end());
        for (std::string& variable : environment_) {
            envp_.push_back(variable.data());
        }
        envp_.push_back(nullptr);
    }

    // In the child: becomes the program.
    [[noreturn]] void exec() {
        execve(argv_[0], argv_.data(), envp_.data());
        _exit(127);
    }

private:
    std::vector<std::string> text_;
    std::vector<char*> argv_;
    std::vector<std::string> environment_;
    std::vector<char*> envp_;
};

// Runs the built tollivar-cli with HOME as its whole environment, stdin fed from a pipe;
// as another user when asked (a test run as root takes an unprivileged one so).
inline CliRun runCli(const std::string& home, const std::vector<std::string>& args,
                     const std::string& input, std::optional<uid_t> as = std::nullopt,
                     const std::vector<std::string>& environment = {}) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return {};
    }
    CliCommandLine commandLine(home, args, environment);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        if (as && (setgroups(0, nullptr) != 0 || setgid(*as) != 0 || setuid(*as) != 0)) {
            _exit(126);
        }
        commandLine.exec();
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);

    // The program may leave before reading all its input; that must not end the test.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t done = 0; done < input.size();) {
        const ssize_t wrote = write(in[1], input.data() + done, input.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    close(in[1]);
    std::signal(SIGPIPE, oldPipe);

    CliRun run;
    pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[] = {&run.out, &run.err};
    for (int open = 2; open > 0;) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return run;
}

// Lines for standard input, each ended by a newline.
inline std::string lines(std::initializer_list<std::string> texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += text + "\n";
    }
    return joined;
}

// A home folder of its own for the command line, with a signed-up account unless asked not to.
class CliHome {
public:
    static constexpr const char* User = "alice user";
    // Strong, so that the audit has nothing to say of it unless a test makes it so.
    static constexpr const char* Password = "otter lantern 42 quiet harbour";

    explicit CliHome(bool signUp = true, std::string user = User) : user_(std::move(user)) {
        if (signUp) {
            const CliRun made = run({"signup"}, lines({user_, Password, Password}));
            EXPECT_EQ(made.status, 0) << made.err;
        }
    }

    std::string path() const { return dir_.path().toStdString(); }
    const std::string& user() const { return user_; }

    CliRun run(const std::vector<std::string>& args, const std::string& input = "") const {
        return runCli(path(), args, input);
    }

    // Runs a command signed in as this home's account, with further input lines after.
    CliRun signedIn(const std::vector<std::string>& args,
                    std::initializer_list<std::string> more = {}) const {
        std::string input = lines({user_, Password});
        for (const std::string& line : more) {
            input += line + "\n";
        }
        return run(args, input);
    }

    // Makes this home hold the same files as another, for cases that start alike.
    void copyFrom(const CliHome& other) const {
        const QDir from(other.dir_.path());
        QDirIterator files(from.path(), QDir::Files | QDir::NoDotAndDotDot,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString source = files.next();
            const QString target = dir_.path() + "/" + from.relativeFilePath(source);
            QDir().mkpath(QFileInfo(target).path());
            EXPECT_TRUE(QFile::copy(source, target)) << target.toStdString();
        }
        for (const char* folder : {"Export", "Import", "Backup"}) {
            QDir().mkpath(QString::fromStdString(exchange(folder)));
        }
    }

    std::string exchange(const std::string& name) const {
        return path() + "/Desktop/Tollivar Files/" + name;
    }

private:
    QTemporaryDir dir_;
    std::string user_;
};

// Points the engine in this process at a command line's home folder.
class EngineAt {
public:
    explicit EngineAt(const CliHome& home) { setHomeFolderOverride(home.path()); }
    ~EngineAt() { setHomeFolderOverride(std::nullopt); }
    EngineAt(const EngineAt&) = delete;
    EngineAt& operator=(const EngineAt&) = delete;
};

} // namespace tollivar::testing
