#include "cli/SecretInput.h"

#include "cli/Status.h"
#include "platform/Crypto.h"
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tollivar::cli {

namespace {

constexpr std::size_t InitialCapacity = 128; // past the short-string buffer: always on the heap

// Turns the terminal's echo off for as long as it lives. A signal that ends the program
// meanwhile puts the echo back first, so the shell is not left silent.
class EchoOff {
public:
    EchoOff() {
        if (tcgetattr(STDIN_FILENO, &saved_) != 0) {
            return;
        }
        struct sigaction action {};
        action.sa_handler = &EchoOff::restoreAndRaise;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        for (std::size_t i = 0; i < std::size(Signals); ++i) {
            sigaction(Signals[i], &action, &previous_[i]);
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        active_ = 1;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &quiet) != 0) {
            active_ = 0;
        }
        installed_ = true;
    }

    ~EchoOff() {
        if (!installed_) {
            return;
        }
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
            active_ = 0;
        }
        for (std::size_t i = 0; i < std::size(Signals); ++i) {
            sigaction(Signals[i], &previous_[i], nullptr);
        }
    }

    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

    // Only async-signal-safe calls: the handler has already been reset to the default, so
    // raising the signal again ends the program as it would have ended.
    static void restoreAndRaise(int signal) {
        if (active_) {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        }
        raise(signal);
    }

    static inline termios saved_{};
    static inline volatile std::sig_atomic_t active_ = 0;
    struct sigaction previous_[std::size(Signals)]{};
    bool installed_ = false;
};

// One byte of standard input, unbuffered, so that no secret lingers in a stdio buffer and
// nothing past the lines asked for is taken from a pipe.
int readByte() {
    unsigned char c;
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got == 1) {
            return c;
        }
        if (got == 0) {
            return EOF;
        }
        if (errno != EINTR) {
            return EOF;
        }
    }
}

std::string promptFor(std::string_view what) {
    std::string prompt(what);
    prompt.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(prompt.front())));
    return prompt + ": ";
}

} // namespace

Secret::Secret() {
    text_.reserve(InitialCapacity);
}

Secret::Secret(std::string_view text) : Secret() {
    for (char c : text) {
        push_back(c);
    }
}

Secret::~Secret() {
    crypto::wipe(text_);
}

Secret::Secret(Secret&& other) noexcept : text_(std::move(other.text_)) {}

void Secret::push_back(char c) {
    if (text_.size() == text_.capacity()) {
        std::string larger;
        larger.reserve(text_.capacity() * 2);
        larger.append(text_);
        crypto::wipe(text_);
        text_.swap(larger);
    }
    text_.push_back(c);
}

void Secret::pop_back() {
    text_.back() = '\0';
    text_.pop_back();
}

Input::Input() : terminal_(isatty(STDIN_FILENO) == 1) {
    struct stat info {};
    seekable_ = !terminal_ && fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) &&
                lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
}

bool Input::readLine(Secret& text, std::string_view what) {
    const auto tooLong = [&] {
        return UsageError("A line of standard input, the " + std::string(what) +
                          ", is longer than 1 MiB; nothing was done.");
    };
    if (!seekable_) {
        for (int c; (c = readByte()) != '\n';) {
            if (c == EOF) {
                return false;
            }
            if (text.view().size() == MaxLine) {
                throw tooLong();
            }
            text.push_back(static_cast<char>(c));
        }
        return true;
    }
    // From a file: in blocks, then back to just after the line break.
    char block[64 * 1024];
    const crypto::CleanseOnExit wipeBlock(block, sizeof block);
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, block, sizeof block);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        const std::string_view piece(block, static_cast<std::size_t>(got));
        const std::size_t end = std::min(piece.find('\n'), piece.size());
        if (text.view().size() + end > MaxLine) {
            throw tooLong();
        }
        for (const char c : piece.substr(0, end)) {
            text.push_back(c);
        }
        if (end < piece.size()) {
            lseek(STDIN_FILENO, static_cast<off_t>(end + 1) - got, SEEK_CUR);
            return true;
        }
    }
}

std::string Input::line(std::string_view what) {
    const Secret text = read(what, true);
    return std::string(text.view());
}

Secret Input::secret(std::string_view what) {
    return read(what, false);
}

Secret Input::read(std::string_view what, bool echo) {
    Secret text;
    bool ended = false;
    {
        // Echo goes off before the prompt shows, so nothing typed after it is echoed.
        std::optional<EchoOff> quiet;
        if (terminal_ && !echo) {
            quiet.emplace();
        }
        if (terminal_) {
            const std::string prompt = promptFor(what);
            std::fputs(prompt.c_str(), stderr);
            std::fflush(stderr);
        }
        ended = !readLine(text, what);
    }
    if (terminal_ && !echo) {
        std::fputc('\n', stderr); // the Enter that was not echoed
    }
    if (ended && text.empty()) {
        throw UsageError("Standard input ended before the " + std::string(what) + " was given.");
    }
    // A line written on Windows ends in CR LF; the CR cannot be part of any stored text.
    if (!ended && !text.empty() && text.view().back() == '\r') {
        text.pop_back();
    }
    if (!text::isValidUtf8(text.view())) {
        throw UsageError("The " + std::string(what) + " is not UTF-8 text.");
    }
    return text;
}

} // namespace tollivar::cli
