#include "vault/RecordFile.h"

#include "cipher/Alphabet.h"
#include "cipher/Crypto.h"
#include "cipher/Errors.h"
#include "cipher/Random.h"
#include "cipher/Sealing.h"
#include "cipher/Text.h"
#include "vault/Entry.h"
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
            if (!text::isAscii(std::string_view(piece.data(), n))) {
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

namespace {

// The setting a record line was enciphered under; its text is the first textLength symbols.
EnigmaSetting recordSetting(std::string_view line, KeyListCiphers& keys, std::size_t& textLength) {
    if (line.size() < LineOverhead) {
        throw VaultError("it is too short");
    }
    const int keyNumber = Password_Read_Write::MapAlphaNum(line.back());
    textLength = line.size() - LineOverhead;
    char settingText[SettingLength];
    keys.at(keyNumber).transform(line.substr(textLength, SettingLength), settingText);
    return EnigmaSetting(std::string_view(settingText, SettingLength));
}

template <class Open>
auto openLine(std::string_view line, KeyListCiphers& keys, Open open) {
    try {
        std::size_t textLength = 0;
        const EnigmaSetting setting = recordSetting(line, keys, textLength);
        return open(setting, line.substr(0, textLength));
    } catch (const CipherError&) {
        throw VaultError("its setting or text does not decipher");
    }
}

// Opens every record of a record file in turn, piece by piece; open(line, keys) gives what
// to keep of each.
template <class Open>
auto readRecords(const std::string& filename, const Key& key, Open open) {
    std::string keyListBytes = readWholeFile(FileHandling::HomeDir("Data2.dat"));
    FileReader reader(filename);
    std::string keyListText = UnsealText(key, std::move(keyListBytes));
    const crypto::WipeOnExit wipeKeyList(keyListText);
    KeyListCiphers keys(parseUserKeyList(keyListText));
    SealStream stream(key);

    std::vector<decltype(open(std::string_view(), keys))> kept;
    auto keep = [&](std::string_view line) {
        try {
            kept.push_back(open(line, keys));
        } catch (const Error& e) {
            throw VaultError("The file " + fileLabel(filename) + " is damaged: record " +
                             std::to_string(kept.size() + 1) + " cannot be opened (" + e.what() +
                             ")");
        }
    };
    // A line may run across two pieces: its start waits in partial.
    std::string partial;
    const crypto::WipeOnExit wipePartial(partial);
    const std::size_t size = readSealed(
        reader, stream, [](std::string_view) {},
        [&](std::string_view opened) {
            std::size_t start = 0;
            for (std::size_t end; (end = opened.find('\n', start)) != std::string_view::npos;
                 start = end + 1) {
                if (partial.empty()) {
                    keep(opened.substr(start, end - start));
                } else {
                    partial.append(opened.substr(start, end - start));
                    keep(partial);
                    crypto::wipe(partial);
                }
            }
            partial.append(opened.substr(start));
        });
    if (size > 0) {
        keep(partial);
    }
    return kept;
}

} // namespace

std::string openRecordLine(std::string_view line, KeyListCiphers& keys) {
    return openLine(line, keys, [](const EnigmaSetting& setting, std::string_view text) {
        return setting.transform(text);
    });
}

std::string openRecordTitle(std::string_view line, KeyListCiphers& keys) {
    return openLine(line, keys, [](const EnigmaSetting& setting, std::string_view text) {
        // The cipher works symbol by symbol, so a prefix deciphers to the text's prefix;
        // most titles end well within the first 64 symbols.
        constexpr std::size_t Glance = 64;
        if (text.size() > Glance) {
            const std::string head = setting.transform(text.substr(0, Glance));
            const std::size_t cut = head.find(FieldSeparator);
            if (cut != std::string::npos) {
                return head.substr(0, cut);
            }
        }
        return std::string(titleOf(setting.transform(text)));
    });
}

std::vector<std::string> readTitles(const std::string& path, const Key& key) {
    return readRecords(path, key, openRecordTitle);
}

bool holdsNoRecords(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    return !file.exists() || file.size() == 0;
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
    return tollivar::readRecords(filename, AESkey, tollivar::openRecordLine);
}

} // namespace Password_Read_Write
