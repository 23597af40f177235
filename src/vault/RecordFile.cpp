#include "vault/RecordFile.h"

#include "cipher/Crypto.h"
#include "cipher/EnigmaModule.h"
#include "cipher/Errors.h"
#include "cipher/Random.h"
#include "cipher/Sealing.h"
#include "vault/FileHandling.h"
#include "vault/FileIO.h"

#include <QFileInfo>

namespace tollivar {

namespace {

constexpr std::size_t LineOverhead = SettingLength + 1; // setting and key letter
constexpr std::size_t PieceSize = 256 * 1024;           // files go through in pieces this big

std::string fileLabel(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// Appends the record line of text to out, without a temporary copy.
void appendRecordLine(std::string& out, std::string_view text, KeyListCiphers& keys) {
    const SettingDraw draw = drawSetting();
    const std::string settingText = tollivar::settingText(draw);
    const EnigmaSetting setting(draw);
    const std::size_t start = out.size();
    out.resize(start + text.size() + LineOverhead);
    setting.transform(text, out.data() + start);
    const int keyNumber = static_cast<int>(random::uniform(0, UserKeyCount - 1));
    keys.at(keyNumber).transform(settingText, out.data() + start + text.size());
    out.back() = Password_Read_Write::MapNumAlpha(keyNumber);
}

bool isAscii(std::string_view bytes) {
    unsigned char highBits = 0;
    for (char c : bytes) {
        highBits |= static_cast<unsigned char>(c);
    }
    return highBits < 0x80;
}

// Reads a sealed file piece by piece: each piece goes to onSealed as stored, then is opened
// in place and goes to onOpened. A sealed record file opens to ASCII only, so any other
// byte means the wrong key or a damaged file. Returns the file's size.
template <class OnSealed, class OnOpened>
std::size_t readSealed(FileReader& reader, SealStream& stream, OnSealed onSealed,
                       OnOpened onOpened) {
    std::string piece(PieceSize, '\0');
    std::size_t total = 0;
    try {
        while (const std::size_t n = reader.read(piece.data(), piece.size())) {
            onSealed(std::string_view(piece.data(), n));
            stream.apply(piece.data(), n);
            if (!isAscii(std::string_view(piece.data(), n))) {
                throwUnsealFailure();
            }
            onOpened(std::string_view(piece.data(), n));
            total += n;
        }
    } catch (...) {
        crypto::cleanse(piece.data(), piece.size());
        throw;
    }
    crypto::cleanse(piece.data(), piece.size());
    return total;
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
        char settingText[SettingLength];
        keys.at(keyNumber).transform(line.substr(settingAt, SettingLength), settingText);
        const EnigmaSetting setting(std::string_view(settingText, SettingLength));
        std::string text(settingAt, '\0');
        setting.transform(line.substr(0, settingAt), text.data());
        return text;
    } catch (const CipherError&) {
        throw VaultError("its setting or text does not decipher");
    }
}

void appendRecords(const std::string& path, const std::vector<std::string>& records,
                   const Key& key) {
    KeyListCiphers keys(Password_Read_Write::ReadUserKeyList(key));
    std::string tail;
    for (const std::string& record : records) {
        tail += '\n';
        appendRecordLine(tail, record, keys);
    }

    // The stored lines keep their sealed bytes: the keystream is fixed by position, so
    // sealing the whole text again would give the same bytes. They are still opened, to
    // refuse a damaged file as a full read would.
    FileReader reader(path);
    AtomicFileWriter writer(path, FileAccess::OwnerOnly);
    SealStream stream(key);
    const std::size_t stored = readSealed(
        reader, stream, [&](std::string_view sealed) { writer.write(sealed); },
        [](std::string_view) {});
    if (stored == 0 && !tail.empty()) {
        tail.erase(0, 1); // the first line of a file has no newline before it
    }
    stream.apply(tail.data(), tail.size());
    writer.write(tail);
    writer.commit();
}

void rewriteRecords(const std::string& path, const std::vector<std::string>& records,
                    const Key& key) {
    KeyListCiphers keys(Password_Read_Write::ReadUserKeyList(key));
    AtomicFileWriter writer(path, FileAccess::OwnerOnly);
    SealStream stream(key);
    std::string piece;
    piece.reserve(PieceSize + 2 * LineOverhead);
    auto flush = [&] {
        stream.apply(piece.data(), piece.size());
        writer.write(piece);
        piece.clear();
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i > 0) {
            piece += '\n';
        }
        appendRecordLine(piece, records[i], keys);
        if (piece.size() >= PieceSize) {
            flush();
        }
    }
    flush();
    writer.commit();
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
    FileReader reader(filename);
    KeyListCiphers keys(parseUserKeyList(UnsealText(AESkey, std::move(keyListBytes))));
    SealStream stream(AESkey);

    std::vector<std::string> records;
    auto open = [&](std::string_view line) {
        try {
            records.push_back(openRecordLine(line, keys));
        } catch (const Error& e) {
            throw VaultError("The file " + fileLabel(filename) + " is damaged: record " +
                             std::to_string(records.size() + 1) + " cannot be opened (" + e.what() +
                             ")");
        }
    };
    // A line may run across two pieces: its start waits in partial.
    std::string partial;
    const std::size_t size = readSealed(
        reader, stream, [](std::string_view) {},
        [&](std::string_view opened) {
            std::size_t start = 0;
            for (std::size_t end; (end = opened.find('\n', start)) != std::string_view::npos;
                 start = end + 1) {
                if (partial.empty()) {
                    open(opened.substr(start, end - start));
                } else {
                    partial.append(opened.substr(start, end - start));
                    open(partial);
                    partial.clear();
                }
            }
            partial.append(opened.substr(start));
        });
    if (size > 0) {
        open(partial);
    }
    return records;
}

} // namespace Password_Read_Write
