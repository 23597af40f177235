#include "formats/RecordFile.h"

#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "platform/Text.h"

#include <exception>
#include <future>

namespace tollivar {

namespace {

// Lines opened or sealed together, in bytes: a batch's buffers are reused by the next, so
// that a large file does not fault in fresh memory all the way.
constexpr std::size_t BatchSize = 1024 * 1024;

// A text cut at every line break: one piece more than it has line breaks.
std::vector<std::string_view> cutLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

} // namespace

RecordReader::RecordReader(const Key& key, KeyListCiphers& keys, RecordPart part,
                           std::string_view name, std::uint64_t size, bool shapes,
                           std::vector<std::size_t>* unreadable,
                           std::vector<std::uint64_t>* lineStarts)
    : key_(key), keys_(keys), part_(part), name_(name), shapes_(shapes), unreadable_(unreadable),
      lineStarts_(lineStarts) {
    lines_.reserve(2 * BatchSize);
    // Every line holds a setting and a key letter.
    records_.texts.reserve(static_cast<std::size_t>(size / (RecordLineOverhead + 1) + 1));
}

RecordReader::~RecordReader() {
    crypto::wipe(lines_);
}

void RecordReader::add(std::string_view sealed) {
    lines_.append(sealed);
    size_ += sealed.size();
    if (lines_.size() >= BatchSize) {
        openLines(false);
    }
}

std::vector<std::string> RecordReader::finish() {
    if (size_ > 0) {
        openLines(true); // a file of any bytes ends in a line
    }
    std::vector<std::string> records = std::move(records_.texts);
    return records;
}

// Opens the whole lines waiting, the last one too at the end, and keeps the part of a line
// that the next bytes go on.
void RecordReader::openLines(bool last) {
    // The bytes that came since the last batch, a batch's worth on all the cores at once.
    const std::size_t fresh = lines_.size() - opened_;
    applyKeystream(key_, lines_.data() + opened_, fresh, size_ - fresh);
    // A sealed record file opens to ASCII only, so any other byte means the wrong key, or,
    // under a key the sign-in proved, a damaged record, which the line's own check finds.
    if (unreadable_ == nullptr && !text::isAscii(std::string_view(lines_).substr(opened_))) {
        throwUnsealFailure();
    }
    opened_ = lines_.size();
    const std::size_t cut = last ? lines_.size() : lines_.rfind('\n');
    if (cut == std::string::npos) {
        return; // no line whole yet
    }
    const std::vector<std::string_view> lines = cutLines(std::string_view(lines_).substr(0, cut));
    const std::size_t before = linesSeen_; // records before these
    linesSeen_ += lines.size();
    if (lineStarts_ != nullptr) {
        const std::uint64_t bufferAt = size_ - lines_.size(); // where lines_ starts in the file
        for (const std::string_view line : lines) {
            lineStarts_->push_back(bufferAt +
                                   static_cast<std::uint64_t>(line.data() - lines_.data()));
        }
    }
    const auto refused = [&](const std::string& what) {
        return VaultError(
            "The file " + name_ + " is damaged: " + what +
            (shapes_ ? ". Nothing was added to it; restore the vault from a backup." : ""));
    };
    if (shapes_) {
        // Each line is cipher symbols only, long enough for a setting and a key letter, and
        // ends in a key letter.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string_view line = lines[i];
            if (!onlyRecordSymbols(line)) {
                throw refused("it holds a character no record can hold");
            }
            if (line.size() < RecordLineOverhead ||
                KeyLetters.find(line.back()) >= static_cast<std::size_t>(UserKeyCount)) {
                throw refused("record " + std::to_string(before + i + 1) + " is not whole");
            }
        }
    }
    const auto refusal = [&](std::size_t i, const Error& e) {
        return std::make_exception_ptr(VaultError("The file " + name_ + " is damaged: record " +
                                                  std::to_string(before + i + 1) +
                                                  " cannot be opened (" + e.what() + ")"));
    };
    const std::size_t count = lines.size();
    std::vector<std::exception_ptr> failures(count);
    // The key list prepares a setting on its first use, so it is asked here, not on the cores.
    std::vector<const EnigmaSetting*> keySettings(count);
    std::size_t openable = 0; // lines before the first without a key setting
    for (; openable < count; ++openable) {
        try {
            if (unreadable_ != nullptr && !onlyRecordSymbols(lines[openable])) {
                throw VaultError("it holds a character no record can hold");
            }
            keySettings[openable] = &recordKeySetting(lines[openable], keys_);
        } catch (const Error& e) {
            failures[openable] = refusal(openable, e);
            if (unreadable_ == nullptr) {
                break;
            }
        }
    }
    const std::size_t first = records_.texts.size();
    records_.texts.resize(first + count);
    std::string* const opened = records_.texts.data() + first;
    inParallel(openable, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            try {
                if (!failures[i]) {
                    opened[i] = openRecordLine(lines[i], *keySettings[i], part_);
                }
            } catch (const Error& e) {
                failures[i] = refusal(i, e);
                if (unreadable_ == nullptr) {
                    return; // the lines after it are not needed
                }
            }
        }
    });
    // Going on, the records that did not open are named and left out; otherwise the first
    // of them fails the read.
    std::size_t kept = first;
    for (std::size_t i = 0; i < count; ++i) {
        if (!failures[i]) {
            std::swap(records_.texts[kept++], opened[i]);
        } else if (unreadable_ != nullptr) {
            unreadable_->push_back(before + i + 1);
        } else {
            std::rethrow_exception(failures[i]);
        }
    }
    records_.texts.resize(kept);
    const std::size_t taken = last ? lines_.size() : cut + 1;
    crypto::cleanse(lines_.data(), taken);
    lines_.erase(0, taken);
    opened_ = lines_.size();
}

std::vector<std::string> openRecords(std::string_view sealed, const Key& key, KeyListCiphers& keys,
                                     RecordPart part, std::string_view name,
                                     std::vector<std::size_t>* unreadable) {
    RecordReader reader(key, keys, part, name, sealed.size(), false, unreadable);
    reader.add(sealed);
    return reader.finish();
}

std::string sealRecords(std::span<const std::string> records, const Key& key, KeyListCiphers& keys,
                        std::uint64_t at) {
    std::string lines;
    appendRecordLines(lines, records, at > 0, keys);
    applyKeystream(key, lines.data(), lines.size(), at);
    return lines;
}

void sealRecordsInBatches(std::span<const std::string> records, const Key& key,
                          KeyListCiphers& keys,
                          const std::function<void(std::string_view sealed)>& write) {
    // Each batch goes to write on a thread of its own while the next is sealed: on few
    // cores the draws leave one idle, and the write's time is then hidden in it.
    std::uint64_t at = 0;
    std::string writing;
    std::future<void> written;
    inBatches(records, BatchSize, RecordLineOverhead + 1, [&](std::span<const std::string> batch) {
        std::string sealed = sealRecords(batch, key, keys, at);
        at += sealed.size();
        if (written.valid()) {
            written.get();
        }
        writing = std::move(sealed);
        written = std::async(std::launch::async, [&] { write(writing); });
    });
    if (written.valid()) {
        written.get();
    }
}

} // namespace tollivar
