#pragma once

// Opens stored files step by step as their format is written down, sharing no code with the
// program's readers: AES-256-CTR straight from OpenSSL, the separators spelled out here, and
// the rotor cipher only in its step-by-step form. A writer and a reader that made the same
// mistake agree with each other, but not with this.

#include "cipher/EnigmaSetting.h"
#include "cipher/Key.h"
#include "cipher/Sealing.h"
#include "formats/UserKeyList.h"
#include "modules/FileHandling.h"
#include "modules/Password_Read_Write.h"
#include "platform/FileIO.h"
#include "support/EnigmaStepwise.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tollivar::testing::byHand {

inline constexpr std::string_view FieldSeparator = "voyofhgmju***kvshosiqumjszcrp";
inline constexpr std::string_view ShareSeparator = "guzaonirftdzayjlvujhmwzdgg";
inline constexpr std::string_view BlockSeparator = "\n\n\n\n\n";
inline constexpr std::size_t SettingLength = 654;

// The keystream of the fixed counter block, from the file's first byte on.
inline std::string unseal(const Key& key, std::string_view sealed) {
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(
        EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::string opened(sealed.size(), '\0');
    int written = 0;
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_ctr(), nullptr, key.bytes().data(),
                           InitialCounterBlock.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(opened.data()), &written,
                          reinterpret_cast<const unsigned char*>(sealed.data()),
                          static_cast<int>(sealed.size())) != 1 ||
        static_cast<std::size_t>(written) != sealed.size()) {
        throw std::runtime_error("AES-256-CTR failed");
    }
    return opened;
}

inline std::string unsealFile(const Key& key, const std::string& path) {
    return unseal(key, readWholeFile(path));
}

// Cut at every newline; the empty text holds no line.
inline std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) {
        return out;
    }
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string_view::npos;
         start = end + 1) {
        out.emplace_back(text.substr(start, end - start));
    }
    out.emplace_back(text.substr(start));
    return out;
}

inline std::string joinFields(const std::vector<std::string>& fields) {
    std::string text;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        text += i > 0 ? std::string(FieldSeparator) : "";
        text += fields[i];
    }
    return text;
}

// Data2.dat: the 50 settings, one a line.
inline std::vector<std::string> keyList(const Key& key) {
    return lines(unsealFile(key, FileHandling::HomeDir("Data2.dat")));
}

struct Record {
    std::string text;
    std::string setting;
    int keyNumber = -1;
};

// The last character is the key letter; the 654 before it are the record's setting,
// enciphered under the key list setting of that letter; all before them is the text.
inline Record openRecord(std::string_view line, const std::vector<std::string>& keys) {
    if (line.size() < SettingLength + 1) {
        throw std::runtime_error("record line of " + std::to_string(line.size()) + " characters");
    }
    Record record;
    record.keyNumber = Password_Read_Write::MapAlphaNum(line.back());
    const std::size_t textLength = line.size() - SettingLength - 1;
    record.setting =
        EnigmaMachineStepwise(line.substr(textLength, SettingLength), keys.at(record.keyNumber));
    record.text = EnigmaMachineStepwise(line.substr(0, textLength), record.setting);
    return record;
}

inline std::vector<Record> openRecordFile(const Key& key, const std::string& path) {
    const std::vector<std::string> keys = keyList(key);
    std::vector<Record> records;
    for (const std::string& line : lines(unsealFile(key, path))) {
        records.push_back(openRecord(line, keys));
    }
    return records;
}

struct ShareLine {
    std::string text;
    std::string setting;
};

// The enciphered text, the share separator, the setting in the clear.
inline ShareLine openShareLine(std::string_view line) {
    const std::size_t cut = line.find(ShareSeparator);
    if (cut == std::string_view::npos) {
        throw std::runtime_error("share line without its separator");
    }
    ShareLine opened;
    opened.setting = std::string(line.substr(cut + ShareSeparator.size()));
    opened.text = EnigmaMachineStepwise(line.substr(0, cut), opened.setting);
    return opened;
}

struct Share {
    std::vector<ShareLine> entries;
    std::vector<ShareLine> recipients;
};

// The entries block, five newlines, the recipients block. An empty block holds no line.
inline Share openShare(std::string_view text) {
    const std::size_t cut = text.find(BlockSeparator);
    if (cut == std::string_view::npos) {
        throw std::runtime_error("share text without its block separator");
    }
    Share share;
    for (const std::string& line : lines(text.substr(0, cut))) {
        share.entries.push_back(openShareLine(line));
    }
    for (const std::string& line : lines(text.substr(cut + BlockSeparator.size()))) {
        share.recipients.push_back(openShareLine(line));
    }
    return share;
}

} // namespace tollivar::testing::byHand
