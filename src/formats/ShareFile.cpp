/*
 * Writes a share as text in pieces and reads such a text back. emitShareText checks the recipient
 * names, then enciphers the entries and the recipients in batches into one buffer that it hands to
 * the sink whenever it is full enough. ShareText goes the other way: its constructor only cuts out
 * the two blocks, and openBlock deciphers one line by line when asked. No key list is involved, as
 * each line carries its own setting.
 */
#include "formats/ShareFile.h"

#include "entries/Rules.h"

#include "cipher/Alphabet.h"
#include "cipher/EnigmaSetting.h"
#include "cipher/FreshSettings.h"
#include "platform/Errors.h"
#include "platform/Parallel.h"
#include "platform/Text.h"

#include <algorithm>
#include <span>

#include <cstdint>

namespace tollivar::share {

namespace {

// What a line adds to its text; the 1 is for the line break.
constexpr std::size_t ShareLineOverhead = 1 + ShareSeparator.size() + SettingLength;

// Appends the share lines of plains to out, with a line break before each but the first,
// and before the first too when breakFirst: each text enciphered under its own fresh
// setting, then the separator and the setting. The settings are drawn in line order.
void appendShareLines(std::string& out, std::span<const std::string> plains, bool breakFirst) {
    std::vector<std::size_t> starts(plains.size());
    std::size_t size = out.size();
    for (std::size_t i = 0; i < plains.size(); ++i) {
        size += (i > 0 || breakFirst) ? 1 : 0;
        starts[i] = size;
        size += plains[i].size() + ShareSeparator.size() + SettingLength;
    }
    // The final size is set before any line is filled, since the callback writes through pointers
    // into out. Each line has a range of its own there.
    out.resize(size);
    withFreshSettings(plains.size(), nullptr,
                      [&](std::size_t i, const EnigmaSetting& setting, std::string_view text) {
                          char* line = out.data() + starts[i];
                          if (i > 0 || breakFirst) {
                              line[-1] = '\n';
                          }
                          setting.transform(plains[i], line);
                          line = std::copy(ShareSeparator.begin(), ShareSeparator.end(),
                                           line + plains[i].size());
                          std::copy(text.begin(), text.end(), line);
                      });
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
    // With no second separator, find gives npos and substr takes all that is left as the setting.
    const std::string_view setting = rest.substr(0, rest.find(ShareSeparator));
    try {
        return EnigmaSetting(setting).transform(line.substr(0, cut));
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

void emitShareText(const std::vector<std::string>& entries,
                   const std::vector<std::string>& recipients, std::size_t pieceSize,
                   const std::function<void(std::string& piece)>& sink) {
    // Every name is checked before the first piece is made, so a refused name leaves the sink
    // untouched.
    for (const std::string& name : recipients) {
        if (const rules::Verdict verdict =
                rules::storableRule("recipient name \"" + name + "\"", name, false);
            !verdict.ok()) {
            throw VaultError(rules::message(verdict) + " No share file was written.");
        }
    }
    std::string piece;
    auto emitBlock = [&](const std::vector<std::string>& plains) {
        // Starts false for each block, so that the first line of the recipients follows the block
        // separator directly. From the second batch on it is true even when piece was just
        // emptied: the line break then opens the new piece and still parts the two lines.
        bool breakFirst = false;
        inBatches(plains, pieceSize, ShareLineOverhead, [&](std::span<const std::string> batch) {
            appendShareLines(piece, batch, breakFirst);
            breakFirst = true;
            if (piece.size() >= pieceSize) {
                sink(piece);
                // The sink gets piece by reference and may change it, so it is emptied here before
                // the next batch is appended.
                piece.clear();
            }
        });
    };
    emitBlock(entries);
    piece += BlockSeparator;
    emitBlock(recipients);
    // Hands over what is left, which may be the whole share when it is small: entries below
    // pieceSize stay in piece and go out with the separator and the recipients.
    sink(piece);
}

ShareText::ShareText(std::string_view text) {
    const std::size_t first = text.find(BlockSeparator);
    if (first == std::string_view::npos) {
        malformed("it has no block separator");
    }
    const std::string_view after = text.substr(first + BlockSeparator.size());
    // A text that begins with the separator has first at 0 and so an empty entries block. Of a
    // text with blocks A, B and C, A becomes the entries, B the recipients, and C is ignored.
    entries_ = text.substr(0, first);
    recipients_ = after.substr(0, after.find(BlockSeparator));
}

std::vector<std::string> ShareText::recipients() const {
    return openBlock(recipients_, "recipients");
}

std::vector<std::string> ShareText::entries() const {
    return entries_.empty() ? std::vector<std::string>{} : openBlock(entries_, "entries");
}

} // namespace tollivar::share
