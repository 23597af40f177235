/*
 * Makes and checks keyed GMAC values over a vault's files, and writes and reads the text that
 * lists them. Every value starts through begin, which puts a label ahead of the data, so the
 * making and the checking side must feed the same label, nonce and bytes in the same order.
 * RunningValue builds a value from bytes as they arrive, while matches and failingPieces test
 * bytes held whole against a stored value. parseCheckFile first compares the key's tag, then the
 * check line's own value, and only after both agree reads the values for the files.
 */
#include "formats/CheckFile.h"

#include "platform/Text.h"

#include <algorithm>

namespace tollivar {

namespace {

constexpr std::string_view Heading = "Tollivar check file 1";
// Indexed by the value of CheckedFile, so the order must follow the enum. The labels are also fed
// to each GMAC, so changing one makes every value already written under it fail.
constexpr std::array<std::string_view, CheckedFileCount> FileLabels{"credentials", "key-list",
                                                                    "entries"};
// The old file's value and the new one's while a change is under way. parseCheckFile takes a line
// with a third value as damage to the whole text.
constexpr std::size_t MostValues = 2;

// A check begun with what it is of, so that a value never passes for another part's.
void begin(std::optional<crypto::Gmac>& mac, const CheckKey& key, std::string_view label,
           const crypto::GmacNonce& nonce) {
    // emplace drops a check already held, which lets matches use one optional for part after part.
    // The line break marks where the label ends, so "entries" and "entries from 100" cannot run
    // into the data behind them.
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
    std::string label(FileLabels[static_cast<std::size_t>(file)]);
    label += " from ";
    label += std::to_string(from);
    begin(mac, key, label, nonce);
}

// A piece's value is begun with its number, under the file value's nonce with the number
// folded into its last four bytes: no two values under one key share a nonce.
void beginPiece(std::optional<crypto::Gmac>& mac, const CheckKey& key, std::size_t index,
                crypto::GmacNonce nonce) {
    // Counted from 1, because folding in 0 would leave piece 0 with the very nonce of the whole
    // file's value.
    const auto n = static_cast<std::uint32_t>(index + 1);
    for (int b = 0; b < 4; ++b) {
        // The number goes in with its lowest byte last: piece 0 changes the last byte by 1, and
        // piece 255, whose n is 256, changes the byte before it by 1. nonce is a copy, so the
        // caller's stays as it was.
        nonce[nonce.size() - 1 - static_cast<std::size_t>(b)] ^=
            static_cast<unsigned char>(n >> (8 * b));
    }
    begin(mac, key, "entries piece " + std::to_string(index), nonce);
}

// GMAC gives up its protection when a nonce is used for two different messages under one key, so
// each value written draws a random one.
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

// The pieces' tags run on without a separator, since each has the same width. valueFrom refuses a
// value with both pieces and appended parts, so a value to be written has one or the other at
// most.
std::string valueText(const CheckValue& value) {
    std::string text = partText(value.nonce, value.tag, value.length);
    if (!value.pieces.empty()) {
        text += ':';
        for (const crypto::GmacTag& piece : value.pieces) {
            text += crypto::toHex(piece);
        }
    }
    for (const CheckLink& link : value.appended) {
        text += '+';
        text += partText(link.nonce, link.tag, link.end);
    }
    return text;
}

// Succeeds only for exactly Size bytes, and leaves out untouched otherwise.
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
    // The count is tested before the fields are indexed. end stays empty for two fields; whether
    // it has to be there is the caller's rule: valueFrom demands it, checkLineValue refuses it.
    if (fields.size() < 2 || fields.size() > 3 || !fromHex(fields[0], nonce) ||
        !fromHex(fields[1], tag)) {
        return false;
    }
    if (fields.size() == 3) {
        end = text::parseCount(fields[2]);
        return end.has_value();
    }
    return true;
}

// The pieces' values after a value's length, as this build writes them: a tag each.
bool piecesFrom(std::string_view hex, std::vector<crypto::GmacTag>& pieces) {
    const std::optional<std::vector<unsigned char>> bytes = crypto::fromHex(hex);
    // With tags of 16 bytes, 64 hex digits are 32 bytes and so two pieces. The number of pieces is
    // not compared with the file's length here; failingPieces copes with a value that has too few.
    if (!bytes || bytes->empty() || bytes->size() % crypto::GmacTagSize != 0) {
        return false;
    }
    pieces.resize(bytes->size() / crypto::GmacTagSize);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::copy_n(bytes->begin() + static_cast<std::ptrdiff_t>(i * crypto::GmacTagSize),
                    crypto::GmacTagSize, pieces[i].begin());
    }
    return true;
}

// A file's value: its first part's nonce, tag and length, then the parts appended to it (as
// earlier builds wrote them) or its pieces' values.
std::optional<CheckValue> valueFrom(std::string_view text) {
    CheckValue value;
    // Only a value with pieces has four fields here. A plain one has three, and each appended part
    // adds two, as its nonce shares a field with the end before it: one part gives
    // "n:t:100+n:t:150", five fields.
    if (const std::vector<std::string_view> fields = text::split(text, ":"); fields.size() == 4) {
        if (!piecesFrom(fields[3], value.pieces)) {
            return std::nullopt;
        }
        // Without the pieces and their colon the rest reads like a plain value, so partFrom sees
        // three fields again.
        text = text.substr(0, text.size() - fields[3].size() - 1);
        if (text.find('+') != std::string_view::npos) {
            return std::nullopt;
        }
    }
    const std::vector<std::string_view> parts = text::split(text, "+");
    std::optional<std::uint64_t> length;
    if (!partFrom(parts.front(), value.nonce, value.tag, length) || !length ||
        parts.size() > 1 + MostAppendedParts) {
        return std::nullopt;
    }
    value.length = *length;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        CheckLink link;
        std::optional<std::uint64_t> end;
        // Each part ends after the one before it.
        if (!partFrom(parts[i], link.nonce, link.tag, end) || !end || *end <= value.end()) {
            return std::nullopt;
        }
        link.end = *end;
        value.appended.push_back(link);
    }
    return value;
}

// The check line's value: a nonce and a tag.
std::optional<CheckValue> checkLineValue(std::string_view text) {
    CheckValue value;
    std::optional<std::uint64_t> length;
    // A length is refused here because the check line covers all lines above it, however many
    // bytes they have.
    if (!partFrom(text, value.nonce, value.tag, length) || length) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool matches(const CheckKey& key, CheckedFile file, std::string_view bytes,
             const CheckValue& value) {
    // With the size equal to the last end, and the ends rising, each substr below stays within
    // bytes.
    if (bytes.size() != value.end()) {
        return false;
    }
    std::optional<crypto::Gmac> mac;
    begin(mac, key, labelOf(file), value.nonce);
    mac->update(bytes.substr(0, static_cast<std::size_t>(value.length)));
    bool matched = crypto::sameTag(mac->finish(), value.tag);
    std::uint64_t from = value.length;
    // For a length of 100 and ends of 150 and 180, the parts checked are bytes 0 to 100, 100 to
    // 150 and 150 to 180, each under its own nonce.
    for (const CheckLink& link : value.appended) {
        beginAppended(mac, key, file, from, link.nonce);
        mac->update(bytes.substr(static_cast<std::size_t>(from),
                                 static_cast<std::size_t>(link.end - from)));
        // The comparison stands before matched so that && does not skip it after an earlier part
        // failed.
        matched = crypto::sameTag(mac->finish(), link.tag) && matched;
        from = link.end;
    }
    return matched;
}

RunningValue::RunningValue(const CheckKey& key, CheckedFile file)
    : key_(key), withPieces_(file == CheckedFile::Entries) {
    value_.nonce = freshNonce();
    begin(mac_, key, labelOf(file), value_.nonce);
}

// A tag can only be met again under the nonce and label it was made with, so the stored nonce is
// taken over instead of a fresh one. No pieces are made on this path.
RunningValue::RunningValue(const CheckKey& key, CheckedFile file, const CheckValue& stored)
    : key_(key), stored_(stored) {
    value_.nonce = stored.nonce;
    begin(mac_, key, labelOf(file), value_.nonce);
}

void RunningValue::add(std::string_view bytes) {
    mac_->update(bytes);
    value_.length += bytes.size();
    if (withPieces_) {
        addToPieces(bytes);
    }
}

void RunningValue::addToPieces(std::string_view bytes) {
    // Pieces are cut by the running count and not by call, so how the caller splits the bytes
    // makes no difference. A first add of 100000 bytes closes piece 0 at 65536 and leaves 34464 in
    // piece 1.
    while (!bytes.empty()) {
        // Begun only when a byte is there for it, so a file that ends on a piece boundary gets no
        // empty piece, and an empty file gets none at all.
        if (!piece_) {
            beginPiece(piece_, key_, value_.pieces.size(), value_.nonce);
        }
        const std::size_t take = std::min(PieceSize - inPiece_, bytes.size());
        piece_->update(bytes.substr(0, take));
        inPiece_ += take;
        bytes.remove_prefix(take);
        if (inPiece_ == PieceSize) {
            value_.pieces.push_back(piece_->finish());
            piece_.reset();
            inPiece_ = 0;
        }
    }
}

// Called once, after the last add: mac_ is not begun again, so one object makes one value. A last
// piece shorter than PieceSize is closed first.
CheckValue RunningValue::finish() {
    if (piece_) {
        value_.pieces.push_back(piece_->finish());
        piece_.reset();
    }
    value_.tag = mac_->finish();
    // A stored value with appended parts does not match here, as its tag covers just the first
    // part; such a value needs matches.
    matched_ = stored_ && stored_->appended.empty() && stored_->length == value_.length &&
               crypto::sameTag(stored_->tag, value_.tag);
    return value_;
}

std::vector<std::size_t> failingPieces(const CheckKey& key, std::string_view bytes,
                                       const CheckValue& stored) {
    std::vector<std::size_t> failing;
    // Goes by the bytes given, so stored pieces past their end are not looked at. A file cut short
    // is told by the size test in matches, not by this list.
    for (std::size_t i = 0, at = 0; at < bytes.size(); ++i, at += PieceSize) {
        if (i >= stored.pieces.size()) {
            failing.push_back(i);
            continue;
        }
        std::optional<crypto::Gmac> mac;
        beginPiece(mac, key, i, stored.nonce);
        mac->update(bytes.substr(at, PieceSize));
        if (!crypto::sameTag(mac->finish(), stored.pieces[i])) {
            failing.push_back(i);
        }
    }
    return failing;
}

CheckValue freshValue(const CheckKey& key, CheckedFile file, std::string_view bytes) {
    RunningValue value(key, file);
    value.add(bytes);
    return value.finish();
}

std::string checkFileText(const CheckValues& values, const CheckKey& key) {
    std::string lines(Heading);
    lines += "\nkey ";
    lines += crypto::toHex(key.tag());
    lines += "\n";
    // Left out when 0, since parseCheckFile takes "generation 0" as damage.
    if (values.generation > 0) {
        lines += "generation " + std::to_string(values.generation) + "\n";
    }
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
    // Covers the lines with the line break of the last one, the same range that parseCheckFile
    // cuts out again.
    mac->update(lines);
    lines += "check ";
    lines += partText(nonce, mac->finish(), std::nullopt);
    lines += '\n';
    return lines;
}

ReadCheckFile parseCheckFile(std::string_view text, const CheckKey& key) {
    // The default state is Damaged with no values, which serves every early return below.
    const ReadCheckFile damaged;
    if (text.size() > CheckFileLimit || text.empty() || text.back() != '\n') {
        return damaged;
    }
    const std::vector<std::string_view> lines = text::split(text.substr(0, text.size() - 1), "\n");
    // The heading, the key, the generation where kept, the check and at most one line per
    // file.
    if (lines.size() < 3 || lines.size() > 4 + CheckedFileCount || lines.front() != Heading) {
        return damaged;
    }
    const std::string_view keyLine = lines[1];
    const std::string_view checkLine = lines.back();
    if (keyLine.rfind("key ", 0) != 0 || checkLine.rfind("check ", 0) != 0) {
        return damaged;
    }
    std::array<unsigned char, 16> tag{};
    const std::optional<CheckValue> check = checkLineValue(checkLine.substr(6));
    if (!fromHex(keyLine.substr(4), tag) || !check) {
        return damaged;
    }
    if (tag != key.tag()) {
        // Its own check line cannot be tried without that key.
        return {CheckFileState::OtherKey, {}};
    }
    std::optional<crypto::Gmac> mac;
    begin(mac, key, "check file", check->nonce);
    // Everything up to the check line: its own length and its line break come off the end.
    mac->update(text.substr(0, text.size() - checkLine.size() - 1));
    if (!crypto::sameTag(mac->finish(), check->tag)) {
        return damaged;
    }
    // The lines are now known to be as written under this key, yet they are still read strictly.
    ReadCheckFile read{CheckFileState::Whole, {}};
    std::size_t first = 2; // the first file's line
    // With only three lines, lines[2] is the check line.
    if (lines.size() > 3 && lines[2].starts_with("generation ")) {
        const std::optional<std::uint64_t> generation = text::parseCount(lines[2].substr(11));
        if (!generation || *generation == 0) {
            return damaged;
        }
        read.values.generation = *generation;
        first = 3;
    } else if (lines.size() > 3 + CheckedFileCount) {
        return damaged;
    }
    std::size_t next = 0; // files come in order, each once
    for (std::size_t l = first; l + 1 < lines.size(); ++l) {
        const std::vector<std::string_view> words = text::split(lines[l], " ");
        // The search starts after the last label found, so a repeated or earlier one is not met:
        // after "key-list" next is 2, and "credentials" ends as damage. A file may be left out.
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
