#include "formats/CheckFile.h"

#include "platform/Text.h"

#include <algorithm>

namespace tollivar {

namespace {

constexpr std::string_view Heading = "Tollivar check file 1";
constexpr std::array<std::string_view, CheckedFileCount> FileLabels{"credentials", "key-list",
                                                                    "entries"};
constexpr std::size_t MostValues = 2;

crypto::Digest valueOfLines(const CheckKey& key, std::string_view lines) {
    crypto::HmacSha256 mac(key.mac());
    mac.update("check file\n");
    mac.update(lines);
    return mac.finish();
}

std::optional<crypto::Digest> digestFrom(std::string_view hex) {
    const std::optional<std::vector<unsigned char>> bytes = crypto::fromHex(hex);
    if (!bytes || bytes->size() != crypto::Sha256Size) {
        return std::nullopt;
    }
    crypto::Digest digest{};
    std::copy(bytes->begin(), bytes->end(), digest.begin());
    return digest;
}

} // namespace

crypto::HmacSha256 beginFileCheck(const CheckKey& key, CheckedFile file) {
    crypto::HmacSha256 mac(key.mac());
    mac.update(FileLabels[static_cast<std::size_t>(file)]);
    mac.update("\n");
    return mac;
}

bool CheckValues::accepts(CheckedFile file, const crypto::Digest& value) const {
    const std::vector<crypto::Digest>& values = of(file);
    return std::any_of(values.begin(), values.end(), [&](const crypto::Digest& accepted) {
        return crypto::sameDigest(accepted, value);
    });
}

std::string checkFileText(const CheckValues& values, const CheckKey& key) {
    std::string lines(Heading);
    lines += "\nkey " + crypto::toHex(key.tag()) + "\n";
    for (std::size_t i = 0; i < CheckedFileCount; ++i) {
        if (values.accepted[i].empty()) {
            continue;
        }
        lines += FileLabels[i];
        for (const crypto::Digest& value : values.accepted[i]) {
            lines += " " + crypto::toHex(value);
        }
        lines += "\n";
    }
    return lines + "check " + crypto::toHex(valueOfLines(key, lines)) + "\n";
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
    const std::optional<std::vector<unsigned char>> tag = crypto::fromHex(keyLine.substr(4));
    const std::optional<crypto::Digest> check = digestFrom(checkLine.substr(6));
    if (!tag || tag->size() != key.tag().size() || !check) {
        return damaged;
    }
    if (!std::equal(tag->begin(), tag->end(), key.tag().begin())) {
        // Its own check line cannot be tried without that key.
        return {CheckFileState::OtherKey, {}};
    }
    const std::string_view checked = text.substr(0, text.size() - checkLine.size() - 1);
    if (!crypto::sameDigest(valueOfLines(key, checked), *check)) {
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
            const std::optional<crypto::Digest> value = digestFrom(words[w]);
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
