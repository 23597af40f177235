/*
 * Keeps a TOTP secret as one line of an entry's notes and prints the codes it gives.
 * givenSecretLine turns what the user gave into that line; withoutSecretLine and withSecretLine
 * take it out of, or add it to, notes in stored form, where StoredLineBreak parts the lines.
 * totpCommand copies the secret out of the vault, lets the session go and only then prints, once
 * or, with --watch, period after period until a signal sets the flag that Interruptible looks at.
 */
#include "cli/TotpCommands.h"

#include "cli/Commands.h"
#include "cli/EntryRules.h"
#include "cli/SignIn.h"
#include "cli/Status.h"

#include "entries/Rules.h"
#include "entries/Totp.h"
#include "platform/Crypto.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include <poll.h>

namespace tollivar::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

// The wall clock, for the codes, which count periods from the epoch.
timespec now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

// Prints the code alone on standard output and how long it holds on standard error; false
// when standard output could not take it.
bool printCode(const totp::Secret& secret, std::int64_t unixSeconds) {
    const totp::Code code = totp::codeAt(secret, unixSeconds);
    std::string line = code.digits + "\n";
    // fwrite may only fill the buffer, so a closed pipe or a full disk can show first at the
    // flush. The flush also puts the code out before the sentence below.
    const bool written =
        std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
    crypto::wipe(line);
    warn("Valid for " + std::to_string(code.secondsLeft) +
         (code.secondsLeft == 1 ? " more second." : " more seconds."));
    return written;
}

// Waits for SIGINT or SIGTERM with both blocked but during ppoll, so that one that comes
// between the check and the wait still ends the wait.
class Interruptible {
public:
    Interruptible() {
        interrupted = 0;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGINT);
        sigaddset(&blocked, SIGTERM);
        sigprocmask(SIG_BLOCK, &blocked, &waitMask_);
    }
    ~Interruptible() {
        // Unblocked while onInterrupt is still in place: a signal still pending then sets the
        // flag, where the default action would end the process.
        sigprocmask(SIG_SETMASK, &waitMask_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;

    // Sleeps until the wall clock reaches unixSeconds; false when interrupted.
    bool sleepUntil(std::int64_t unixSeconds) {
        while (interrupted == 0) {
            const timespec t = now();
            if (t.tv_sec >= unixSeconds) {
                return true;
            }
            // At least 1 nanosecond, since tv_sec is below unixSeconds here. From 99.4 s to 100 it
            // is 1'000'000'000 - 400'000'000, a wait of 0 s and 600'000'000 ns.
            const std::int64_t nanos = (unixSeconds - t.tv_sec) * 1'000'000'000 - t.tv_nsec;
            const timespec wait{static_cast<time_t>(nanos / 1'000'000'000),
                                static_cast<long>(nanos % 1'000'000'000)};
            // No descriptors, only a timed wait under the old signal mask. However it ends, the
            // loop looks at the flag and the clock again, so waking early does no harm.
            ppoll(nullptr, 0, &wait, &waitMask_);
        }
        return false;
    }

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    sigset_t waitMask_{};
};

bool isShellPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("-_.,:@%+=/").find(c) != std::string_view::npos;
}

// The title as typed at a shell: quoted when it holds a space or anything the shell reads.
std::string shellWord(std::string_view title) {
    bool plain = !title.empty() && title.front() != '-';
    for (const char c : title) {
        plain = plain && isShellPlain(c);
    }
    if (plain) {
        return std::string(title);
    }
    std::string quoted = "'";
    for (const char c : title) {
        // Nothing can be escaped within single quotes, so a quote closes them, adds an escaped one
        // and opens them again: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    quoted += '\'';
    return title.front() == '-' ? "-- " + quoted : quoted;
}

} // namespace

std::string givenSecretLine(std::string_view given, Input& input) {
    // Declared out here because given may view its text until the function ends.
    std::optional<Secret> read;
    if (given == "-") {
        read.emplace(input.secret("TOTP secret"));
        given = read->view();
    }
    try {
        std::string line = totp::secretLine(given);
        if (const rules::Verdict verdict = rules::storableRule("notes", line, false);
            !verdict.ok()) {
            // Wiped by hand, as require leaves by an exception and the string would be freed with
            // the secret in it.
            crypto::wipe(line);
            require(verdict);
        }
        return line;
    } catch (const totp::TotpError& error) {
        throw Refusal(error.what());
    }
}

std::string withoutSecretLine(std::string_view notes) {
    std::size_t start = 0;
    while (start <= notes.size()) {
        std::size_t end = notes.find(StoredLineBreak, start);
        if (end == std::string_view::npos) {
            end = notes.size();
        }
        if (totp::holdsSecret(notes.substr(start, end - start))) {
            std::string out(notes);
            // The line and one break beside it, so that no empty line is left in its place.
            const std::size_t from = start > 0 ? start - 1 : start;
            // A secret line at 3 to 10 is cut from 2 to 10, with the break before it; a first line
            // at 0 to 7 is cut from 0 to 8, with the break after it.
            const std::size_t to = start > 0 || end == notes.size() ? end : end + 1;
            // erase moves the rest down and can leave old bytes beyond the new end, so the secret
            // is overwritten first.
            crypto::cleanse(out.data() + from, to - from);
            out.erase(from, to - from);
            return out;
        }
        start = end + 1;
    }
    return std::string(notes);
}

std::string withSecretLine(std::string_view notes, std::string_view line) {
    std::string out(notes);
    if (!out.empty()) {
        out += StoredLineBreak;
    }
    out += line;
    return out;
}

std::string notesHidingSecret(std::string_view shownNotes, std::string_view title) {
    if (!totp::holdsSecret(shownNotes)) {
        return std::string(shownNotes);
    }
    return totp::hideSecret(shownNotes,
                            "TOTP: (hidden; tollivar-cli totp " + shellWord(title) + ")");
}

int totpCommand(const Arguments& args, Input& input) {
    std::optional<totp::Secret> secret;
    std::string title;
    {
        // The session and the found texts end with this block, so a long --watch holds neither the
        // master password nor the vault.
        const Session session = signIn(input);
        crypto::WipedTexts found{session.vault.find(args.positional(0))};
        if (found.texts.empty()) {
            throw Refusal("There is no entry titled \"" + args.positional(0) + "\".");
        }
        title = found.texts[0];
        secret = totp::secretInNotes(found.texts.size() > 3 ? found.texts[3] : std::string());
    }
    if (!secret) {
        throw Refusal("The entry \"" + title + "\" holds no TOTP secret.");
    }
    if (!args.flag("--watch")) {
        return printCode(*secret, now().tv_sec) ? Success : Failed;
    }
    Interruptible waiting;
    for (std::int64_t at = now().tv_sec;;) {
        if (!printCode(*secret, at)) {
            return Failed;
        }
        const auto period = static_cast<std::int64_t>(secret->period);
        // The start of the next period: with a period of 30, 95 gives (3 + 1) * 30 = 120.
        at = (at / period + 1) * period;
        if (!waiting.sleepUntil(at)) {
            return Success;
        }
    }
}

} // namespace tollivar::cli
