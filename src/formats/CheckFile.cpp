/*
 * Computes keyed check values over files' bytes, verifies them, and writes and parses the text
 * that holds them. FileTally takes the bytes piece by piece and can check them against an expected
 * value and make a fresh one in the same pass; matches and freshValue run it over bytes already in
 * memory. AppendedPart extends a value by one part without reading the earlier bytes again.
 * Writing and checking share the helpers that begin each MAC with its label, so a changed label
 * invalidates stored values. Both classes expect their updates first and then a single finish.
 */
#include "formats/CheckFile.h"

#include "platform/Text.h"

#include <algorithm>

namespace tollivar {

namespace {

constexpr std::string_view Heading = "Tollivar check file 1";
constexpr std::array<std::string_view, CheckedFileCount> FileLabels{"credentials", "key-list",
                                                                    "entries"};
// parseCheckFile takes a line with more values than this as damage, while checkFileText writes
// what it is given, so callers keep to the limit.
constexpr std::size_t MostValues = 2;

// A check begun with what it is of, so that a value never passes for another part's.
void begin(std::optional<crypto::Gmac>& mac, const CheckKey& key, std::string_view label,
           const crypto::GmacNonce& nonce) {
    mac.emplace(key.mac(), nonce);
    mac->update(label);
    mac->update("\n");
}

std::string_view labelOf(CheckedFile file) {
    return FileLabels[static_cast<std::size_t>(file)];
}

// An appended part's check is begun with where it starts too, so that it passes nowhere else.
void beginAppended(std::optional<crypto::Gmac>& mac, const CheckKey& key, CheckedFile file,
                   std::uint64_t from, const crypto::GmacNonce& nonce) {
    // A part of the entries file that starts at byte 120 is begun with "entries from 120" and a
    // line feed.
    std::string label(FileLabels[static_cast<std::size_t>(file)]);
    label += " from ";
    label += std::to_string(from);
    begin(mac, key, label, nonce);
}

crypto::GmacNonce freshNonce() {
    crypto::GmacNonce nonce{};
    crypto::randomBytes(nonce);
    return nonce;
}

std::string partText(const crypto::GmacNonce& nonce, const crypto::GmacTag& tag,
                     std::optional<std::uint64_t> end) {
    std::string text = crypto::toHex(nonce);
    text += ':';
    text += crypto::toHex(tag);
    if (end) {
        text += ':';
        text += std::to_string(*end);
    }
    return text;
}

// Ends are offsets from the start of the file, not part sizes: 100 bytes with 40 appended give
// "<nonce>:<tag>:100+<nonce>:<tag>:140".
std::string valueText(const CheckValue& value) {
    std::string text = partText(value.nonce, value.tag, value.length);
    for (const CheckLink& link : value.appended) {
        text += '+';
        text += partText(link.nonce, link.tag, link.end);
    }
    return text;
}

// The decoded length must be exactly Size; on failure out keeps what it held.
template <std::size_t Size>
bool fromHex(std::string_view hex, std::array<unsigned char, Size>& out) {
    const std::optional<std::vector<unsigned char>> bytes = crypto::fromHex(hex);
    if (!bytes || bytes->size() != Size) {
        return false;
    }
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return true;
}

// "<nonce>:<tag>", then ":<end>" where ends are kept.
bool partFrom(std::string_view text, crypto::GmacNonce& nonce, crypto::GmacTag& tag,
              std::optional<std::uint64_t>& end) {
    const std::vector<std::string_view> fields = text::split(text, ":");
    if (fields.size() < 2 || fields.size() > 3 || !fromHex(fields[0], nonce) ||
        !fromHex(fields[1], tag)) {
        return false;
    }
    // A third field that is no count fails the part, instead of letting it pass as one without an
    // end.
    if (fields.size() == 3) {
        end = text::parseCount(fields[2]);
        return end.has_value();
    }
    return true;
}

std::optional<CheckValue> valueFrom(std::string_view text) {
    const std::vector<std::string_view> parts = text::split(text, "+");
    CheckValue value;
    if (!partFrom(parts.front(), value.nonce, value.tag, value.length) ||
        parts.size() > 1 + MostAppendedParts) {
        return std::nullopt;
    }
    // Without a length nothing tells where an appended part starts, so such a value may have none.
    // Ends must grow: 100, 140, 140 is refused at the third.
    std::optional<std::uint64_t> last = value.length;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        CheckLink link;
        std::optional<std::uint64_t> end;
        // Each part ends where the file went on from, and after the one before it.
        if (!last || !partFrom(parts[i], link.nonce, link.tag, end) || !end || *end <= *last) {
            return std::nullopt;
        }
        link.end = *end;
        value.appended.push_back(link);
        last = end;
    }
    return value;
}

} // namespace

// The tally keeps a reference to key, which must outlive it, but a copy of the expected value.
FileTally::FileTally(const CheckKey& key, CheckedFile file,
                     const std::optional<CheckValue>& expected, bool fresh)
    : key_(key), file_(file), expected_(expected) {
    if (expected_) {
        beginPart();
    }
    if (fresh) {
        freshNonce_ = freshNonce();
        begin(freshening_, key, labelOf(file), freshNonce_);
    }
}

// seen_ must already stand at the start of the part, because an appended part's label is made from
// it.
void FileTally::beginPart() {
    if (part_ == 0) {
        begin(expecting_, key_, labelOf(file_), expected_->nonce);
    } else {
        beginAppended(expecting_, key_, file_, seen_, expected_->appended[part_ - 1].nonce);
    }
}

// One part that differs leaves partsMatched_ false for good; later parts that match cannot restore
// it.
void FileTally::endPart() {
    const crypto::GmacTag& tag = part_ == 0 ? expected_->tag : expected_->appended[part_ - 1].tag;
    partsMatched_ = crypto::sameTag(expecting_->finish(), tag) && partsMatched_;
    expecting_.reset();
}

void FileTally::update(std::string_view bytes) {
    if (freshening_) {
        freshening_->update(bytes);
    }
    if (!expecting_) {
        seen_ += bytes.size();
        return;
    }
    // One piece may cross several ends. With a length of 100 and a part up to 140, a first piece
    // of 120 bytes gives 100 to part 0, closes it, begins part 1 from 100 and gives it the other
    // 20.
    for (;;) {
        // Where the part being checked ends, when another follows it.
        const bool more = part_ < expected_->appended.size();
        // A value with appended parts must have a length, which is read here without a test;
        // valueFrom refuses one that lacks it.
        const std::uint64_t partEnd = !more        ? 0
                                      : part_ == 0 ? *expected_->length
                                                   : expected_->appended[part_ - 1].end;
        // The last part takes all the bytes that remain, even beyond its recorded end; finish
        // compares the sizes.
        if (!more || partEnd > seen_ + bytes.size()) {
            expecting_->update(bytes);
            seen_ += bytes.size();
            return;
        }
        const auto here = static_cast<std::size_t>(partEnd - seen_);
        expecting_->update(bytes.substr(0, here));
        bytes.remove_prefix(here);
        seen_ = partEnd;
        endPart();
        ++part_;
        beginPart();
    }
}

// A file cut short leaves part_ or seen_ behind the expected value, and one grown longer leaves
// seen_ beyond its end. A value without an end is judged by its tag alone.
void FileTally::finish() {
    if (expecting_) {
        endPart();
        const std::optional<std::uint64_t> end = expected_->end();
        matched_ = partsMatched_ && part_ == expected_->appended.size() && (!end || *end == seen_);
    }
    if (freshening_) {
        freshValue_ = CheckValue{freshNonce_, freshening_->finish(), seen_, {}};
        freshening_.reset();
    }
}

// from_ is read from value_, not from the moved parameter, so value_ must stay declared before it.
AppendedPart::AppendedPart(const CheckKey& key, CheckedFile file, CheckValue value)
    : value_(std::move(value)), from_(*value_.end()), nonce_(freshNonce()) {
    beginAppended(mac_, key, file, from_, nonce_);
}

void AppendedPart::update(std::string_view bytes) {
    mac_->update(bytes);
    added_ += bytes.size();
}

// The earlier nonces and tags stay as they were; only a link with its absolute end is added.
// Callers keep to MostAppendedParts, since valueFrom refuses more. The MAC is gone afterwards, so
// no further update or finish may follow.
CheckValue AppendedPart::finish() {
    value_.appended.push_back({from_ + added_, nonce_, mac_->finish()});
    mac_.reset();
    return value_;
}

CheckValue withAppended(const CheckKey& key, CheckedFile file, CheckValue value,
                        std::string_view bytes) {
    AppendedPart part(key, file, std::move(value));
    part.update(bytes);
    return part.finish();
}

bool matches(const CheckKey& key, CheckedFile file, std::string_view bytes,
             const CheckValue& value) {
    FileTally tally(key, file, value, false);
    tally.update(bytes);
    tally.finish();
    return tally.matched();
}

CheckValue freshValue(const CheckKey& key, CheckedFile file, std::string_view bytes) {
    FileTally tally(key, file, std::nullopt, true);
    tally.update(bytes);
    tally.finish();
    return *tally.fresh();
}

// A fresh nonce goes into the check line on each call, so the same values give a different text
// each time.
std::string checkFileText(const CheckValues& values, const CheckKey& key) {
    std::string lines(Heading);
    lines += "\nkey ";
    lines += crypto::toHex(key.tag());
    lines += "\n";
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        if (values.accepted[i].empty()) {
            continue;
        }
        lines += FileLabels[i];
        for (const CheckValue& value : values.accepted[i]) {
            lines += ' ';
            lines += valueText(value);
        }
        lines += "\n";
    }
    return withCheckLine(std::move(lines), key, freshNonce());
}

// The MAC is taken before the check line is added and covers the final line feed of lines, the
// same bytes parseCheckFile feeds it.
std::string withCheckLine(std::string lines, const CheckKey& key, const crypto::GmacNonce& nonce) {
    std::optional<crypto::Gmac> mac;
    begin(mac, key, "check file", nonce);
    mac->update(lines);
    lines += "check ";
    lines += partText(nonce, mac->finish(), std::nullopt);
    lines += '\n';
    return lines;
}

ReadCheckFile parseCheckFile(std::string_view text, const CheckKey& key) {
    // Every failure returns this empty result, so values read before the fault was met do not get
    // out.
    const ReadCheckFile damaged;
    if (text.size() > CheckFileLimit || text.empty() || text.back() != '\n') {
        return damaged;
    }
    const std::vector<std::string_view> lines = text::split(text.substr(0, text.size() - 1), "\n");
    // The heading, the key, the check and at most one line per file.
    if (lines.size() < 3 || lines.size() > 3 + CheckedFileCount || lines.front() != Heading) {
        return damaged;
    }
    const std::string_view keyLine = lines[1];
    const std::string_view checkLine = lines.back();
    if (keyLine.rfind("key ", 0) != 0 || checkLine.rfind("check ", 0) != 0) {
        return damaged;
    }
    std::array<unsigned char, 16> tag{};
    const std::optional<CheckValue> check = valueFrom(checkLine.substr(6));
    if (!fromHex(keyLine.substr(4), tag) || !check) {
        return damaged;
    }
    if (tag != key.tag()) {
        // Its own check line cannot be tried without that key.
        return {CheckFileState::OtherKey, {}};
    }
    std::optional<crypto::Gmac> mac;
    begin(mac, key, "check file", check->nonce);
    // Taking off the check line and its own line feed leaves the lines above it, with the line
    // feed that ends them.
    mac->update(text.substr(0, text.size() - checkLine.size() - 1));
    if (!crypto::sameTag(mac->finish(), check->tag)) {
        return damaged;
    }
    ReadCheckFile read{CheckFileState::Whole, {}};
    std::size_t next = 0; // files come in order, each once
    for (std::size_t l = 2; l + 1 < lines.size(); ++l) {
        const std::vector<std::string_view> words = text::split(lines[l], " ");
        // The search starts after the last label found, so a repeated or misplaced one is not met:
        // once "entries" is read, nothing is left to search.
        const auto label = std::find(FileLabels.begin() + static_cast<std::ptrdiff_t>(next),
                                     FileLabels.end(), words.front());
        if (label == FileLabels.end() || words.size() < 2 || words.size() > 1 + MostValues) {
            return damaged;
        }
        next = static_cast<std::size_t>(label - FileLabels.begin());
        for (std::size_t w = 1; w < words.size(); ++w) {
            const std::optional<CheckValue> value = valueFrom(words[w]);
            if (!value) {
                return damaged;
            }
            read.values.accepted[next].push_back(*value);
        }
        ++next;
    }
    return read;
}

} // namespace tollivar
