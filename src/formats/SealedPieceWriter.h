#pragma once

#include "cipher/Sealing.h"
#include "platform/FileIO.h"
#include "platform/Parallel.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace tollivar {

// Seals the pieces of a file being written and writes them in the background, so that the
// next piece is made meanwhile. One piece waits at most; the caller fills the other. A
// failed write is thrown at the next hand-over or at finish(). Given a check value, the sealed
// pieces go into it too, there.
class SealedPieceWriter {
public:
    using Sink = std::function<void(std::string_view sealed)>;

    // Where the sealed bytes go: a file written beside its target, or the end of the file.
    SealedPieceWriter(Sink sink, SealStream& stream,
                      const std::function<void(std::string_view)>* check = nullptr)
        : sink_(std::move(sink)), stream_(stream), check_(check) {}
    SealedPieceWriter(AtomicFileWriter& writer, SealStream& stream,
                      const std::function<void(std::string_view)>* check = nullptr)
        : SealedPieceWriter([&writer](std::string_view sealed) { writer.write(sealed); }, stream,
                            check) {}
    ~SealedPieceWriter();
    SealedPieceWriter(const SealedPieceWriter&) = delete;
    SealedPieceWriter& operator=(const SealedPieceWriter&) = delete;

    // Takes the piece's bytes and leaves piece empty, to be filled again.
    void write(std::string& piece);

    // Returns once every piece is written.
    void finish();

private:
    Sink sink_;
    SealStream& stream_;
    const std::function<void(std::string_view)>* check_;
    std::string waiting_; // the piece handed over, until written
    Background writing_;
};

} // namespace tollivar
