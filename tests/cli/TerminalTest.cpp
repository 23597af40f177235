/*
 * Runs the command-line program as a child on a pseudo-terminal and checks what its prompts show
 * and hide. Everything that comes out of the terminal, echoed keys included, gathers in one
 * growing text that the tests search. Each test waits for a prompt before it types the answer,
 * because the terminal echoes a key or not by the setting in force when the key arrives.
 */
#include "CliRunner.h"

#include <chrono>
#include <csignal>

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>

using tollivar::testing::CliHome;

namespace {

// The program run on a pseudo-terminal, as a person at a terminal runs it. The test keeps
// the terminal's other end open, so that it can still look at its settings afterwards.
class Terminal {
public:
    Terminal(const CliHome& home, const std::vector<std::string>& args) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        tollivar::testing::CliCommandLine commandLine(home.path(), args);
        child_ = fork();
        if (child_ == 0) {
            // Only the leader of a session without a controlling terminal can take one, so setsid
            // comes before TIOCSCTTY.
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, STDIN_FILENO);
            dup2(slave_, STDOUT_FILENO);
            dup2(slave_, STDERR_FILENO);
            close(master_);
            close(slave_);
            commandLine.exec();
        }
    }

    ~Terminal() {
        // child_ stays -1 when openpty or fork failed, and kill with -1 would signal every process
        // the user may signal. Once finish() has reaped the child, its number may belong to
        // another process, so exited_ bars the kill too.
        if (child_ > 0 && !exited_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }

    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Reads what the program shows until text appears; false if it does not within seconds.
    bool waitFor(std::string_view text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The search covers all that was shown since the start, so a text that appeared earlier
        // matches at once.
        while (seen_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            readSome(100);
        }
        return true;
    }

    void type(std::string_view keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Waits for the program to end; its exit status, or -1 when a signal ended it.
    int finish() {
        int wstatus = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // WNOHANG gives 0 while the child runs. Reading goes on meanwhile, since a program that
        // fills the terminal's buffer would block in its write and not end.
        while (waitpid(child_, &wstatus, WNOHANG) == 0) {
            readSome(50);
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the program did not end";
                // Keeps a timeout apart from a death by signal, which is -1. exited_ stays false,
                // so the destructor kills the child.
                return -2;
            }
        }
        exited_ = true;
        // Output may have come after the last read, so the rest is taken without waiting.
        while (readSome(0)) {
        }
        return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }

    bool echoOn() const {
        termios settings{};
        // Both ends share one set of settings, so the end kept here shows what the child has set.
        tcgetattr(slave_, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }

    pid_t child() const { return child_; }
    const std::string& seen() const { return seen_; }

private:
    bool readSome(int timeoutMs) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) {
            return false;
        }
        char buffer[1024];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        seen_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    bool exited_ = false;
    std::string seen_;
};

} // namespace

TEST(CliTerminal, SecretsTypedAtATerminalAreNeverEchoed) {
    CliHome home;
    Terminal terminal(home, {"add", "bank"});
    ASSERT_TRUE(terminal.waitFor("User name: ")) << terminal.seen();
    terminal.type(std::string(CliHome::User) + "\n");
    ASSERT_TRUE(terminal.waitFor("Master password: ")) << terminal.seen();
    EXPECT_FALSE(terminal.echoOn());
    terminal.type(std::string(CliHome::Password) + "\n");
    ASSERT_TRUE(terminal.waitFor("Password for the entry: ")) << terminal.seen();
    terminal.type("entry secret\n");
    EXPECT_EQ(terminal.finish(), 0) << terminal.seen();

    EXPECT_NE(terminal.seen().find(CliHome::User), std::string::npos); // not a secret: echoed
    // By default the terminal shows a newline as "\r\n", so the texts looked for stay within one
    // line.
    EXPECT_NE(terminal.seen().find("Added \"bank\"."), std::string::npos);
    EXPECT_EQ(terminal.seen().find(CliHome::Password), std::string::npos);
    EXPECT_EQ(terminal.seen().find("entry secret"), std::string::npos);
    EXPECT_TRUE(terminal.echoOn());
}

TEST(CliTerminal, EchoComesBackWhenTheProgramIsEndedAtAPrompt) {
    CliHome home;
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Terminal terminal(home, {"ls"});
        ASSERT_TRUE(terminal.waitFor("User name: ")) << terminal.seen();
        terminal.type(std::string(CliHome::User) + "\n");
        ASSERT_TRUE(terminal.waitFor("Master password: ")) << terminal.seen();
        EXPECT_FALSE(terminal.echoOn());
        kill(terminal.child(), signal);
        // The signal itself must end the program: a handler that put echo back and then called
        // exit would give a status of 0 or more and fail here.
        EXPECT_EQ(terminal.finish(), -1);
        EXPECT_TRUE(terminal.echoOn());
    }
}

// At a terminal the new master password's strength comes before its repetition is asked
// for, while a mistyped repetition can still turn it down.
TEST(CliTerminal, PasswdSaysTheNewPasswordsStrengthBeforeAskingForItAgain) {
    CliHome home;
    Terminal terminal(home, {"passwd"});
    ASSERT_TRUE(terminal.waitFor("User name: ")) << terminal.seen();
    terminal.type(std::string(CliHome::User) + "\n");
    ASSERT_TRUE(terminal.waitFor("Current master password: ")) << terminal.seen();
    terminal.type(std::string(CliHome::Password) + "\n");
    ASSERT_TRUE(terminal.waitFor("New master password: ")) << terminal.seen();
    EXPECT_FALSE(terminal.echoOn());
    terminal.type("master pass 1\n");
    ASSERT_TRUE(terminal.waitFor("New master password again: ")) << terminal.seen();
    // A copy, because seen() refers to text that grows with each read. The program now waits at
    // the prompt, so what it has said came before the repetition.
    const std::string beforeAgain = terminal.seen();
    EXPECT_NE(beforeAgain.find("Master password strength: weak"), std::string::npos) << beforeAgain;
    terminal.type("master pass 1\n");
    EXPECT_EQ(terminal.finish(), 0) << terminal.seen();

    // Told once, not again when the change is done.
    const std::string& seen = terminal.seen();
    const std::size_t told = seen.find("Master password strength");
    EXPECT_EQ(seen.find("Master password strength", told + 1), std::string::npos) << seen;
    EXPECT_NE(seen.find("Changed the master password"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("master pass 1"), std::string::npos);
    EXPECT_EQ(seen.find(CliHome::Password), std::string::npos);
}
