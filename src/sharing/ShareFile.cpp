/*
 * Writes and reads the plain text of a share: a block of enciphered entries, a block separator,
 * then a block of enciphered recipient names. Writing goes through emitShareText(), which
 * buildShareText() reuses to collect everything in one string. Reading starts with ShareText,
 * which only finds the two blocks; deciphering waits until recipients() or entries() is called. A
 * text that breaks the format ends in malformed().
 */
#include "sharing/ShareFile.h"

#include "passgen/Rules.h"

#include "cipher/Alphabet.h"
#include "cipher/EnigmaModule.h"
#include "cipher/EnigmaSetting.h"
#include "cipher/Errors.h"
#include "cipher/Text.h"

#include <cstdint>

namespace tollivar::share {

namespace {

// Each line gets a setting of its own, written after its text so that the line can be deciphered
// alone. The transform fills plain.size() characters: with 10 characters in out and a plain of 5,
// out grows to 15 and writing starts at index 10.
void appendShareLine(std::string& out, std::string_view plain) {
    const SettingDraw draw = drawSetting();
    const std::size_t start = out.size();
    out.resize(start + plain.size());
    EnigmaSetting(draw).transform(plain, out.data() + start);
    out += ShareSeparator;
    out += settingText(draw);
}

[[noreturn]] void malformed(const std::string& what) {
    throw VaultError("The share file is not one Tollivar can read: " + what + ".");
}

// A line is cut at every share separator: the first piece is the text, the second the
// setting, any further ones are ignored.
std::string openShareLine(std::string_view line, const char* block, std::size_t number) {
    const std::size_t cut = line.find(ShareSeparator);
    if (cut == std::string_view::npos) {
        malformed(std::string(block) + " line " + std::to_string(number) + " has no separator");
    }
    const std::string_view rest = line.substr(cut + ShareSeparator.size());
    const std::string_view setting = rest.substr(0, rest.find(ShareSeparator));
    try {
        return EnigmaModule::EnigmaMachine(line.substr(0, cut), setting);
    } catch (const CipherError&) {
        malformed(std::string(block) + " line " + std::to_string(number) + " does not decipher");
    }
}

std::vector<std::string> openBlock(std::string_view block, const char* name) {
    std::vector<std::string> plains;
    const auto lines = text::split(block, "\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        plains.push_back(openShareLine(lines[i], name, i + 1));
    }
    return plains;
}

} // namespace

// Every recipient name is checked before the first call of sink, so a refused name leaves nothing
// half sent.
void emitShareText(const std::vector<std::string>& entries,
                   const std::vector<std::string>& recipients, std::size_t pieceSize,
                   const std::function<void(std::string& piece)>& sink) {
    for (const std::string& name : recipients) {
        if (const rules::Verdict verdict =
                rules::storableRule("recipient name \"" + name + "\"", name, false);
            !verdict.ok()) {
            throw VaultError(rules::message(verdict) + " No share file was written.");
        }
    }
    std::string piece;
    auto emitBlock = [&](const std::vector<std::string>& plains) {
        for (std::size_t i = 0; i < plains.size(); ++i) {
            if (i > 0) {
                piece += '\n';
            }
            appendShareLine(piece, plains[i]);
            // The size is a threshold, not a cap: with pieceSize 100 and lines of 60 characters,
            // the first piece holds two lines and a line break, 121 characters, and the next one
            // begins with a line break.
            if (piece.size() >= pieceSize) {
                sink(piece);
                piece.clear();
            }
        }
    };
    emitBlock(entries);
    piece += BlockSeparator;
    emitBlock(recipients);
    sink(piece);
}

std::string buildShareText(const std::vector<std::string>& entries,
                           const std::vector<std::string>& recipients) {
    std::string text;
    emitShareText(entries, recipients, SIZE_MAX, [&](std::string& piece) { text += piece; });
    return text;
}

ShareText::ShareText(std::string_view text) {
    const std::size_t first = text.find(BlockSeparator);
    if (first == std::string_view::npos) {
        malformed("it has no block separator");
    }
    const std::string_view after = text.substr(first + BlockSeparator.size());
    entries_ = text.substr(0, first);
    recipients_ = after.substr(0, after.find(BlockSeparator));
}

std::vector<std::string> ShareText::recipients() const {
    return openBlock(recipients_, "recipients");
}

// emitShareText() writes a share without entries as a text that starts with the block separator,
// so an empty block means no entries.
std::vector<std::string> ShareText::entries() const {
    return entries_.empty() ? std::vector<std::string>{} : openBlock(entries_, "entries");
}

} // namespace tollivar::share
