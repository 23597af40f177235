#pragma once

#include "cipher/EnigmaSetting.h"
#include "cipher/Key.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tollivar {

inline constexpr int UserKeyCount = 50;

// The user's 50 settings, in key-number order.
using UserKeyList = std::vector<std::string>;

// The key list made ready to use: each setting is prepared on first use and kept for the
// rest of one operation, so a file of many records prepares at most 50.
class KeyListCiphers {
public:
    explicit KeyListCiphers(UserKeyList settings);
    ~KeyListCiphers();
    KeyListCiphers(KeyListCiphers&&) noexcept = default;
    KeyListCiphers& operator=(KeyListCiphers&&) noexcept = default;

    // Throws VaultError when the list has no setting of that number.
    const EnigmaSetting& at(int keyNumber);

private:
    UserKeyList settings_;
    std::vector<std::unique_ptr<EnigmaSetting>> prepared_;
    std::vector<int> uses_;
};

// The opened text of Data2.dat, cut at every newline.
UserKeyList parseUserKeyList(std::string_view text);

// Reads the key list file at path and opens it with the master key.
UserKeyList readUserKeyList(const std::string& path, const Key& key);
KeyListCiphers openKeyList(const std::string& path, const Key& key);
// The same for the file's bytes, read already.
UserKeyList openUserKeyList(std::string sealed, const Key& key);
// The same without the check that the whole text is UTF-8, under a key the sign-in proved,
// and cut where the settings stand when it has a list's length: a damaged setting then fails
// only the records sealed with it.
UserKeyList openUserKeyListAsItReads(std::string sealed, const Key& key);

// The text of a new key list: 50 fresh settings, one a line.
std::string newUserKeyListText();

// Key letters: key number n is written as KeyLetters[n]; only a to z and A to X are used.
inline constexpr std::string_view KeyLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Throws VaultError for a number without a letter.
char keyLetter(int keyNumber);

// Throws VaultError for a character that is not a letter.
int keyNumber(char letter);

} // namespace tollivar
