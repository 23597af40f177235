#include "formats/RecordFile.h"

#include "cipher/Sealing.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "platform/Text.h"

#include <exception>

namespace tollivar {

namespace {

// The lines of an opened record file; a text of any bytes has one more than its line breaks,
// an empty one none.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.empty()) {
        return lines;
    }
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

// Refuses, cheaply, a record file whose lines could not all be opened: each line is cipher
// symbols only, long enough for a setting and a key letter, and ends in a key letter. An
// append that opens only the titles would otherwise add to a file that no longer reads.
void requireRecordShapes(std::string_view text, const std::vector<std::string_view>& lines,
                         std::string_view name) {
    const auto fail = [&](const std::string& what) {
        throw VaultError("The file " + std::string(name) + " is damaged: " + what +
                         ". Nothing was added to it; restore the vault from a backup.");
    };
    if (!onlyRecordSymbols(text)) {
        fail("it holds a character no record can hold");
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.size() < RecordLineOverhead || KeyLetters.find(line.back()) >= UserKeyCount) {
            fail("record " + std::to_string(i + 1) + " is not whole");
        }
    }
}

std::vector<std::string> open(std::string text, const Key& key, KeyListCiphers& keys,
                              RecordPart part, std::string_view name, bool shapes) {
    const crypto::WipeOnExit wipeText(text);
    applyKeystream(key, text.data(), text.size());
    // A sealed record file opens to ASCII only, so any other byte means the wrong key.
    if (!text::isAscii(text)) {
        throwUnsealFailure();
    }
    const std::vector<std::string_view> lines = linesOf(text);
    if (shapes) {
        requireRecordShapes(text, lines, name);
    }
    const auto refusal = [&](std::size_t i, const Error& e) {
        return std::make_exception_ptr(VaultError("The file " + std::string(name) +
                                                  " is damaged: record " + std::to_string(i + 1) +
                                                  " cannot be opened (" + e.what() + ")"));
    };
    const std::size_t count = lines.size();
    std::vector<std::exception_ptr> failures(count);
    // The key list prepares a setting on its first use, so it is asked here, not on the cores.
    std::vector<const EnigmaSetting*> keySettings(count);
    std::size_t openable = 0; // lines before the first without a key setting
    for (; openable < count; ++openable) {
        try {
            keySettings[openable] = &recordKeySetting(lines[openable], keys);
        } catch (const Error& e) {
            failures[openable] = refusal(openable, e);
            break;
        }
    }
    crypto::WipedTexts opened{std::vector<std::string>(count)};
    inParallel(openable, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            try {
                opened.texts[i] = openRecordLine(lines[i], *keySettings[i], part);
            } catch (const Error& e) {
                failures[i] = refusal(i, e);
                return; // the lines after it are not needed
            }
        }
    });
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    return std::move(opened.texts);
}

} // namespace

std::vector<std::string> openRecords(std::string sealed, const Key& key, KeyListCiphers& keys,
                                     RecordPart part, std::string_view name) {
    return open(std::move(sealed), key, keys, part, name, false);
}

std::vector<std::string> openTitlesToAppendTo(std::string sealed, const Key& key,
                                              KeyListCiphers& keys, std::string_view name) {
    return open(std::move(sealed), key, keys, RecordPart::Title, name, true);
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
    constexpr std::size_t BatchSize = 512 * 1024;
    std::uint64_t at = 0;
    inBatches(records, BatchSize, RecordLineOverhead + 1, [&](std::span<const std::string> batch) {
        const std::string sealed = sealRecords(batch, key, keys, at);
        write(sealed);
        at += sealed.size();
    });
}

} // namespace tollivar
