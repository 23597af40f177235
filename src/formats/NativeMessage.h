#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The browser's native messaging framing, used on both legs: a 32-bit length in the
// machine's byte order, then that many bytes of UTF-8 JSON.
namespace tollivar::native {

inline constexpr std::size_t MessageLimit = 1024 * 1024;

// The frame of one message; throws Error for one over the limit.
std::string frame(std::string_view json);

// Takes bytes as they come and gives whole messages.
class FrameReader {
public:
    void feed(std::string_view bytes);
    // The next whole message, if one has come. Throws Error when a length is over the limit;
    // that message's bytes are then passed over as they come, so the next call goes on after it.
    std::optional<std::string> next();

private:
    std::string buffer_;
    std::size_t skipping_ = 0;
};

// Blocking, on a file descriptor: one message, nullopt at the end of the stream (also one
// cut short). Throws Error for a length over the limit.
std::optional<std::string> readMessage(int fd);
// Writes one whole frame; throws Error when it cannot.
void writeMessage(int fd, std::string_view json);

} // namespace tollivar::native
