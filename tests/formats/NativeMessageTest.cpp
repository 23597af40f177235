#include "formats/NativeMessage.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

using namespace tollivar;

std::string header(std::uint32_t length) {
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe(ends), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        closeWrite();
        ::close(read);
    }
    void closeWrite() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
    void put(const std::string& bytes) const {
        ASSERT_EQ(::write(write, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
};

TEST(NativeMessage, FrameIsTheLengthInTheMachinesOrderThenTheBytes) {
    EXPECT_EQ(native::frame("{\"a\":1}"), header(7) + "{\"a\":1}");
    EXPECT_EQ(native::frame(""), header(0));
    EXPECT_NO_THROW(native::frame(std::string(native::MessageLimit, ' ')));
    EXPECT_THROW(native::frame(std::string(native::MessageLimit + 1, ' ')), Error);
}

TEST(NativeMessage, RoundTripsThroughAPipeInPieces) {
    // Larger than a pipe holds, so both sides go in several short reads and writes.
    const std::string largest(native::MessageLimit, 'a');
    const std::string messages[] = {"{\"action\":\"hello\"}", "", largest, "{\"é\":\"\\u0000\"}"};
    Pipe pipe;
    std::thread writer([&] {
        for (const std::string& each : messages) {
            native::writeMessage(pipe.write, each);
        }
        pipe.closeWrite();
    });
    for (const std::string& each : messages) {
        EXPECT_EQ(native::readMessage(pipe.read), each);
    }
    EXPECT_EQ(native::readMessage(pipe.read), std::nullopt);
    writer.join();
}

TEST(NativeMessage, ReadingEndsAtAStreamCutShort) {
    const std::string cuts[] = {"", header(5).substr(0, 3), header(5) + "{\"a\""};
    for (const std::string& bytes : cuts) {
        SCOPED_TRACE(bytes.size());
        Pipe pipe;
        pipe.put(bytes);
        pipe.closeWrite();
        EXPECT_EQ(native::readMessage(pipe.read), std::nullopt);
    }
}

TEST(NativeMessage, ReadingRefusesALengthOverTheLimit) {
    Pipe pipe;
    pipe.put(header(native::MessageLimit + 1));
    EXPECT_THROW(native::readMessage(pipe.read), Error);
}

TEST(NativeMessage, FrameReaderGivesWholeMessagesFromAnyPieces) {
    const std::string stream =
        native::frame("{\"a\":1}") + native::frame("") + native::frame("{\"b\":[2,3]}");
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{5}, stream.size()}) {
        SCOPED_TRACE(piece);
        native::FrameReader reader;
        std::vector<std::string> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(std::string_view(stream).substr(at, piece));
            while (auto message = reader.next()) {
                got.push_back(*message);
            }
        }
        EXPECT_EQ(got, (std::vector<std::string>{"{\"a\":1}", "", "{\"b\":[2,3]}"}));
        EXPECT_EQ(reader.next(), std::nullopt);
    }
}

TEST(NativeMessage, FrameReaderRefusesAnOverLimitMessageAndGoesOnAfterIt) {
    const std::string tooLarge =
        header(native::MessageLimit + 1) + std::string(native::MessageLimit + 1, '{');
    const std::string stream = tooLarge + native::frame("{\"after\":1}");
    // The whole at once, and in pieces that end inside the refused message.
    for (std::size_t piece : {stream.size(), std::size_t{2}, std::size_t{65536}}) {
        SCOPED_TRACE(piece);
        native::FrameReader reader;
        int refused = 0;
        std::vector<std::string> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.feed(std::string_view(stream).substr(at, piece));
            for (;;) {
                try {
                    auto message = reader.next();
                    if (!message) {
                        break;
                    }
                    got.push_back(*message);
                } catch (const Error&) {
                    ++refused;
                }
            }
        }
        EXPECT_EQ(refused, 1);
        EXPECT_EQ(got, std::vector<std::string>{"{\"after\":1}"});
    }
}

} // namespace
