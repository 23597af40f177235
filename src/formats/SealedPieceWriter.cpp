#include "formats/SealedPieceWriter.h"

#include "platform/Crypto.h"

#include <utility>

namespace tollivar {

SealedPieceWriter::~SealedPieceWriter() {
    try {
        writing_.wait();
    } catch (...) {
        // Dropped with the file it was written to, which is never put in place.
    }
    crypto::wipe(waiting_);
}

void SealedPieceWriter::write(std::string& piece) {
    finish();
    std::swap(waiting_, piece);
    piece.clear();
    writing_ = Background([this] {
        stream_.apply(waiting_.data(), waiting_.size());
        if (check_ != nullptr) {
            (*check_)(waiting_);
        }
        sink_(waiting_);
    });
}

void SealedPieceWriter::finish() {
    writing_.wait();
}

} // namespace tollivar
