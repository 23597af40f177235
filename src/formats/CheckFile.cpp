#include "formats/CheckFile.h"

#include "platform/Text.h"

#include <algorithm>

namespace tollivar {

namespace {

constexpr std::string_view Heading = "Tollivar check file 1";
constexpr std::array<std::string_view, CheckedFileCount> FileLabels{"credentials", "key-list",
                                                                    "entries"};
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

crypto::GmacNonce freshNonce() {
    crypto::GmacNonce nonce{};
    crypto::randomBytes(nonce);
    return nonce;
}

std::string valueText(const CheckValue& value) {
    std::string text = crypto::toHex(value.nonce);
    text += ':';
    text += crypto::toHex(value.tag);
    return text;
}

template <std::size_t Size>
bool fromHex(std::string_view hex, std::array<unsigned char, Size>& out) {
    const std::optional<std::vector<unsigned char>> bytes = crypto::fromHex(hex);
    if (!bytes || bytes->size() != Size) {
        return false;
    }
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return true;
}

std::optional<CheckValue> valueFrom(std::string_view text) {
    const std::size_t colon = text.find(':');
    CheckValue value;
    if (colon == std::string_view::npos || !fromHex(text.substr(0, colon), value.nonce) ||
        !fromHex(text.substr(colon + 1), value.tag)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

FileTally::FileTally(const CheckKey& key, CheckedFile file,
                     const std::optional<CheckValue>& expected, bool fresh)
    : expected_(expected) {
    if (expected_) {
        begin(expecting_, key, labelOf(file), expected_->nonce);
    }
    if (fresh) {
        freshNonce_ = freshNonce();
        begin(freshening_, key, labelOf(file), freshNonce_);
    }
}

void FileTally::update(std::string_view bytes) {
    if (expecting_) {
        expecting_->update(bytes);
    }
    if (freshening_) {
        freshening_->update(bytes);
    }
}

void FileTally::finish() {
    if (expecting_) {
        matched_ = crypto::sameTag(expecting_->finish(), expected_->tag);
        expecting_.reset();
    }
    if (freshening_) {
        freshValue_ = CheckValue{freshNonce_, freshening_->finish()};
        freshening_.reset();
    }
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

std::string withCheckLine(std::string lines, const CheckKey& key, const crypto::GmacNonce& nonce) {
    std::optional<crypto::Gmac> mac;
    begin(mac, key, "check file", nonce);
    mac->update(lines);
    lines += "check ";
    lines += valueText({nonce, mac->finish()});
    lines += '\n';
    return lines;
}

ReadCheckFile parseCheckFile(std::string_view text, const CheckKey& key) {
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
    mac->update(text.substr(0, text.size() - checkLine.size() - 1));
    if (!crypto::sameTag(mac->finish(), check->tag)) {
        return damaged;
    }
    ReadCheckFile read{CheckFileState::Whole, {}};
    std::size_t next = 0; // files come in order, each once
    for (std::size_t l = 2; l + 1 < lines.size(); ++l) {
        const std::vector<std::string_view> words = text::split(lines[l], " ");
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
