#include "vault/RecordFile.h"

#include "cipher/Alphabet.h"
#include "cipher/Crypto.h"
#include "cipher/Errors.h"
#include "cipher/Random.h"
#include "cipher/Sealing.h"
#include "cipher/Text.h"
#include "vault/Entry.h"
#include "vault/FileIO.h"
#include "vault/VaultLock.h"
#include "vault/VaultPaths.h"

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

// Cuts the opened text of a record file into lines as it comes, piece by piece: a line may
// run across two pieces, and its start waits until the rest arrives.
class LineCutter {
public:
    ~LineCutter() { crypto::wipe(partial_); }

    template <class OnLine>
    void add(std::string_view opened, OnLine& onLine) {
        std::size_t start = 0;
        for (std::size_t end; (end = opened.find('\n', start)) != std::string_view::npos;
             start = end + 1) {
            if (partial_.empty()) {
                onLine(opened.substr(start, end - start));
            } else {
                partial_.append(opened.substr(start, end - start));
                onLine(std::string_view(partial_));
                crypto::wipe(partial_);
            }
        }
        partial_.append(opened.substr(start));
    }

    // The last line; a file of any bytes has one.
    template <class OnLine>
    void end(OnLine& onLine) {
        onLine(std::string_view(partial_));
    }

private:
    std::string partial_;
};

// Runs open(line, keys) on each line of a record file, naming the record that fails.
template <class Open>
class LineOpener {
public:
    LineOpener(const std::string& path, KeyListCiphers& keys, Open open)
        : path_(path), keys_(keys), open_(std::move(open)) {}

    void operator()(std::string_view line) {
        try {
            open_(line, keys_);
        } catch (const Error& e) {
            throw VaultError("The file " + fileLabel(path_) + " is damaged: record " +
                             std::to_string(count_ + 1) + " cannot be opened (" + e.what() + ")");
        }
        ++count_;
    }

private:
    const std::string& path_;
    KeyListCiphers& keys_;
    Open open_;
    std::size_t count_ = 0;
};

// Opens every record of a record file in turn, piece by piece; open(line, keys) gives what
// to keep of each.
template <class Open>
auto readRecords(const std::string& filename, const Key& key, KeyListCiphers& keys, Open open) {
    FileReader reader(filename);
    SealStream stream(key);
    std::vector<decltype(open(std::string_view(), keys))> kept;
    LineOpener onLine(filename, keys, [&](std::string_view line, KeyListCiphers& k) {
        kept.push_back(open(line, k));
    });
    LineCutter lines;
    const std::size_t size = readSealed(
        reader, stream, [](std::string_view) {},
        [&](std::string_view opened) { lines.add(opened, onLine); });
    if (size > 0) {
        lines.end(onLine);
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

std::vector<std::string> readRecordTexts(const std::string& path, const Key& key,
                                         KeyListCiphers& keys) {
    return readRecords(path, key, keys, openRecordLine);
}

std::vector<std::string> readRecordTitles(const std::string& path, const Key& key,
                                          KeyListCiphers& keys) {
    return readRecords(path, key, keys, openRecordTitle);
}

bool holdsNoRecords(const std::string& path) {
    const QFileInfo file(QString::fromStdString(path));
    return !file.exists() || file.size() == 0;
}

namespace {

// Whether every byte is a cipher symbol (0x1F to 0x7E) or a line break. Plain byte
// arithmetic and no early exit, so that the compiler vectorises it.
bool onlyRecordSymbols(std::string_view bytes) noexcept {
    unsigned char bad = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const auto outside =
            static_cast<unsigned char>(static_cast<unsigned char>(b - 0x1F) > 0x5F);
        const auto lineBreak = static_cast<unsigned char>(b == '\n');
        bad |= static_cast<unsigned char>(outside & (lineBreak ^ 1));
    }
    return bad == 0;
}

// Refuses, cheaply, a record file whose lines could not all be opened: each line is cipher
// symbols only, long enough for a setting and a key letter, and ends in a key letter. An
// append that opens only the titles would otherwise add to a file that no longer reads.
class LineShapeCheck {
public:
    explicit LineShapeCheck(const std::string& path) : path_(path) {}

    void add(std::string_view opened) {
        if (!onlyRecordSymbols(opened)) {
            fail("it holds a character no record can hold");
        }
        for (std::size_t start = 0;;) {
            const std::size_t end = opened.find('\n', start);
            const std::string_view piece = opened.substr(start, end - start);
            length_ += piece.size();
            if (!piece.empty()) {
                last_ = piece.back();
            }
            if (end == std::string_view::npos) {
                return;
            }
            endLine();
            start = end + 1;
        }
    }

    void end() { endLine(); }

private:
    void endLine() {
        if (length_ < LineOverhead || Password_Read_Write::Alpha.find(last_) >= UserKeyCount) {
            fail("record " + std::to_string(line_) + " is not whole");
        }
        ++line_;
        length_ = 0;
        last_ = 0;
    }

    [[noreturn]] void fail(const std::string& what) const {
        throw VaultError("The file " + fileLabel(path_) + " is damaged: " + what +
                         ". Nothing was added to it; restore the vault from a backup.");
    }

    const std::string& path_;
    std::size_t length_ = 0;
    char last_ = 0;
    std::size_t line_ = 1;
};

// The stored lines keep their sealed bytes: the keystream is fixed by position, so sealing
// the whole text again would give the same bytes. They are still opened, as far as onLine
// needs, to refuse a damaged file as a full read would; without onLine, no line is cut.
void copyThenAppend(const std::string& path, const Key& key, KeyListCiphers& keys,
                    const std::function<void(std::string_view)>* onLine, const TailMaker& tail) {
    FileReader reader(path);
    AtomicFileWriter writer(path);
    SealStream stream(key);
    LineCutter lines;
    LineShapeCheck shape(path);
    const std::size_t stored = readSealed(
        reader, stream, [&](std::string_view sealed) { writer.write(sealed); },
        [&](std::string_view opened) {
            shape.add(opened);
            if (onLine != nullptr) {
                lines.add(opened, *onLine);
            }
        });
    if (stored > 0) {
        shape.end();
        if (onLine != nullptr) {
            lines.end(*onLine);
        }
    }
    std::vector<std::string> records = tail();
    const struct WipeRecords {
        std::vector<std::string>& texts;
        ~WipeRecords() {
            for (std::string& text : texts) {
                crypto::wipe(text);
            }
        }
    } wipeRecords{records};
    if (records.empty()) {
        return;
    }
    std::string added;
    const crypto::WipeOnExit wipeAdded(added);
    for (const std::string& record : records) {
        if (stored > 0 || !added.empty()) {
            added += '\n'; // the first line of a file has no newline before it
        }
        appendRecordLine(added, record, keys);
    }
    stream.apply(added.data(), added.size());
    writer.write(added);
    writer.commit();
}

} // namespace

void appendRecords(const std::string& path, const Key& key, KeyListCiphers& keys,
                   const TitleVisitor& onTitle, const TailMaker& tail) {
    const std::function<void(std::string_view)> onLine =
        LineOpener(path, keys, [&](std::string_view line, KeyListCiphers& k) {
            std::string title = openRecordTitle(line, k);
            onTitle(title);
            crypto::wipe(title);
        });
    copyThenAppend(path, key, keys, &onLine, tail);
}

void appendRecords(const std::string& path, const std::vector<std::string>& records, const Key& key,
                   KeyListCiphers& keys) {
    copyThenAppend(path, key, keys, nullptr, [&] { return records; });
}

void rewriteRecords(const std::string& path, const std::vector<std::string>& records,
                    const Key& key, KeyListCiphers& keys) {
    AtomicFileWriter writer(path);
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

std::vector<std::string> readTitles(const std::string& path, const Key& key) {
    KeyListCiphers keys = openKeyList(VaultPaths::current().keyList(), key);
    return readRecordTitles(path, key, keys);
}

void appendRecords(const std::string& path, const std::vector<std::string>& records,
                   const Key& key) {
    KeyListCiphers keys = openKeyList(VaultPaths::current().keyList(), key);
    appendRecords(path, records, key, keys);
}

void rewriteRecords(const std::string& path, const std::vector<std::string>& records,
                    const Key& key) {
    KeyListCiphers keys = openKeyList(VaultPaths::current().keyList(), key);
    rewriteRecords(path, records, key, keys);
}

} // namespace tollivar

namespace Password_Read_Write {

void WriteEncrypt(const std::string& fileName, std::string_view message,
                  const tollivar::Key& AESkey) {
    const tollivar::VaultPaths paths = tollivar::VaultPaths::current();
    const tollivar::VaultLock lock(paths, tollivar::LockMode::Exclusive);
    tollivar::KeyListCiphers keys = tollivar::openKeyList(paths.keyList(), AESkey);
    tollivar::appendRecords(fileName, {std::string(message)}, AESkey, keys);
}

std::vector<std::string> ReadDecrypt(const std::string& filename, const tollivar::Key& AESkey) {
    const tollivar::VaultPaths paths = tollivar::VaultPaths::current();
    const tollivar::VaultLock lock(paths, tollivar::LockMode::Shared);
    tollivar::KeyListCiphers keys = tollivar::openKeyList(paths.keyList(), AESkey);
    return tollivar::readRecordTexts(filename, AESkey, keys);
}

} // namespace Password_Read_Write
