#include "vault/RecordFile.h"

#include "cipher/EnigmaModule.h"
#include "cipher/Errors.h"
#include "cipher/Random.h"
#include "cipher/Sealing.h"
#include "vault/FileHandling.h"
#include "vault/FileIO.h"

#include <QFileInfo>

#include <algorithm>

namespace tollivar {

namespace {

constexpr std::size_t LineOverhead = SettingLength + 1; // setting and key letter

std::string fileLabel(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// Appends the record line of text to out, without a temporary copy.
void appendRecordLine(std::string& out, std::string_view text, KeyListCiphers& keys) {
    const std::string settingText = EnigmaModule::One_Setting_Generator();
    const EnigmaSetting setting(settingText);
    const std::size_t start = out.size();
    out.resize(start + text.size() + LineOverhead);
    setting.transform(text, out.data() + start);
    const int keyNumber = static_cast<int>(random::uniform(0, UserKeyCount - 1));
    keys.at(keyNumber).transform(settingText, out.data() + start + text.size());
    out.back() = Password_Read_Write::MapNumAlpha(keyNumber);
}

std::size_t linesLength(const std::vector<std::string>& records) {
    std::size_t length = 0;
    for (const std::string& r : records) {
        length += r.size() + LineOverhead + 1;
    }
    return length;
}

// Lines of records, joined by newlines, appended to text (which may already hold lines).
void appendLines(std::string& text, const std::vector<std::string>& records, KeyListCiphers& keys) {
    for (const std::string& record : records) {
        if (!text.empty()) {
            text += '\n';
        }
        appendRecordLine(text, record, keys);
    }
}

} // namespace

std::string makeRecordLine(std::string_view text, KeyListCiphers& keys) {
    std::string line;
    line.reserve(text.size() + LineOverhead);
    appendRecordLine(line, text, keys);
    return line;
}

std::string openRecordLine(std::string_view line, KeyListCiphers& keys) {
    if (line.size() < LineOverhead) {
        throw VaultError("it is too short");
    }
    const int keyNumber = Password_Read_Write::MapAlphaNum(line.back());
    const std::size_t settingAt = line.size() - LineOverhead;
    try {
        const EnigmaSetting setting(
            keys.at(keyNumber).transform(line.substr(settingAt, SettingLength)));
        return setting.transform(line.substr(0, settingAt));
    } catch (const CipherError&) {
        throw VaultError("its setting or text does not decipher");
    }
}

void appendRecords(const std::string& path, const std::vector<std::string>& records,
                   const Key& key) {
    KeyListCiphers keys(Password_Read_Write::ReadUserKeyList(key));
    std::string lines;
    lines.reserve(linesLength(records));
    appendLines(lines, records, keys);

    std::string text = UnsealText(key, readWholeFile(path, lines.size() + 1));
    if (!text.empty() && !lines.empty()) {
        text += '\n';
    }
    text += lines;
    writeFileAtomically(path, SealText(key, text), FileAccess::OwnerOnly);
}

void rewriteRecords(const std::string& path, const std::vector<std::string>& records,
                    const Key& key) {
    KeyListCiphers keys(Password_Read_Write::ReadUserKeyList(key));
    std::string text;
    text.reserve(linesLength(records));
    appendLines(text, records, keys);
    writeFileAtomically(path, SealText(key, text), FileAccess::OwnerOnly);
}

} // namespace tollivar

namespace Password_Read_Write {

void WriteEncrypt(const std::string& fileName, std::string_view message,
                  const tollivar::Key& AESkey) {
    tollivar::appendRecords(fileName, {std::string(message)}, AESkey);
}

std::vector<std::string> ReadDecrypt(const std::string& filename, const tollivar::Key& AESkey) {
    using namespace tollivar;
    std::string keyListBytes = readWholeFile(FileHandling::HomeDir("Data2.dat"));
    std::string bytes = readWholeFile(filename);
    KeyListCiphers keys(parseUserKeyList(UnsealText(AESkey, std::move(keyListBytes))));
    const std::string text = UnsealText(AESkey, std::move(bytes));

    std::vector<std::string> records;
    if (text.empty()) {
        return records;
    }
    records.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        try {
            records.push_back(
                openRecordLine(std::string_view(text).substr(start, end - start), keys));
        } catch (const Error& e) {
            throw VaultError("The file " + fileLabel(filename) + " is damaged: record " +
                             std::to_string(records.size() + 1) + " cannot be opened (" + e.what() +
                             ")");
        }
        if (end == text.size()) {
            return records;
        }
        start = end + 1;
    }
}

} // namespace Password_Read_Write
