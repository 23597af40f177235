/*
 * Starts the browser host program as a child process and plays both of its neighbours: the
 * browser, through pipes on its standard input and output, and the desktop program, as listener on
 * a Unix socket in a temporary folder. A test sends a framed message into one side and looks at
 * what comes out of the other, or at the error that comes back. Most host tests listen before they
 * start the host, since a message it cannot deliver is answered as not-running. The later tests
 * call the socket functions directly and look at modes, peers, refused folders and leftover
 * sockets.
 */
#include "formats/NativeMessage.h"
#include "platform/Errors.h"
#include "platform/Json.h"
#include "platform/LocalSocket.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tollivar;
namespace fs = std::filesystem;

// The closing slash belongs to it: the same origin without one is turned away in a later test.
constexpr std::string_view Origin = "chrome-extension://gekgcjjghjpgpcehicjhmmagamgcpcoc/";
constexpr std::string_view FirefoxId = "browser@tollivar.app";
constexpr std::string_view Manifest =
    "/home/u/.mozilla/native-messaging-hosts/app.tollivar.browser.json";
constexpr int WaitMs = 10000; // only so that a fault fails the test instead of hanging it

bool readable(int fd) {
    pollfd one{fd, POLLIN, 0};
    // poll also reports a peer that hung up, so true can mean that the next read finds the end. A
    // wait that runs out gives 0 and an error gives -1, and both count as false.
    return ::poll(&one, 1, WaitMs) > 0;
}

// The next message on fd, or a word for what came instead.
std::string receiveFrom(int fd) {
    if (!readable(fd)) {
        return "<nothing came>";
    }
    return native::readMessage(fd).value_or("<ended>");
}

// Raw bytes on a socket, which may be non-blocking.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
        } else if (errno == EAGAIN) {
            pollfd one{fd, POLLOUT, 0};
            if (::poll(&one, 1, WaitMs) <= 0) {
                FAIL() << "the host does not read";
            }
        } else {
            FAIL() << "could not write: " << std::strerror(errno);
        }
    }
}

// A frame whose length says what the bytes do not: one over the limit.
std::string overLimitFrame() {
    // The length goes in four bytes in the machine's own order, and that many bytes do follow:
    // 1,048,577 with a limit of 1 MiB. To find the next frame, the reader has to get past them
    // all.
    const std::uint32_t length = native::MessageLimit + 1;
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + std::string(length, 'x');
}

std::string errorCode(const std::string& message) {
    try {
        const json::Value object = json::parseObject(message);
        return json::stringOf(object, "action") == "error" ? json::stringOf(object, "error")
                                                           : "<not an error: " + message + ">";
    } catch (const Error&) {
        return "<not JSON: " + message + ">";
    }
}

// acceptNext does not wait for a caller, so the wait happens here; -1 means that nobody connected
// in time.
int acceptWithin(int listening) {
    return readable(listening) ? local::acceptNext(listening) : -1;
}

// tollivar-browser as a browser starts it: its standard input and output are pipes here.
class Host {
public:
    Host(const std::vector<std::string>& command, const std::string& runtimeFolder) {
        int in[2], out[2];
        // Close-on-exec keeps the child from inheriting the pipe ends as they are. If it held a
        // copy of in[1], closing the input here would not give it an end of input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            throw std::runtime_error("no pipes");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + runtimeFolder};
        for (char** each = environ; *each != nullptr; ++each) {
            // The 16 letters include the equals sign. The inherited entry is left out because with
            // two entries of one name it would be open which one the child finds.
            if (std::strncmp(*each, "XDG_RUNTIME_DIR=", 16) != 0) {
                environment.emplace_back(*each);
            }
        }
        // The pointers go into the strings passed in, so those must outlive the spawn; hence the
        // reference. The null at the end is how the child's lists are known to stop.
        const auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> list;
            for (std::string& each : strings) {
                list.push_back(each.data());
            }
            list.push_back(nullptr);
            return list;
        };
        std::vector<std::string> arguments = command;
        const int failed = ::posix_spawn(&pid_, arguments[0].c_str(), &actions, nullptr,
                                         pointers(arguments).data(), pointers(environment).data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // The child's two ends are already closed on this side. With out[1] still open here,
        // reading from the host would not see an end when it exits.
        toHost_ = in[1];
        fromHost_ = out[0];
        if (failed != 0) {
            pid_ = -1;
            throw std::runtime_error("could not start " + command[0]);
        }
    }
    ~Host() {
        closeInput();
        // With its input closed the host gets the full wait to end by itself, and is killed only
        // after that. Once exitStatus has reaped it, pid_ is -1 and no signal can go to a process
        // that took over the number.
        if (pid_ > 0 && !exitStatus()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(fromHost_);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    void send(std::string_view json) { native::writeMessage(toHost_, json); }
    // Adds no length prefix, unlike send; the bytes have to bring their own.
    void sendBytes(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t put = ::write(toHost_, bytes.data(), bytes.size());
            ASSERT_GT(put, 0) << std::strerror(errno);
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }
    std::string receive() { return receiveFrom(fromHost_); }
    void closeInput() {
        if (toHost_ >= 0) {
            ::close(toHost_);
            toHost_ = -1;
        }
    }
    // Its exit status, when it ends within the wait.
    std::optional<int> exitStatus() {
        for (int waited = 0; waited < WaitMs && pid_ > 0; waited += 10) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // A death by signal becomes 128 plus the signal's number, as shells report it:
                // SIGKILL, number 9, gives 137. So a crash cannot pass for the 0 of a normal end.
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            ::usleep(10000);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    int toHost_ = -1;
    int fromHost_ = -1;
    std::optional<int> status_;
};

class HostTest : public ::testing::Test {
protected:
    // Writing to a host that has ended then gives an error instead of ending the test program. An
    // ignored signal stays ignored across exec, so the hosts started here begin with it ignored as
    // well.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    // Where docs/browser.md puts the desktop program's socket.
    std::string socketPath() const { return runtime_.path() + "/tollivar/browser.socket"; }
    std::vector<std::string> asChromium() const {
        return {TOLLIVAR_BROWSER_HOST, std::string(Origin)};
    }
    std::vector<std::string> asFirefox() const {
        return {TOLLIVAR_BROWSER_HOST, std::string(Manifest), std::string(FirefoxId)};
    }
    std::unique_ptr<Host> start(const std::vector<std::string>& command) const {
        return std::make_unique<Host>(command, runtime_.path());
    }
    // The host's connection, past its first frame.
    static int acceptHost(int listening) {
        const int desk = acceptWithin(listening);
        EXPECT_GE(desk, 0) << "the host did not connect";
        EXPECT_EQ(json::stringOf(json::parseObject(receiveFrom(desk)), "action"), "host");
        return desk;
    }

    // A Unix socket's path may take up no more than 108 bytes on Linux, which a folder directly
    // under /tmp leaves room for.
    tollivar::testing::TempFolder runtime_{fs::path("/tmp")};
};

TEST_F(HostTest, FirstFrameNamesTheBrowserThenMessagesPassBothWaysAsTheyAre) {
    // A shell under the browser's program name starts the host, as that browser would.
    const auto underParent = [this](const std::string& name) {
        const fs::path copy = runtime_.path() + "/" + name;
        fs::copy_file("/bin/sh", copy);
        fs::permissions(copy, fs::perms::owner_all);
        // The words after the script become $0 and $1, the host and the origin. The colon at the
        // end leaves the shell something to do, so that it stays as the host's parent and does not
        // replace itself with it.
        return std::vector<std::string>{
            copy.string(), "-c", "\"$0\" \"$1\"; :", TOLLIVAR_BROWSER_HOST, std::string(Origin)};
    };
    struct Case {
        std::vector<std::string> command;
        std::string browser;
        std::string_view extension;
    };
    // Started by the test itself, the host finds no browser's name on its parent and is expected
    // to say Chromium; the same origin under a parent called chrome gives Google Chrome. Firefox
    // is told by its arguments.
    const Case cases[] = {
        {asChromium(), "Chromium", Origin},
        {underParent("chrome"), "Google Chrome", Origin},
        {asFirefox(), "Firefox", FirefoxId},
    };
    const int listening = local::listenAt(socketPath());
    for (const Case& each : cases) {
        SCOPED_TRACE(each.command[0]);
        const auto host = start(each.command);
        const int desk = acceptWithin(listening);
        ASSERT_GE(desk, 0);
        EXPECT_TRUE(local::peerIsThisUser(desk));
        EXPECT_EQ(
            json::parseObject(receiveFrom(desk)),
            json::Value(
                {{"action", "host"}, {"browser", each.browser}, {"extension", each.extension}}));

        // Spacing, key order and escapes stay as they were, both ways.
        const std::string hello = "{ \"key\":\"q\\u00e9\",\"action\" : \"hello\" ,\"n\":[1, 2]}";
        host->send(hello);
        EXPECT_EQ(receiveFrom(desk), hello);
        const std::string first = "{\"action\":\"hello\",  \"state\":\"unknown\"}";
        const std::string second = "{\"id\":3,\"action\":\"reply\"}";
        // Two frames in one write: the host must part them by their lengths and not take a read
        // for a message.
        writeAll(desk, native::frame(first) + native::frame(second)); // in one piece
        EXPECT_EQ(host->receive(), first);
        EXPECT_EQ(host->receive(), second);
        ::close(desk);
    }
    ::close(listening);
}

TEST_F(HostTest, RefusesWhatItDoesNotPassOnAndStaysInStep) {
    const int listening = local::listenAt(socketPath());
    const auto host = start(asChromium());
    const int desk = acceptHost(listening);

    const auto whole = [](std::string_view json) { return native::frame(json); };
    // One host gets all of these in turn, so each right answer also shows that it read the bad
    // frame before it to the end and no further.
    const struct {
        const char* what;
        std::string bytes;
        const char* code;
    } cases[] = {
        {"over 1 MiB", overLimitFrame(), "too-large"},
        {"not JSON", whole("{\"action\":\"hello\""), "malformed"},
        {"not UTF-8", whole("{\"action\":\"hello\",\"key\":\"\xff\"}"), "malformed"},
        {"not an object", whole("[\"hello\"]"), "malformed"},
        {"empty", whole(""), "malformed"},
        {"no action", whole("{\"key\":\"a\"}"), "unknown-action"},
        {"an action not a string", whole("{\"action\":[\"hello\"]}"), "unknown-action"},
        {"an unknown action", whole("{\"action\":\"steal\"}"), "unknown-action"},
        {"the host's own frame", whole("{\"action\":\"host\",\"browser\":\"Firefox\"}"),
         "unknown-action"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        host->sendBytes(each.bytes);
        EXPECT_EQ(errorCode(host->receive()), each.code);
    }

    // None reached the desktop program, and one of exactly 1 MiB passes.
    std::string largest = "{\"action\":\"show\",\"pad\":\"\"}";
    // The position is just before the closing quote of pad. The text has 26 bytes without padding,
    // so 1,048,550 letters bring it to 1,048,576.
    largest.insert(largest.size() - 2, native::MessageLimit - largest.size(), 'p');
    host->send(largest);
    EXPECT_EQ(receiveFrom(desk), largest);

    // The desktop program's frames are held to the limit too.
    writeAll(desk, overLimitFrame() + native::frame("{\"action\":\"ready\"}"));
    EXPECT_EQ(errorCode(host->receive()), "too-large");
    EXPECT_EQ(host->receive(), "{\"action\":\"ready\"}");
    ::close(desk);
    ::close(listening);
}

TEST_F(HostTest, AnUnknownCallerGetsOriginAndIsNeverConnected) {
    const std::vector<std::string> callers[] = {
        {"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/"},
        {"chrome-extension://gekgcjjghjpgpcehicjhmmagamgcpcoc"},
        {std::string(Manifest), "other@example.com"},
        {},
    };
    const int listening = local::listenAt(socketPath());
    for (const auto& arguments : callers) {
        SCOPED_TRACE(arguments.empty() ? "no arguments" : arguments.back());
        std::vector<std::string> command{TOLLIVAR_BROWSER_HOST};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const auto host = start(command);
        for (int twice = 0; twice < 2; ++twice) {
            host->send("{\"action\":\"hello\"}");
            EXPECT_EQ(errorCode(host->receive()), "origin");
        }
        // acceptNext does not wait, but the host has answered twice by now, so a connection made
        // for those messages would be in the queue.
        EXPECT_EQ(local::acceptNext(listening), -1);
    }
    ::close(listening);
}

TEST_F(HostTest, SaysNotRunningUntilTheProgramListens) {
    const auto host = start(asFirefox());
    for (int twice = 0; twice < 2; ++twice) {
        host->send("{\"action\":\"hello\"}");
        const std::string answer = host->receive();
        EXPECT_EQ(errorCode(answer), "not-running");
        EXPECT_NE(json::stringOf(json::parseObject(answer), "message").find("Start it"),
                  std::string::npos);
    }

    const int listening = local::listenAt(socketPath());
    // The host started without a listener tries again at this message, and passes it on after its
    // own first frame instead of losing it.
    host->send("{\"action\":\"show\"}");
    const int desk = acceptHost(listening);
    EXPECT_EQ(receiveFrom(desk), "{\"action\":\"show\"}");
    native::writeMessage(desk, "{\"action\":\"hello\",\"state\":\"signed-out\"}");
    EXPECT_EQ(host->receive(), "{\"action\":\"hello\",\"state\":\"signed-out\"}");
    ::close(desk);
    ::close(listening);
}

TEST_F(HostTest, EndsWhenEitherSideCloses) {
    const int listening = local::listenAt(socketPath());
    {
        SCOPED_TRACE("the program signs out");
        const auto host = start(asChromium());
        ::close(acceptHost(listening));
        EXPECT_EQ(host->exitStatus(), 0);
    }
    {
        SCOPED_TRACE("the browser closes the port");
        const auto host = start(asChromium());
        const int desk = acceptHost(listening);
        host->closeInput();
        EXPECT_EQ(host->exitStatus(), 0);
        EXPECT_EQ(receiveFrom(desk), "<ended>");
        ::close(desk);
    }
    ::close(listening);
}

class LocalSocketTest : public ::testing::Test {
protected:
    std::string folder() const { return runtime_.path() + "/tollivar"; }
    std::string path() const { return folder() + "/browser.socket"; }

    tollivar::testing::TempFolder runtime_{fs::path("/tmp")};
};

mode_t modeOf(const std::string& path) {
    struct stat found {};
    ::lstat(path.c_str(), &found);
    return found.st_mode & 07777;
}

bool closesOnExec(int fd) {
    return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
}

TEST_F(LocalSocketTest, ListensInAFolderOfItsOwnAndTakesTheSameUser) {
    const mode_t before = ::umask(0); // the modes must not come from the umask
    const int listening = local::listenAt(path());
    ::umask(before);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(path()), 0600u);
    EXPECT_TRUE(closesOnExec(listening));

    EXPECT_EQ(local::acceptNext(listening), -1); // nobody waits, and it does not block
    // The kernel completes a local connection as soon as there is room in the listener's queue, so
    // one thread can connect first and accept afterwards.
    const int near = local::connectTo(path());
    const int far = local::acceptNext(listening);
    ASSERT_GE(near, 0);
    ASSERT_GE(far, 0);
    EXPECT_TRUE(closesOnExec(near));
    EXPECT_TRUE(closesOnExec(far));
    EXPECT_TRUE(local::peerIsThisUser(near));
    EXPECT_TRUE(local::peerIsThisUser(far));

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    EXPECT_FALSE(local::peerIsThisUser(pipe[0])); // no peer to vouch for
    for (int fd : {near, far, listening, pipe[0], pipe[1]}) {
        ::close(fd);
    }
    EXPECT_EQ(local::connectTo(path()), -1);
}

TEST_F(LocalSocketTest, RefusesAFolderOthersCouldReachInto) {
    const std::string elsewhere = runtime_.path() + "/elsewhere";
    fs::create_directory(elsewhere);
    // The link's target is private to the user, so the second case can fail only for being a link.
    fs::permissions(elsewhere, fs::perms::owner_all);
    const struct {
        const char* what;
        void (*make)(const std::string& folder, const std::string& elsewhere);
        const char* says;
    } cases[] = {
        {"open to others",
         [](const std::string& f, const std::string&) {
             fs::create_directory(f);
             fs::permissions(f, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
         },
         "chmod 700"},
        {"a link",
         [](const std::string& f, const std::string& e) { fs::create_directory_symlink(e, f); },
         "is a link"},
        {"a file", [](const std::string& f, const std::string&) { std::ofstream(f) << "x"; },
         "is not a folder"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        // Takes away what the case before left. For a link this removes the link and not its
        // target.
        fs::remove_all(folder());
        each.make(folder(), elsewhere);
        try {
            ::close(local::listenAt(path()));
            ADD_FAILURE() << "listened";
        } catch (const Error& refused) {
            EXPECT_NE(std::string(refused.what()).find(each.says), std::string::npos)
                << refused.what();
        }
        // Nothing may have been made through the link before it was refused.
        EXPECT_TRUE(fs::is_empty(elsewhere));
    }
}

TEST_F(LocalSocketTest, RefusesASecondListenerAndReplacesAStaleSocket) {
    const int first = local::listenAt(path());
    EXPECT_THROW(local::listenAt(path()), Error);
    const int near = local::connectTo(path());
    // The refused attempt must not have removed or replaced the socket file, or this connection
    // would not reach the first listener.
    EXPECT_GE(local::acceptNext(first), 0) << "the first listener lost its socket";
    ::close(near);

    ::close(first); // a run that ended without removing its socket
    ASSERT_TRUE(fs::is_socket(path()));
    // Closing a listener leaves its file behind, and bind fails on a path that exists. So listenAt
    // has to find out that nobody answers there and remove the file first.
    const int second = local::listenAt(path());
    const int again = local::connectTo(path());
    EXPECT_GE(local::acceptNext(second), 0);
    ::close(again);
    ::close(second);
}

} // namespace
