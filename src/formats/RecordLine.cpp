/*
 * Turns record texts into lines and back. Writing goes through appendRecordLines, which fixes
 * where each line goes before any is enciphered; makeRecordLine is the case of one text. Opening
 * works from the end of the line: the last symbol finds the key setting, that deciphers the line's
 * own setting, and that one deciphers the text. The key settings are references into the caller's
 * KeyListCiphers, which must outlive their use.
 */
#include "formats/RecordLine.h"

#include "cipher/Alphabet.h"
#include "cipher/FreshSettings.h"
#include "cipher/Random.h"
#include "entries/Entry.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"

#include <vector>

namespace tollivar {

void appendRecordLines(std::string& out, std::span<const std::string> texts, bool breakFirst,
                       KeyListCiphers& keys) {
    const std::size_t count = texts.size();
    std::vector<std::size_t> starts(count);
    std::size_t size = out.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The start of a line is where its text begins, after any line break. With out empty,
        // breakFirst false and texts of 3 and 5 symbols, the starts are 0 and 3 +
        // RecordLineOverhead + 1.
        size += (i > 0 || breakFirst) ? 1 : 0;
        starts[i] = size;
        size += texts[i].size() + RecordLineOverhead;
    }
    // Sized once, before the enciphering: the lines are filled through raw pointers into out,
    // which a later resize could leave dangling. Each line writes just its own range and the break
    // before it, so the cores share no byte.
    out.resize(size);
    std::vector<int> keyNumbers(count);
    // The key list prepares a setting on its first use, so it is asked here, not on the cores.
    std::vector<const EnigmaSetting*> keySettings(count);
    withFreshSettings(
        count,
        [&](std::size_t i) {
            keyNumbers[i] = static_cast<int>(random::uniform(0, UserKeyCount - 1));
            keySettings[i] = &keys.at(keyNumbers[i]);
        },
        [&](std::size_t i, const EnigmaSetting& setting, std::string_view settingText) {
            char* line = out.data() + starts[i];
            if (i > 0 || breakFirst) {
                line[-1] = '\n';
            }
            const std::string_view text = texts[i];
            setting.transform(text, line);
            keySettings[i]->transform(settingText, line + text.size());
            line[text.size() + SettingLength] = keyLetter(keyNumbers[i]);
        });
}

std::string makeRecordLine(std::string_view text, KeyListCiphers& keys) {
    std::string line;
    const std::string texts[] = {std::string(text)};
    appendRecordLines(line, texts, false, keys);
    return line;
}

const EnigmaSetting& recordKeySetting(std::string_view line, KeyListCiphers& keys) {
    // The length test must come before back(), which needs a line that is not empty.
    if (line.size() < RecordLineOverhead) {
        throw VaultError("it is too short");
    }
    return keys.at(keyNumber(line.back()));
}

namespace {

std::string wholeText(const EnigmaSetting& setting, std::string_view text) {
    return setting.transform(text);
}

std::string titleOnly(const EnigmaSetting& setting, std::string_view text) {
    // The cipher works symbol by symbol, so a prefix deciphers to the text's prefix; most
    // titles end well within the first 64 symbols.
    constexpr std::size_t Glance = 64;
    // What is deciphered past the title (a user name, a password) is wiped, not just freed.
    if (text.size() > Glance) {
        // A title of 10 symbols in a text of 200 is found after deciphering 64. With no separator
        // among those, the text is deciphered again from its start, as the title may run on.
        std::string head = setting.transform(text.substr(0, Glance));
        const crypto::WipeOnExit wipeHead(head);
        const std::size_t cut = head.find(FieldSeparator);
        if (cut != std::string::npos) {
            return head.substr(0, cut);
        }
    }
    std::string whole = setting.transform(text);
    const crypto::WipeOnExit wipeWhole(whole);
    return std::string(titleOf(whole));
}

} // namespace

std::string openRecordLine(std::string_view line, const EnigmaSetting& keySetting,
                           RecordPart part) {
    try {
        // The line must have passed the length test in recordKeySetting, or this subtraction wraps
        // round.
        const std::size_t textLength = line.size() - RecordLineOverhead;
        char settingText[SettingLength];
        const crypto::CleanseOnExit wipeSetting(settingText, sizeof settingText);
        keySetting.transform(line.substr(textLength, SettingLength), settingText);
        const EnigmaSetting setting(std::string_view(settingText, SettingLength));
        const std::string_view text = line.substr(0, textLength);
        return part == RecordPart::Title ? titleOnly(setting, text) : wholeText(setting, text);
    } catch (const CipherError&) {
        throw VaultError("its setting or text does not decipher");
    }
}

std::string openRecordLine(std::string_view line, KeyListCiphers& keys) {
    return openRecordLine(line, recordKeySetting(line, keys), RecordPart::Whole);
}

// Plain byte arithmetic and no early exit, so that the compiler vectorises it.
bool onlyRecordSymbols(std::string_view bytes) noexcept {
    unsigned char bad = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The subtraction wraps in a byte, so one comparison tests both ends: 0x1F gives 0 and
        // 0x7E gives 0x5F, both inside, while 0x1E gives 0xFF and 0x7F gives 0x60, both outside.
        const auto outside =
            static_cast<unsigned char>(static_cast<unsigned char>(b - 0x1F) > 0x5F);
        const auto lineBreak = static_cast<unsigned char>(b == '\n');
        bad |= static_cast<unsigned char>(outside & (lineBreak ^ 1));
    }
    return bad == 0;
}

} // namespace tollivar
