/*
 * Checks how keys come from passwords and how text is sealed under them with AES-256 in counter
 * mode. The tests built on published vectors call the crypto primitives directly, so a failure
 * there lies below DeriveKey and the sealing functions. The others go through DeriveKey, then
 * SealText, UnsealText or SealStream, and pin exact bytes, lengths, offsets and the refusal of
 * text that does not open as UTF-8. No key or text is shared between tests, so they can run in any
 * order.
 */
#include "cipher/Sealing.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "support/EnigmaFixtures.h"
#include "support/Hex.h"
#include "support/NonAsciiPassword.h"

#include <gtest/gtest.h>

using namespace tollivar;
using tollivar::testing::fromHex;
using tollivar::testing::toHex;

// RFC 6070, through the same derivation DeriveKey uses, with the vector's salt and count.
TEST(KeyDerivation, ReproducesThePublishedPbkdf2HmacSha1Vectors) {
    struct Case {
        std::string password;
        std::string salt;
        int iterations;
        const char* derived;
    };
    // The last vector has a zero byte inside both password and salt. The lengths 9 and 5 must be
    // given, because a string made from the bare literal would stop at that byte and derive from
    // "pass" and "sa".
    const Case cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
         "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iterations);
        // The length of the expected hex decides how many bytes are derived: 40 digits ask for 20
        // bytes, one SHA-1 output, while the 50 digits of the fourth vector ask for 25 and so need
        // a second PBKDF2 block.
        std::vector<unsigned char> out(std::string_view(c.derived).size() / 2);
        crypto::pbkdf2HmacSha1(
            c.password, {reinterpret_cast<const unsigned char*>(c.salt.data()), c.salt.size()},
            c.iterations, out);
        EXPECT_EQ(toHex(out), c.derived);
    }
}

// A common password may hold any character; its key comes from its UTF-8 bytes, checked
// here against a value computed outside the program.
TEST(KeyDerivation, APasswordBeyondAsciiDerivesFromItsUtf8Bytes) {
    EXPECT_EQ(toHex(DeriveKey(tollivar::testing::NonAsciiCommonPassword).bytes()),
              tollivar::testing::NonAsciiCommonPasswordKey);
}

// NIST SP 800-38A F.5.5 (encrypt) and F.5.6 (decrypt), CTR-AES256.
TEST(Sealing, ReproducesTheNistAes256CtrVectors) {
    const auto key = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const auto counter = fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const std::string plain = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    const std::string sealed = "601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"
                               "2b0930daa23de94ce87017ba2d84988ddfc9c58db67aada613c2dd08457941a6";
    struct Case {
        const char* name;
        // References, so the strings above must outlive the cases.
        const std::string& in;
        const std::string& out;
    };
    // Counter mode XORs the data with a key stream, so one operation both encrypts and decrypts;
    // the second case only swaps input and output.
    for (const Case& c :
         {Case{"F.5.5 encrypt", plain, sealed}, Case{"F.5.6 decrypt", sealed, plain}}) {
        SCOPED_TRACE(c.name);
        const auto in = fromHex(c.in);
        std::vector<unsigned char> out(in.size());
        crypto::Aes256Ctr(std::span<const unsigned char, 32>(key.data(), 32),
                          std::span<const unsigned char, 16>(counter.data(), 16))
            .apply(in, out);
        EXPECT_EQ(toHex(out), c.out);
        // In place, as the program opens files.
        auto inPlace = in;
        // Built anew, so that this run starts from the given counter block whatever the first
        // object has used up.
        crypto::Aes256Ctr(std::span<const unsigned char, 32>(key.data(), 32),
                          std::span<const unsigned char, 16>(counter.data(), 16))
            .apply(inPlace, inPlace);
        EXPECT_EQ(toHex(inPlace), c.out);
    }
}

// These pin the program salt, the iteration count and the counter block: every stored
// vault depends on them never changing.
TEST(Sealing, KeysAndSealedBytesStayExactlyAsStoredFilesNeedThem) {
    const Key key = DeriveKey("correct horse battery staple");
    EXPECT_EQ(toHex(key.bytes()),
              "b917911c876c1ec0b3833df078804c94d09a6842efe79288eaaf828c100688e5");
    EXPECT_EQ(toHex(DeriveKey("p\xC3\xA4ssw\xC3\xB6rd").bytes()),
              "79051bb04898fcdae07e4d512b044917fa39793e1c946aa15f5bd4448aea2014");
    EXPECT_EQ(toHex(DeriveKey("").bytes()),
              "7c5db06f0d3d5ce3a4dc317922e776642db3e331d5970f0bcc006ea984e7ca18");
    // The text has 37 bytes, two whole 16-byte blocks and 5 bytes of a third, so the pinned value
    // also covers the counter's step between blocks and a partly used last block.
    EXPECT_EQ(toHex(SealText(key, "Tollivar keeps secrets, twice sealed.")),
              "d5bf4b4434a0916aefee2b60d338342af2a89c3fb2832963cde82691b2e387a0289dda946c");
}

TEST(Sealing, EmptyTextSealsToNothingAndBack) {
    const Key key = DeriveKey("master password");
    EXPECT_EQ(SealText(key, ""), "");
    EXPECT_EQ(UnsealText(key, ""), "");
}

TEST(Sealing, SealingIsDeterministicLengthKeepingAndReversible) {
    const Key key = DeriveKey("master password");
    // 5000 + 1 + 77 is 5078 bytes, or 317 blocks and 6 bytes, so the text ends inside a block.
    const std::string text = tollivar::testing::randomAlphabetText(5000) + "\n" +
                             tollivar::testing::randomAlphabetText(77);
    const std::string sealed = SealText(key, text);
    EXPECT_EQ(sealed.size(), text.size());
    EXPECT_NE(sealed, text);
    // Nothing random goes into sealing: the same key and text give the same bytes again.
    EXPECT_EQ(SealText(key, text), sealed);
    EXPECT_EQ(UnsealText(key, sealed), text);
}

// An append in place seals its bytes from the file's end on: the counter block advanced by
// whole blocks, carrying from its low bytes (after 3 blocks, and into the third-lowest byte
// after 61,443), then the rest of the block skipped.
TEST(Sealing, SealingFromAnOffsetGivesTheBytesOfSealingFromTheStart) {
    const Key key = DeriveKey("master password");
    const std::string text = tollivar::testing::randomAlphabetText(1'000'000);
    const std::string sealed = SealText(key, text);
    // The offsets sit on, just before and just after block edges. For example, 17 skips one block
    // and 1 byte, and 983'100 skips 61,443 blocks and 12 bytes. The last piece ends at 999,777, so
    // none is cut short by the end of the text.
    for (const std::size_t offset :
         {0, 1, 15, 16, 17, 47, 48, 49, 63, 64, 983'087, 983'088, 983'089, 983'100, 999'000}) {
        SCOPED_TRACE(offset);
        std::string piece = text.substr(offset, 777);
        SealStream(key, offset).apply(piece.data(), piece.size());
        EXPECT_EQ(piece, sealed.substr(offset, 777));
    }
}

TEST(Sealing, TheSamePasswordAlwaysGivesTheSameKey) {
    EXPECT_EQ(DeriveKey("common password 12"), DeriveKey("common password 12"));
    EXPECT_FALSE(DeriveKey("common password 12") == DeriveKey("common password 13"));
}

TEST(Sealing, AWrongKeyFailsToOpenAKeyListSizedFile) {
    // The size of a user key list: 50 settings of 654 symbols and 49 line breaks.
    std::string text;
    for (int i = 0; i < 50; ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += tollivar::testing::randomAlphabetText(654);
    }
    // 50 × 654 + 49 = 32,749. Sealing adds no bytes that could identify the key, so a wrong one
    // shows only because the opened bytes are not strict UTF-8. Noise of this length practically
    // never passes that check, whereas a very short text might.
    ASSERT_EQ(text.size(), 32749u);
    const std::string sealed = SealText(DeriveKey("right password"), text);
    EXPECT_THROW(UnsealText(DeriveKey("wrong password"), sealed), CipherError);
}

TEST(Sealing, OpenedBytesMustBeStrictUtf8) {
    const Key key = DeriveKey("master password");
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // The refused cases each break one rule: C0 AF spells "/" in two bytes instead of one, ED A0
    // 80 would be U+D800, E2 82 lacks its third byte, and F4 90 80 80 would be U+110000, one past
    // the last code point.
    const Case cases[] = {
        {"ASCII", "plain text", true},
        {"two-byte letter", "caf\xC3\xA9", true},
        {"four-byte symbol", "\xF0\x9F\x94\x91", true},
        {"lone continuation byte", "a\x80", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate half", "\xED\xA0\x80", false},
        {"truncated sequence", "ab\xE2\x82", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sealing takes malformed bytes without complaint; the check belongs to opening.
        const std::string sealed = SealText(key, c.bytes);
        if (c.valid) {
            EXPECT_EQ(UnsealText(key, sealed), c.bytes);
        } else {
            EXPECT_THROW(UnsealText(key, sealed), CipherError);
        }
    }
}
