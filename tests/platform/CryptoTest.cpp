#include "platform/Crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tollivar::crypto::Digest;

std::string hex(std::span<const unsigned char> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::vector<unsigned char> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// RFC 4231 test cases 1 and 2, and a key longer than SHA-256's block (case 6).
TEST(HmacSha256, GivesTheStandardValues) {
    struct Case {
        std::vector<unsigned char> key;
        std::string data;
        std::string value;
    };
    const std::vector<Case> cases = {
        {std::vector<unsigned char>(20, 0x0b), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {bytes("Jefe"), "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::vector<unsigned char>(131, 0xaa),
         "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
    };
    for (const Case& c : cases) {
        tollivar::crypto::HmacSha256 mac(c.key);
        mac.update(c.data);
        EXPECT_EQ(hex(mac.finish()), c.value) << c.data;
    }
}

// The value of a file's first part and of the whole come from one pass: a copy taken midway
// must not disturb the original, and pieces must add up to the whole.
TEST(HmacSha256, CopyGoesOnFromWhereTheOriginalWas) {
    const std::vector<unsigned char> key(32, 7);
    tollivar::crypto::HmacSha256 whole(key);
    whole.update("first part, second part");
    const Digest expected = whole.finish();

    tollivar::crypto::HmacSha256 first(key);
    first.update("first part");
    tollivar::crypto::HmacSha256 goingOn(first);
    goingOn.update(", second");
    goingOn.update(" part");
    EXPECT_TRUE(tollivar::crypto::sameDigest(goingOn.finish(), expected));

    tollivar::crypto::HmacSha256 prefixOnly(key);
    prefixOnly.update("first part");
    EXPECT_EQ(hex(first.finish()), hex(prefixOnly.finish()));
}

TEST(HkdfSha256, GivesTheStandardValueAndKeysApartForEachPurpose) {
    // RFC 5869 test case 3: no salt, no info.
    const std::vector<unsigned char> secret(22, 0x0b);
    std::vector<unsigned char> out(42);
    tollivar::crypto::hkdfSha256(secret, "", out);
    EXPECT_EQ(hex(out), "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d2013"
                        "95faa4b61a96c8");

    std::vector<unsigned char> a(32), b(32);
    tollivar::crypto::hkdfSha256(secret, "one purpose", a);
    tollivar::crypto::hkdfSha256(secret, "another purpose", b);
    EXPECT_NE(hex(a), hex(b));
}

TEST(SameDigest, TellsEveryByte) {
    Digest a{};
    for (std::size_t i = 0; i < a.size(); ++i) {
        Digest b = a;
        b[i] ^= 1;
        EXPECT_FALSE(tollivar::crypto::sameDigest(a, b)) << i;
    }
    EXPECT_TRUE(tollivar::crypto::sameDigest(a, a));
}

} // namespace
