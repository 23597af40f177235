#include "formats/RecordFile.h"

#include "cipher/Sealing.h"
#include "formats/RecordLine.h"
#include "formats/SealedPieceWriter.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Parallel.h"
#include "platform/Text.h"

#include <exception>
#include <span>

namespace tollivar {

namespace {

constexpr std::size_t PieceSize = 256 * 1024; // files go through in pieces this big
// Records opened or sealed together, in bytes of their lines: each batch's buffers are
// reused by the next, so that a large file does not fault in fresh memory all the way. A
// first touch of a page costs a command about as much as sealing a record, so batches stay
// small; the kept helper threads make a batch cheap to hand out.
constexpr std::size_t BatchSize = 512 * 1024;

// Reads a sealed file piece by piece: each piece goes to onSealed as stored, then is opened
// in place and goes to onOpened. A sealed record file opens to ASCII only, so any other
// byte means the wrong key or a damaged file. Returns the file's size.
template <class OnSealed, class OnOpened>
std::size_t readSealed(FileReader& reader, SealStream& stream, OnSealed onSealed,
                       OnOpened onOpened) {
    std::string piece(PieceSize, '\0');
    std::size_t total = 0;
    try {
        while (const std::size_t n = reader.read(piece.data(), piece.size())) {
            onSealed(std::string_view(piece.data(), n));
            stream.apply(piece.data(), n);
            if (!text::isAscii(std::string_view(piece.data(), n))) {
                throwUnsealFailure();
            }
            onOpened(std::string_view(piece.data(), n));
            total += n;
        }
    } catch (...) {
        crypto::cleanse(piece.data(), piece.size());
        throw;
    }
    crypto::cleanse(piece.data(), piece.size());
    return total;
}

const BytesSeen* storedCheck(RecordFileChecks* checks) {
    return checks != nullptr && checks->stored ? &checks->stored : nullptr;
}

const BytesSeen* writtenCheck(RecordFileChecks* checks) {
    return checks != nullptr && checks->written ? &checks->written : nullptr;
}

// Gives a stored piece to the check values that want it: GMAC is fast enough to keep up
// with the reading on the calling thread.
void seen(std::string_view sealed, const BytesSeen* first, const BytesSeen* second) {
    for (const BytesSeen* check : {first, second}) {
        if (check != nullptr) {
            (*check)(sealed);
        }
    }
}

// Puts a whole new file in place, once the checks' last word allows it.
void replaceWith(AtomicFileWriter& writer, RecordFileChecks* checks) {
    if (checks != nullptr && checks->beforeReplacing) {
        checks->beforeReplacing();
    }
    writer.commit();
}

} // namespace

namespace {

// Cuts the opened text of a record file into lines as it comes, piece by piece: a line may
// run across two pieces, and its start waits until the rest arrives.
class LineCutter {
public:
    ~LineCutter() { crypto::wipe(partial_); }

    template <class OnLine>
    void add(std::string_view opened, OnLine& onLine) {
        std::size_t start = 0;
        for (std::size_t end; (end = opened.find('\n', start)) != std::string_view::npos;
             start = end + 1) {
            if (partial_.empty()) {
                onLine(opened.substr(start, end - start));
            } else {
                partial_.append(opened.substr(start, end - start));
                onLine(std::string_view(partial_));
                crypto::wipe(partial_);
            }
        }
        partial_.append(opened.substr(start));
    }

    // The last line; a file of any bytes has one.
    template <class OnLine>
    void end(OnLine& onLine) {
        onLine(std::string_view(partial_));
    }

private:
    std::string partial_;
};

// Opens the lines of a record file as they come, a batch at a time shared among the cores,
// and gives what it opens of each line to take(), in file order. A line that does not
// open stops it with the record's number; take() sees none of the lines after it.
class LineOpener {
public:
    using Take = std::function<void(std::string& kept)>;

    LineOpener(const std::string& path, KeyListCiphers& keys, RecordPart part, Take take)
        : path_(path), keys_(keys), part_(part), take_(std::move(take)) {
        // Room for a batch and the line that ends it, so that the batch is not copied as it
        // grows.
        lines_.reserve(BatchSize + 64 * 1024);
    }
    ~LineOpener() { crypto::wipe(lines_); }
    LineOpener(const LineOpener&) = delete;
    LineOpener& operator=(const LineOpener&) = delete;

    void operator()(std::string_view line) {
        starts_.push_back(lines_.size());
        lines_.append(line);
        if (lines_.size() >= BatchSize) {
            finish();
        }
    }

    // Opens the lines still waiting; call once the last line is in.
    void finish() {
        const std::size_t count = starts_.size();
        starts_.push_back(lines_.size());
        std::vector<std::exception_ptr> failures(count);
        // The key list prepares a setting on its first use, so it is asked here, not on the
        // cores.
        std::vector<const EnigmaSetting*> keySettings(count);
        std::size_t opened = 0; // lines before the first without a key setting
        for (; opened < count; ++opened) {
            try {
                keySettings[opened] = &recordKeySetting(line(opened), keys_);
            } catch (const Error& e) {
                failures[opened] = refusal(opened, e);
                break;
            }
        }
        crypto::WipedTexts keptTexts{std::vector<std::string>(count)};
        std::vector<std::string>& kept = keptTexts.texts; // wiped whatever take() does
        inParallel(opened, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                try {
                    kept[i] = openRecordLine(line(i), *keySettings[i], part_);
                } catch (const Error& e) {
                    failures[i] = refusal(i, e);
                    return; // the lines after it are not needed
                }
            }
        });
        std::exception_ptr failure;
        for (std::size_t i = 0; i < count; ++i) {
            if (failures[i] && !failure) {
                failure = failures[i];
            }
            if (!failure) {
                take_(kept[i]);
            }
        }
        crypto::wipe(lines_);
        starts_.clear();
        if (failure) {
            std::rethrow_exception(failure);
        }
        count_ += count;
    }

private:
    std::string_view line(std::size_t i) const {
        return std::string_view(lines_).substr(starts_[i], starts_[i + 1] - starts_[i]);
    }

    std::exception_ptr refusal(std::size_t i, const Error& e) const {
        return std::make_exception_ptr(
            VaultError("The file " + nameOf(path_) + " is damaged: record " +
                       std::to_string(count_ + i + 1) + " cannot be opened (" + e.what() + ")"));
    }

    const std::string& path_;
    KeyListCiphers& keys_;
    RecordPart part_;
    Take take_;
    std::string lines_;               // the waiting lines, one after another
    std::vector<std::size_t> starts_; // where each begins in lines_
    std::size_t count_ = 0;           // lines opened before them
};

// Refuses, cheaply, a record file whose lines could not all be opened: each line is cipher
// symbols only, long enough for a setting and a key letter, and ends in a key letter. An
// append that opens only the titles would otherwise add to a file that no longer reads.
class LineShapeCheck {
public:
    explicit LineShapeCheck(const std::string& path) : path_(path) {}

    void add(std::string_view opened) {
        if (!onlyRecordSymbols(opened)) {
            fail("it holds a character no record can hold");
        }
        for (std::size_t start = 0;;) {
            const std::size_t end = opened.find('\n', start);
            const std::string_view piece = opened.substr(start, end - start);
            length_ += piece.size();
            if (!piece.empty()) {
                last_ = piece.back();
            }
            if (end == std::string_view::npos) {
                return;
            }
            endLine();
            start = end + 1;
        }
    }

    void end() { endLine(); }

private:
    void endLine() {
        if (length_ < RecordLineOverhead || KeyLetters.find(last_) >= UserKeyCount) {
            fail("record " + std::to_string(line_) + " is not whole");
        }
        ++line_;
        length_ = 0;
        last_ = 0;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw VaultError("The file " + nameOf(path_) + " is damaged: " + what +
                         ". Nothing was added to it; restore the vault from a backup.");
    }

    const std::string& path_;
    std::size_t length_ = 0;
    char last_ = 0;
    std::size_t line_ = 1;
};

// Reads a record file to its end, every line to onLine, the last batch opened too; the
// stored bytes go to the stored check value, if any, and the opened ones to shape, if given.
void openEveryLine(FileReader& reader, SealStream& stream, LineOpener& onLine,
                   RecordFileChecks* checks, LineShapeCheck* shape = nullptr) {
    LineCutter lines;
    const BytesSeen* stored = storedCheck(checks);
    const std::size_t size = readSealed(
        reader, stream, [&](std::string_view sealed) { seen(sealed, stored, nullptr); },
        [&](std::string_view opened) {
            if (shape != nullptr) {
                shape->add(opened);
            }
            lines.add(opened, onLine);
        });
    if (size > 0) {
        if (shape != nullptr) {
            shape->end();
        }
        lines.end(onLine);
    }
    onLine.finish();
}

// Opens every record of a record file, piece by piece, as far as part says.
std::vector<std::string> readRecords(const std::string& filename, const Key& key,
                                     KeyListCiphers& keys, RecordPart part,
                                     RecordFileChecks* checks, LineShapeCheck* shape = nullptr) {
    FileReader reader(filename);
    SealStream stream(key);
    std::vector<std::string> kept;
    // Every line holds a setting and a key letter, so this is room for all of them.
    kept.reserve(reader.size() / (RecordLineOverhead + 1) + 1);
    LineOpener onLine(filename, keys, part,
                      [&](std::string& text) { kept.push_back(std::move(text)); });
    openEveryLine(reader, stream, onLine, checks, shape);
    return kept;
}

} // namespace

std::vector<std::string> readRecordTexts(const std::string& path, const Key& key,
                                         KeyListCiphers& keys, RecordFileChecks* checks) {
    return readRecords(path, key, keys, RecordPart::Whole, checks);
}

std::vector<std::string> readRecordTitles(const std::string& path, const Key& key,
                                          KeyListCiphers& keys, RecordFileChecks* checks) {
    return readRecords(path, key, keys, RecordPart::Title, checks);
}

std::vector<std::string> readTitlesToAppendTo(const std::string& path, const Key& key,
                                              KeyListCiphers& keys, RecordFileChecks* checks) {
    LineShapeCheck shape(path);
    return readRecords(path, key, keys, RecordPart::Title, checks, &shape);
}

bool holdsNoRecords(const std::string& path) {
    const std::optional<std::uint64_t> size = fileSize(path);
    return !size || *size == 0;
}

namespace {

// The stored lines keep their sealed bytes: the keystream is fixed by position, so sealing
// the whole text again would give the same bytes. They are still opened, as far as onLine
// needs, to refuse a damaged file as a full read would; without onLine, no line is cut.
void copyThenAppend(const std::string& path, const Key& key, KeyListCiphers& keys,
                    LineOpener* onLine, const TailMaker& tail, RecordFileChecks* checks) {
    FileReader reader(path);
    AtomicFileWriter writer(path);
    SealStream stream(key);
    LineCutter lines;
    LineShapeCheck shape(path);
    const BytesSeen* written = writtenCheck(checks);
    const BytesSeen* storedSeen = storedCheck(checks);
    const std::size_t stored = readSealed(
        reader, stream,
        [&](std::string_view sealed) {
            seen(sealed, storedSeen, written);
            writer.write(sealed);
        },
        [&](std::string_view opened) {
            shape.add(opened);
            if (onLine != nullptr) {
                lines.add(opened, *onLine);
            }
        });
    if (stored > 0) {
        shape.end();
        if (onLine != nullptr) {
            lines.end(*onLine);
        }
    }
    if (onLine != nullptr) {
        onLine->finish();
    }
    crypto::WipedTexts made{tail()};
    const std::vector<std::string>& records = made.texts;
    if (records.empty()) {
        return;
    }
    std::string added;
    const crypto::WipeOnExit wipeAdded(added);
    bool breakFirst = stored > 0; // the first line of a file has no line break before it
    inBatches(records, BatchSize, RecordLineOverhead + 1, [&](std::span<const std::string> batch) {
        appendRecordLines(added, batch, breakFirst, keys);
        breakFirst = true;
        stream.apply(added.data(), added.size());
        if (written != nullptr) {
            (*written)(added);
        }
        writer.write(added);
        added.clear();
    });
    replaceWith(writer, checks);
}

} // namespace

void appendRecords(const std::string& path, const Key& key, KeyListCiphers& keys,
                   const TitleVisitor& onTitle, const TailMaker& tail, RecordFileChecks* checks) {
    LineOpener onLine(path, keys, RecordPart::Title, [&](std::string& title) { onTitle(title); });
    copyThenAppend(path, key, keys, &onLine, tail, checks);
}

void appendRecords(const std::string& path, const std::vector<std::string>& records, const Key& key,
                   KeyListCiphers& keys, RecordFileChecks* checks) {
    copyThenAppend(
        path, key, keys, nullptr, [&] { return records; }, checks);
}

namespace {

// Refuses a record file whose last line does not open: it is read from the end back, a
// growing piece at a time, each opened at its offset, up to the line break before it.
void requireWholeLastLine(FileAppender& file, const std::string& path, const Key& key,
                          KeyListCiphers& keys) {
    std::string line; // the last line's opened bytes
    const crypto::WipeOnExit wipeLine(line);
    std::string piece;
    const crypto::WipeOnExit wipePiece(piece);
    std::uint64_t start = file.size();
    if (start == 0) {
        return; // an empty text holds no line to open
    }
    for (std::size_t step = 4096; start > 0; step *= 2) {
        const std::uint64_t from = start > step ? start - step : 0;
        crypto::wipe(piece); // before it grows, which may move it
        piece.assign(static_cast<std::size_t>(start - from), '\0');
        if (file.readAt(from, piece.data(), piece.size()) != piece.size()) {
            throwUnsealFailure(); // shorter than it was a moment ago
        }
        SealStream(key, from).apply(piece.data(), piece.size());
        const std::size_t lineBreak = piece.rfind('\n');
        std::string grown(lineBreak == std::string::npos
                              ? std::string_view(piece)
                              : std::string_view(piece).substr(lineBreak + 1));
        grown += line;
        crypto::wipe(line);
        line = std::move(grown);
        if (lineBreak != std::string::npos) {
            break;
        }
        start = from;
    }
    if (!text::isAscii(line)) {
        throwUnsealFailure(); // above all, a wrong key
    }
    try {
        std::string opened = openRecordLine(line, keys);
        crypto::wipe(opened);
    } catch (const Error& e) {
        throw VaultError("The file " + nameOf(path) +
                         " is damaged: its last record cannot be opened (" + e.what() +
                         "). Nothing was added to it; restore the vault from a backup.");
    }
}

} // namespace

bool appendRecordsInPlace(const std::string& path, const std::vector<std::string>& records,
                          const Key& key, KeyListCiphers& keys, const InPlaceAppend& told) {
    FileAppender file(path);
    if (!file.isOpen()) {
        return false;
    }
    requireWholeLastLine(file, path, key, keys);
    if (records.empty()) {
        return true;
    }
    std::size_t size = 0;
    for (const std::string& text : records) {
        size += text.size() + RecordLineOverhead + 1;
    }
    SealStream stream(key, file.size());
    std::string added;
    const crypto::WipeOnExit wipeAdded(added);
    bool breakFirst = file.size() > 0;
    if (size <= BatchSize) {
        appendRecordLines(added, records, breakFirst, keys);
        stream.apply(added.data(), added.size());
        told.before(file.size(), added);
        file.write(added);
    } else {
        // A batch at a time, as a rewrite goes: each sealed and written in the background
        // while the next is made.
        told.before(file.size(), {});
        // The old length goes to disk while the first batch is enciphered.
        Background journal;
        if (told.journal) {
            journal = Background([&] { told.journal(file.size()); });
        }
        SealedPieceWriter pieces(
            [&file, &journal](std::string_view sealed) {
                journal.wait();
                file.write(sealed);
            },
            stream, told.written ? &told.written : nullptr);
        inBatches(records, BatchSize, RecordLineOverhead + 1,
                  [&](std::span<const std::string> batch) {
                      appendRecordLines(added, batch, breakFirst, keys);
                      breakFirst = true;
                      pieces.write(added);
                  });
        pieces.finish();
    }
    file.flush();
    if (told.after) {
        told.after();
    }
    return true;
}

void rewriteRecords(const std::string& path, const std::vector<std::string>& records,
                    const Key& key, KeyListCiphers& keys, RecordFileChecks* checks) {
    AtomicFileWriter writer(path);
    SealStream stream(key);
    std::string piece;
    const crypto::WipeOnExit wipePiece(piece);
    SealedPieceWriter pieces(writer, stream, writtenCheck(checks));
    bool breakFirst = false;
    inBatches(records, BatchSize, RecordLineOverhead + 1, [&](std::span<const std::string> batch) {
        appendRecordLines(piece, batch, breakFirst, keys);
        breakFirst = true;
        pieces.write(piece);
    });
    pieces.finish();
    replaceWith(writer, checks);
}

namespace {

// The reading of changeRecords and resealRecords: every record of the file, opened under keys,
// through change, and those kept sealed afresh under sealKeys a batch at a time into pieces.
void resealKept(FileReader& reader, const std::string& path, const Key& key, KeyListCiphers& keys,
                const RecordChange& change, RecordFileChecks* checks, KeyListCiphers& sealKeys,
                SealedPieceWriter& pieces) {
    SealStream opening(key);
    crypto::WipedTexts kept; // opened and kept, waiting to be sealed
    std::size_t keptBytes = 0;
    std::string piece;
    const crypto::WipeOnExit wipePiece(piece);
    bool breakFirst = false;
    auto seal = [&] {
        appendRecordLines(piece, kept.texts, breakFirst, sealKeys);
        breakFirst = true;
        pieces.write(piece);
        kept.clear();
        keptBytes = 0;
    };
    LineOpener onLine(path, keys, RecordPart::Whole, [&](std::string& text) {
        if (!change(text)) {
            return;
        }
        keptBytes += text.size() + RecordLineOverhead + 1;
        kept.texts.push_back(std::move(text));
        if (keptBytes >= BatchSize) {
            seal();
        }
    });
    openEveryLine(reader, opening, onLine, checks);
    if (!kept.texts.empty()) {
        seal();
    }
    pieces.finish();
}

} // namespace

void changeRecords(const std::string& path, const Key& key, KeyListCiphers& keys,
                   const RecordChange& change, const std::function<bool()>& keep,
                   RecordFileChecks* checks) {
    FileReader reader(path);
    AtomicFileWriter writer(path);
    SealStream sealing(key);
    SealedPieceWriter pieces(writer, sealing, writtenCheck(checks));
    resealKept(reader, path, key, keys, change, checks, keys, pieces);
    if (keep()) {
        replaceWith(writer, checks);
    }
}

void resealRecords(const std::string& path, const Key& key, KeyListCiphers& keys,
                   RecordFileChecks* checks, const Key& newKey, KeyListCiphers& newKeys,
                   const std::function<void(std::string_view sealed)>& write,
                   const BytesSeen* written) {
    FileReader reader(path);
    SealStream sealing(newKey);
    SealedPieceWriter pieces(write, sealing, written);
    resealKept(
        reader, path, key, keys, [](std::string&) { return true; }, checks, newKeys, pieces);
}

} // namespace tollivar
