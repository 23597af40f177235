/*
 * These tests check the keyed tags, the key derivation and the hex conversion against fixed
 * expected values, then against properties that no single value can show. Hex strings become bytes
 * through bytesOf and arrayOf, gmacOf feeds the pieces of a text to one Gmac and returns its tag,
 * and results are compared as upper-case hex or with sameTag. No state is shared between the
 * tests.
 */
#include "platform/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tollivar::crypto::Gmac;
using tollivar::crypto::GmacNonce;
using tollivar::crypto::GmacTag;

// The result of fromHex is dereferenced without a check, so callers here must pass well-formed
// hex; the refusals are tested in the Hex test below.
std::vector<unsigned char> bytesOf(std::string_view hex) {
    return *tollivar::crypto::fromHex(hex);
}

// The copy is bounded by the input, not by Size: the hex must describe at most Size bytes. A
// shorter one would leave zeros at the end.
template <std::size_t Size>
std::array<unsigned char, Size> arrayOf(std::string_view hex) {
    const std::vector<unsigned char> bytes = bytesOf(hex);
    std::array<unsigned char, Size> out{};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

GmacTag gmacOf(const std::array<unsigned char, 32>& key, const GmacNonce& nonce,
               const std::vector<std::string>& pieces) {
    Gmac mac(key, nonce);
    for (const std::string& piece : pieces) {
        mac.update(piece);
    }
    return mac.finish();
}

// The GCM test case with nothing to authenticate, and a NIST one with 16 bytes of it.
TEST(Gmac, GivesTheStandardTags) {
    struct Case {
        std::string key, nonce, text, tag;
    };
    const std::vector<Case> cases = {
        {std::string(64, '0'), std::string(24, '0'), "", "530F8AFBC74536B9A963B4F1C4CB738B"},
        {"78dc4e0aaf52d935c3c01eea57428f00ca1fd475f5da86a49c8dd73d68c8e223",
         "d79cf22d504cc793c3fb6c8a", "b96baa8c1c75a671bfb2d08d06be5f36",
         "3E5D486AA2E30B22E040B85723A06E76"},
    };
    for (const Case& c : cases) {
        const std::vector<unsigned char> text = bytesOf(c.text);
        const GmacTag tag = gmacOf(arrayOf<32>(c.key), arrayOf<12>(c.nonce),
                                   {std::string(text.begin(), text.end())});
        EXPECT_EQ(tollivar::crypto::toHex(tag), c.tag) << c.key;
    }
}

// A file goes through in pieces; one flipped bit anywhere, or another nonce, is another tag.
TEST(Gmac, PiecesAddUpAndAnyChangeShows) {
    // Only the first byte is 7; the other 31 are zero.
    const std::array<unsigned char, 32> key{7};
    const GmacNonce nonce{1, 2, 3};
    const std::string text = "first part, second part, and a last one";
    const GmacTag whole = gmacOf(key, nonce, {text});
    EXPECT_TRUE(tollivar::crypto::sameTag(
        gmacOf(key, nonce, {"first part,", " second part", ", and a last one"}), whole));
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string flipped = text;
        // Flipping one bit with XOR changes the character whatever it was, so every round differs
        // from the text in a single byte.
        flipped[i] ^= 0x10;
        EXPECT_FALSE(tollivar::crypto::sameTag(gmacOf(key, nonce, {flipped}), whole)) << i;
    }
    EXPECT_FALSE(tollivar::crypto::sameTag(gmacOf(key, GmacNonce{1, 2, 4}, {text}), whole));
}

TEST(HkdfSha256, GivesTheStandardValueAndKeysApartForEachPurpose) {
    // RFC 5869 test case 3: no salt, no info.
    const std::vector<unsigned char> secret(22, 0x0b);
    // The size of out sets how much is derived: 42 bytes, compared below as 84 hex digits.
    std::vector<unsigned char> out(42);
    tollivar::crypto::hkdfSha256(secret, "", out);
    EXPECT_EQ(tollivar::crypto::toHex(out),
              "8DA4E775A563C18F715F802A063C5A31B8A11F5C5EE1879EC3454E5F3C738D2D9D201395FAA4B61A96"
              "C8");

    std::vector<unsigned char> a(32), b(32);
    tollivar::crypto::hkdfSha256(secret, "one purpose", a);
    tollivar::crypto::hkdfSha256(secret, "another purpose", b);
    EXPECT_NE(a, b);
}

TEST(Hex, GoesBothWaysAndRefusesWhatIsNotHex) {
    const std::vector<unsigned char> bytes{0x00, 0x7f, 0xff};
    EXPECT_EQ(tollivar::crypto::toHex(bytes), "007FFF");
    EXPECT_EQ(tollivar::crypto::fromHex("007fff"), bytes);
    // "0g" and "00 1" have an even length, so they must be refused for a character, while "0" can
    // fail for its odd length alone.
    for (const char* bad : {"0", "0g", "00 1", "0:1"}) {
        EXPECT_FALSE(tollivar::crypto::fromHex(bad)) << bad;
    }
}

} // namespace
