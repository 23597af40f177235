/*
 * Relays framed messages between a browser extension and the desktop program. callerOf decides
 * from the arguments who is calling, and relay runs one Relay for that caller until either side
 * closes. Its loop waits on both ends, feeds what arrives to one frame reader for each end, and
 * then passes on the complete messages. Browser messages are checked first, and those that cannot
 * go on are answered here with an error object; replies from the desktop go back as they came,
 * unless they are too large.
 */
#include "host/Host.h"

#include "formats/NativeMessage.h"
#include "platform/Errors.h"
#include "platform/Json.h"
#include "platform/LocalSocket.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace tollivar::host {

namespace {

std::string errorJson(std::string_view code, std::string_view words) {
    return json::text({{"action", "error"}, {"error", code}, {"message", words}});
}

const std::string NotRunning = errorJson(
    "not-running", "Tollivar is not running. Start it (the tollivar program, or Tollivar in the "
                   "desktop's menu), sign in, and try again.");

// Why the host does not pass a browser's message on; nullopt when it does.
std::optional<std::string> refusal(std::string_view message) {
    json::Value object;
    try {
        object = json::parseObject(message);
    } catch (const Error&) {
        return errorJson("malformed", "The message is not a JSON object.");
    }
    // The action "host" is not in the list: it is the greeting that connect() sends itself, so a
    // browser message that claims it is answered as unknown.
    static constexpr std::array<std::string_view, 5> Actions = {"hello", "associate", "prove",
                                                                "request", "show"};
    const std::string action = json::stringOf(object, "action");
    for (std::string_view known : Actions) {
        if (action == known) {
            return std::nullopt;
        }
    }
    return errorJson("unknown-action", "Tollivar does not know the message's action.");
}

std::string tooLarge() {
    return errorJson("too-large", "The message is over 1 MiB, more than Tollivar takes.");
}

// Owns the desktop socket but not the browser's two descriptors, which it leaves open. Copying is
// barred because two copies would close the same socket.
class Relay {
public:
    Relay(const Caller& caller, int in, int out, std::string path)
        : caller_(caller), in_(in), out_(out), path_(std::move(path)) {}
    ~Relay() {
        if (desk_ >= 0) {
            ::close(desk_);
        }
    }
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int run() {
        // A failure here is not final: fromBrowser tries again for each message while there is no
        // connection. An unknown caller never gets one.
        if (caller_.known) {
            connect();
        }
        for (;;) {
            // The second end counts only once the desktop is connected; until then poll is given
            // just the browser's.
            pollfd ends[2] = {{in_, POLLIN, 0}, {desk_, POLLIN, 0}};
            if (::poll(ends, desk_ >= 0 ? 2 : 1, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw Error("Could not wait for messages.");
            }
            // Any event leads to a read, not only POLLIN, because a hang-up or an error may be
            // reported alone and the read is what tells that the end has come.
            if (desk_ >= 0 && ends[1].revents != 0 && !take(desk_, fromDesk_)) {
                return 0; // the desktop program closed the connection: a sign-out
            }
            if (ends[0].revents != 0 && !take(in_, fromBrowser_)) {
                return 0; // the browser closed the port
            }
            passOn();
        }
    }

private:
    // Reads what came on fd; false when it ended.
    static bool take(int fd, native::FrameReader& frames) {
        // One read for each wake-up, as a second could block. A message larger than the buffer is
        // gathered in the frame reader over several rounds.
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // An interrupted read or one with nothing to give is no end; the loop just polls
            // again.
            return errno == EINTR || errno == EAGAIN;
        }
        frames.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
        return got > 0;
    }

    // Tells three results apart: a message, no complete message yet (nullopt with overLimit
    // false), and a refused one (nullopt with overLimit true). The loops in passOn go on after a
    // refusal, so they count on next() moving past that frame.
    static std::optional<std::string> nextOf(native::FrameReader& frames, bool& overLimit) {
        try {
            overLimit = false;
            return frames.next();
        } catch (const Error&) {
            overLimit = true;
            return std::nullopt;
        }
    }

    // Empties both readers, since one read may bring several messages and poll does not wake for
    // those already taken in. A message over the limit is reported to the browser whichever side
    // sent it.
    void passOn() {
        bool overLimit = false;
        for (auto message = nextOf(fromDesk_, overLimit); message || overLimit;
             message = nextOf(fromDesk_, overLimit)) {
            native::writeMessage(out_, message ? *message : tooLarge());
        }
        for (auto message = nextOf(fromBrowser_, overLimit); message || overLimit;
             message = nextOf(fromBrowser_, overLimit)) {
            if (overLimit) {
                native::writeMessage(out_, tooLarge());
            } else {
                fromBrowser(*message);
            }
        }
    }

    void fromBrowser(const std::string& message) {
        // Comes before everything else, so that an unknown caller's message is neither parsed nor
        // a reason to connect.
        if (!caller_.known) {
            native::writeMessage(out_, errorJson("origin", "This program answers only Tollivar's "
                                                           "own browser extension."));
            return;
        }
        if (const auto refused = refusal(message)) {
            native::writeMessage(out_, *refused);
            return;
        }
        if (desk_ < 0 && !connect()) {
            // The host stays up after this answer, so a later message gets through once the
            // desktop program has been started.
            native::writeMessage(out_, NotRunning);
            return;
        }
        try {
            native::writeMessage(desk_, message);
        } catch (const Error&) {
            // Gone: the next poll sees the end and the host exits.
        }
    }

    // Connects and says who is calling; false when nothing listens.
    bool connect() {
        const int fd = local::connectTo(path_);
        if (fd < 0) {
            return false;
        }
        // Only the same user's program gets to see the extension's messages.
        if (!local::peerIsThisUser(fd)) {
            std::fputs("tollivar-browser: the socket belongs to another user.\n", stderr);
            ::close(fd);
            return false;
        }
        try {
            native::writeMessage(fd, json::text({{"action", "host"},
                                                 {"browser", caller_.browser},
                                                 {"extension", caller_.extension}}));
        } catch (const Error&) {
            ::close(fd);
            return false;
        }
        // Set only after the greeting is written, so that no browser message can reach the desktop
        // before it.
        desk_ = fd;
        return true;
    }

    // Held by reference, so the Caller must outlive the Relay.
    const Caller& caller_;
    const int in_;
    const int out_;
    const std::string path_;
    int desk_ = -1;
    native::FrameReader fromBrowser_;
    native::FrameReader fromDesk_;
};

} // namespace

Caller callerOf(const std::vector<std::string>& arguments, std::string_view parentProgram) {
    // Expects the arguments without the program's own name. Firefox passes the path of the host's
    // manifest and then the extension's ID, while Chromium browsers pass the origin first.
    if (arguments.size() >= 2 && arguments[1] == FirefoxId) {
        return {true, "Firefox", arguments[1]};
    }
    if (!arguments.empty() && arguments[0] == ChromiumOrigin) {
        // A parent named "chrome" gives Google Chrome; "chromium", an empty name or one that holds
        // both words gives Chromium.
        const bool chrome = parentProgram.find("chrome") != std::string_view::npos &&
                            parentProgram.find("chromium") == std::string_view::npos;
        return {true, chrome ? "Google Chrome" : "Chromium", arguments[0]};
    }
    return {};
}

std::string parentProgram() {
    const std::string process = "/proc/" + std::to_string(::getppid());
    char target[4096];
    const ssize_t size = ::readlink((process + "/exe").c_str(), target, sizeof target - 1);
    if (size > 0) {
        // readlink adds no closing zero, so the length it returns bounds the path. Without a
        // slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
        const std::string path(target, static_cast<std::size_t>(size));
        return path.substr(path.rfind('/') + 1);
    }
    std::string command;
    std::getline(std::ifstream(process + "/comm"), command);
    return command;
}

int relay(const Caller& caller, int browserIn, int browserOut, const std::string& socketPath) {
    return Relay(caller, browserIn, browserOut, socketPath).run();
}

} // namespace tollivar::host
