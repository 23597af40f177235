// The browser extension's boxes: what one side seals only the other opens, whole; base64 as
// the extension writes it; and the association code both sides show.
#include "platform/Box.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace tollivar;

namespace {

// The span borrows the string's bytes, so the string must outlive it.
std::span<const unsigned char> bytesOf(const std::string& text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

} // namespace

TEST(Box, WhatOneSideSealsOnlyTheOtherOpensWhole) {
    const box::KeyPair desktop = box::newKeyPair();
    const box::KeyPair extension = box::newKeyPair();
    const box::KeyPair stranger = box::newKeyPair();
    const box::Nonce nonce = box::randomNonce();
    const std::string plain = R"({"password":"pebble"})";

    // Sealing takes the receiver's public key and the sender's secret key; opening takes the
    // sender's public key and the receiver's secret key.
    const std::string boxed = box::seal(plain, nonce, extension.publicKey, desktop.secretKey);
    EXPECT_EQ(boxed.find("pebble"), std::string::npos);
    EXPECT_EQ(box::open(boxed, nonce, desktop.publicKey, extension.secretKey), plain);
    // An empty message opens to an empty string, which differs from the nullopt of a refusal.
    EXPECT_EQ(box::open(box::seal("", nonce, extension.publicKey, desktop.secretKey), nonce,
                        desktop.publicKey, extension.secretKey),
              "");

    // The stranger stands in once as the sender and once as the receiver, and each swap alone must
    // be refused.
    EXPECT_EQ(box::open(boxed, nonce, stranger.publicKey, extension.secretKey), std::nullopt);
    EXPECT_EQ(box::open(boxed, nonce, desktop.publicKey, stranger.secretKey), std::nullopt);
    box::Nonce otherNonce = nonce;
    otherNonce[23] ^= 1;
    EXPECT_EQ(box::open(boxed, otherNonce, desktop.publicKey, extension.secretKey), std::nullopt);
    // Flipping one bit at the start, at index 15 or at the end must spoil the whole box, not just
    // the byte it touches.
    for (const std::size_t at : {std::size_t{0}, std::size_t{15}, boxed.size() - 1}) {
        std::string changed = boxed;
        changed[at] = static_cast<char>(changed[at] ^ 0x40);
        EXPECT_EQ(box::open(changed, nonce, desktop.publicKey, extension.secretKey), std::nullopt)
            << "byte " << at;
    }
    EXPECT_EQ(box::open(boxed.substr(0, 15), nonce, desktop.publicKey, extension.secretKey),
              std::nullopt);
}

TEST(Box, FreshKeysAndNoncesDiffer) {
    EXPECT_NE(box::newKeyPair().publicKey, box::newKeyPair().publicKey);
    EXPECT_NE(box::randomNonce(), box::randomNonce());
    EXPECT_EQ(box::randomBytes(32).size(), 32u);
}

TEST(Box, Base64IsStandardWithPaddingAndRefusesAnythingElse) {
    struct Row {
        std::string bytes, text;
    };
    // Lengths 0 to 3 cover both paddings and none. The last row's bits split into 62, 63, 62, 63,
    // the two symbols where the URL alphabet differs.
    for (const Row& row : {Row{"", ""}, Row{"f", "Zg=="}, Row{"fo", "Zm8="}, Row{"foo", "Zm9v"},
                           Row{"\xfb\xff\xbf", "+/+/"}}) {
        EXPECT_EQ(box::toBase64(bytesOf(row.bytes)), row.text);
        const auto back = box::fromBase64(row.text);
        ASSERT_TRUE(back) << row.text;
        EXPECT_EQ(std::string(back->begin(), back->end()), row.bytes);
    }
    // Missing or surplus padding, whitespace, the URL alphabet and stray characters are refused.
    // So is Zh==: h is 33, binary 100001, whose low four bits belong to no byte and must be zero,
    // as in Zg==.
    for (const char* bad : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm9v=", "-_-_", "Zh==", "Zm9v!"}) {
        EXPECT_EQ(box::fromBase64(bad), std::nullopt) << bad;
    }

    std::array<unsigned char, 32> key{};
    std::iota(key.begin(), key.end(), 1);
    EXPECT_EQ(box::fixedFromBase64<32>(box::toBase64(key)), key);
    // The text is valid base64 but decodes to 32 bytes, so asking for 24 is refused rather than
    // cut short.
    EXPECT_EQ(box::fixedFromBase64<24>(box::toBase64(key)), std::nullopt);
}

// Worked out apart from the program, with python3's hashlib: the first 4 bytes of
// SHA-512("Tollivar association 1" || desktop || extension) are d6722a07 and 8a775f46.
TEST(Box, AssociationCodeOfFixedKeys) {
    box::PublicKey first{};
    box::PublicKey second{};
    std::iota(first.begin(), first.end(), 0);
    std::iota(second.begin(), second.end(), 32);
    // Read as a big-endian number, d6722a07 is 3597806087, whose last six decimal digits are the
    // code; 8a775f46 is 2323078982, giving 078982.
    EXPECT_EQ(box::associationCode(first, second), "806087");
    // The order counts, and the leading zero stays.
    EXPECT_EQ(box::associationCode(second, first), "078982");
}
