/*
 * Examines UTF-8 text byte by byte where that is enough, and hands it to Qt where real decoding is
 * needed. isAscii() is the shortcut for isValidUtf8() and lowerCase(). isContinuation() finds the
 * bytes that belong to an earlier lead byte, which codePointCount() leaves out and
 * describeCharacter() gathers into one piece.
 */
#include "cipher/Text.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace tollivar::text {

namespace {

bool isContinuation(char c) noexcept {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

bool isAscii(std::string_view bytes) noexcept {
    // Once a byte above 0x7F has been merged in, the top bit stays set, so one comparison at the
    // end covers the whole text. Empty text counts as ASCII.
    unsigned char highBits = 0;
    for (char c : bytes) {
        highBits |= static_cast<unsigned char>(c);
    }
    return highBits < 0x80;
}

bool isValidUtf8(std::string_view bytes) noexcept {
    // Sealed texts are ASCII; only the rare other case needs the full decoder.
    return isAscii(bytes) ||
           QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())).isValidUtf8();
}

// Gives one piece more than there are separators found: "a,,b" split at "," gives "a", "" and "b",
// and empty text gives one empty piece. The pieces are views, valid only as long as the text's
// memory. The separator must not be empty, or start would never advance.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;
         start = at + separator.size()) {
        pieces.push_back(text.substr(start, at - start));
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string lowerCase(std::string_view utf8) {
    if (isAscii(utf8)) {
        std::string lowered(utf8);
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return lowered;
    }
    return QString::fromUtf8(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())))
        .toLower()
        .toStdString();
}

std::size_t codePointCount(std::string_view utf8) noexcept {
    std::size_t count = 0;
    for (char c : utf8) {
        count += isContinuation(c) ? 0 : 1;
    }
    return count;
}

// Counts from 1: in "éa" the "a" is at byte 2 with one character before it, so it is number 2.
// byteIndex may not exceed the text's size.
std::size_t characterNumber(std::string_view utf8, std::size_t byteIndex) noexcept {
    return codePointCount(utf8.substr(0, byteIndex)) + 1;
}

std::string describeCharacter(std::string_view utf8, std::size_t byteIndex) {
    std::size_t end = byteIndex + 1;
    while (end < utf8.size() && isContinuation(utf8[end])) {
        ++end;
    }
    const std::string_view piece = utf8.substr(byteIndex, end - byteIndex);
    const QString decoded =
        QString::fromUtf8(QByteArrayView(piece.data(), static_cast<qsizetype>(piece.size())));
    char32_t code = 0xFFFD;
    // QString holds UTF-16, so a character beyond U+FFFF arrives as two units: D83D and DE00
    // combine to U+1F600.
    if (decoded.size() >= 2 && decoded[0].isHighSurrogate() && decoded[1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(decoded[0], decoded[1]);
    } else if (!decoded.isEmpty()) {
        code = decoded[0].unicode();
    }

    char codeText[16];
    std::snprintf(codeText, sizeof codeText, "U+%04X", static_cast<unsigned>(code));
    switch (code) {
    case 0x0A:
        return std::string("a line break (") + codeText + ")";
    case 0x0D:
        return std::string("a carriage return (") + codeText + ")";
    case 0x09:
        return std::string("a tab (") + codeText + ")";
    default:
        break;
    }
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
        return std::string("the control character ") + codeText;
    }
    // Malformed bytes decode to U+FFFD; returning here keeps the raw bytes out of the quoted
    // message below.
    if (code == 0xFFFD) {
        return std::string("a byte that is not valid text (") + codeText + ")";
    }
    std::string quoted = "\"";
    quoted.append(piece).append("\" (").append(codeText).append(")");
    return quoted;
}

} // namespace tollivar::text
