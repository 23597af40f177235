/*
 * Turns JSON texts into length-prefixed frames and back, along two separate paths. FrameReader
 * holds bytes its caller has already read and cuts messages out of them, while readMessage and
 * writeMessage do their own reading and writing on a descriptor and keep no state between calls.
 * Both paths check a length against MessageLimit before a message is built.
 */
#include "formats/NativeMessage.h"

#include "platform/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tollivar::native {

namespace {

constexpr std::size_t HeaderSize = sizeof(std::uint32_t);

std::string overLimit(std::size_t length) {
    return "A message of " + std::to_string(length) +
           " bytes came; messages are refused over 1 MiB (1,048,576 bytes).";
}

// Copies the length out instead of casting the pointer, since header may not be aligned for a
// 32-bit read; the caller must have HeaderSize bytes there.
std::size_t lengthAt(const char* header) {
    std::uint32_t length = 0;
    std::memcpy(&length, header, HeaderSize);
    return length;
}

// Waits until fd is ready for events, for a descriptor left non-blocking.
void waitFor(int fd, short events) {
    pollfd one{fd, events, 0};
    // Only an interrupted wait is repeated; after any other poll failure the caller's next read or
    // write meets the error itself.
    while (::poll(&one, 1, -1) < 0 && errno == EINTR) {
    }
}

// Fills the whole of out; false when the stream ends first.
bool readAll(int fd, char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, out + done, size - done);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got == 0 || errno == ECONNRESET) {
            return false;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitFor(fd, POLLIN);
        } else if (errno != EINTR) {
            throw Error(std::string("Could not read a message: ") + std::strerror(errno) + ".");
        }
    }
    return true;
}

} // namespace

std::string frame(std::string_view json) {
    if (json.size() > MessageLimit) {
        throw Error(overLimit(json.size()));
    }
    const auto length = static_cast<std::uint32_t>(json.size());
    std::string out(HeaderSize, '\0');
    std::memcpy(out.data(), &length, HeaderSize);
    out += json;
    return out;
}

void FrameReader::feed(std::string_view bytes) {
    // What is left of a refused message is dropped first, so buffer_ always starts at a frame's
    // header.
    const std::size_t passed = std::min(skipping_, bytes.size());
    skipping_ -= passed;
    bytes.remove_prefix(passed);
    buffer_ += bytes;
}

std::optional<std::string> FrameReader::next() {
    if (buffer_.size() < HeaderSize) {
        return std::nullopt;
    }
    const std::size_t length = lengthAt(buffer_.data());
    if (length > MessageLimit) {
        buffer_.erase(0, HeaderSize);
        const std::size_t passed = std::min(length, buffer_.size());
        buffer_.erase(0, passed);
        // With a length of 2,000,000 and 500,000 body bytes buffered, 1,500,000 are left for feed
        // to drop. This is settled before the throw, so the reader can still be used afterwards.
        skipping_ = length - passed;
        throw Error(overLimit(length));
    }
    // The check above keeps this subtraction from wrapping. A length of 0 passes and gives an
    // empty message, not nullopt.
    if (buffer_.size() - HeaderSize < length) {
        return std::nullopt;
    }
    std::string message = buffer_.substr(HeaderSize, length);
    buffer_.erase(0, HeaderSize + length);
    return message;
}

std::optional<std::string> readMessage(int fd) {
    char header[HeaderSize];
    if (!readAll(fd, header, HeaderSize)) {
        return std::nullopt;
    }
    const std::size_t length = lengthAt(header);
    if (length > MessageLimit) {
        // The body stays unread, so the stream is no longer at the start of a frame.
        throw Error(overLimit(length));
    }
    std::string message(length, '\0');
    if (!readAll(fd, message.data(), length)) {
        return std::nullopt;
    }
    return message;
}

void writeMessage(int fd, std::string_view json) {
    // Framed before the first write, so a message over the limit throws with nothing sent.
    const std::string whole = frame(json);
    std::size_t done = 0;
    bool socket = true;
    while (done < whole.size()) {
        const char* from = whole.data() + done;
        const std::size_t left = whole.size() - done;
        // On a socket, a peer that went away is an error here, not a SIGPIPE.
        const ssize_t put = socket ? ::send(fd, from, left, MSG_NOSIGNAL) : ::write(fd, from, left);
        // A pipe fails the first send having taken no bytes, so the same bytes go again through
        // write.
        if (put < 0 && errno == ENOTSOCK) {
            socket = false;
            continue;
        }
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            waitFor(fd, POLLOUT);
        } else if (put < 0 && errno != EINTR) {
            throw Error(std::string("Could not write a message: ") + std::strerror(errno) + ".");
        }
    }
}

} // namespace tollivar::native
