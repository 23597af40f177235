/*
 * Opens the user's key list, hands out its settings ready for use, and maps key numbers to letters
 * and back. The sealed bytes are opened and cut into strings, with the opened text wiped
 * afterwards; KeyListCiphers then owns those strings and wipes them at its end. The cutting does
 * not judge the settings: a missing or unusable one comes to light when at() is asked for it.
 */
#include "formats/UserKeyList.h"

#include "cipher/Sealing.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Text.h"

namespace tollivar {

// The two tables take their size from settings_, so it must stay declared before them.
KeyListCiphers::KeyListCiphers(UserKeyList settings)
    : settings_(std::move(settings)), prepared_(settings_.size()), uses_(settings_.size()) {}

KeyListCiphers::~KeyListCiphers() {
    crypto::wipe(settings_);
}

// Changes the slot and the use count, so calls on one list must not overlap. The setting sits
// behind a unique_ptr, so the reference stays good while the list keeps it.
const EnigmaSetting& KeyListCiphers::at(int keyNumber) {
    if (keyNumber < 0 || static_cast<std::size_t>(keyNumber) >= settings_.size()) {
        throw VaultError("The key list Data2.dat is damaged: it has no key number " +
                         std::to_string(keyNumber) + ".");
    }
    const auto index = static_cast<std::size_t>(keyNumber);
    auto& slot = prepared_[index];
    if (!slot) {
        try {
            slot = std::make_unique<EnigmaSetting>(settings_[index]);
        } catch (const CipherError&) {
            throw VaultError("The key list Data2.dat is damaged: key number " +
                             std::to_string(keyNumber) + " is not a usable setting.");
        }
    }
    // A key that keeps coming back, as in a large file, earns the fully folded tables.
    constexpr int UsesBeforeExpanding = 32;
    // Tests for equality, so the tables are expanded once, on the 32nd use, and not again.
    if (++uses_[index] == UsesBeforeExpanding) {
        slot->expand();
    }
    return *slot;
}

UserKeyList parseUserKeyList(std::string_view text) {
    const auto pieces = text::split(text, "\n");
    return UserKeyList(pieces.begin(), pieces.end());
}

UserKeyList readUserKeyList(const std::string& path, const Key& key) {
    return openUserKeyList(readWholeFile(path), key);
}

UserKeyList openUserKeyList(std::string sealed, const Key& key) {
    std::string text = UnsealText(key, std::move(sealed));
    const crypto::WipeOnExit wipeText(text);
    return parseUserKeyList(text);
}

UserKeyList openUserKeyListAsItReads(std::string sealed, const Key& key) {
    applyKeystream(key, sealed.data(), sealed.size());
    const crypto::WipeOnExit wipeText(sealed);
    // A list of its own length is cut where its settings stand, not at its line breaks: a
    // flipped bit that makes or unmakes one then spoils one setting, not every one after it.
    constexpr std::size_t Line = SettingLength + 1;
    // A full list is 50 settings with 49 breaks between them, hence the one less. Setting n then
    // starts at n * Line.
    if (sealed.size() != UserKeyCount * Line - 1) {
        return parseUserKeyList(sealed);
    }
    UserKeyList settings;
    for (std::size_t at = 0; at < sealed.size(); at += Line) {
        settings.push_back(sealed.substr(at, SettingLength));
    }
    return settings;
}

KeyListCiphers openKeyList(const std::string& path, const Key& key) {
    return KeyListCiphers(readUserKeyList(path, key));
}

char keyLetter(int keyNumber) {
    // The bound is the alphabet, not the list: 0 gives a, 26 gives A and 49 gives X, but 50 still
    // gives Y. For a list of 50, at() is what turns 50 away.
    if (keyNumber < 0 || static_cast<std::size_t>(keyNumber) >= KeyLetters.size()) {
        throw VaultError("Key number " + std::to_string(keyNumber) + " has no letter.");
    }
    return KeyLetters[static_cast<std::size_t>(keyNumber)];
}

int keyNumber(char letter) {
    const std::size_t at = KeyLetters.find(letter);
    if (at == std::string_view::npos) {
        throw VaultError("A record's key letter is not a letter.");
    }
    return static_cast<int>(at);
}

std::string newUserKeyListText() {
    std::string text;
    text.reserve(UserKeyCount * (SettingLength + 1));
    for (int i = 0; i < UserKeyCount; ++i) {
        // Breaks go only between settings: one at the end would give the text a length that
        // openUserKeyListAsItReads does not take for a full list.
        if (i > 0) {
            text += '\n';
        }
        text += settingText(drawSetting());
    }
    return text;
}

} // namespace tollivar
