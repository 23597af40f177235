// One-time codes: the RFC's own table, the base32 that apps write, the otpauth URI's
// parameters, the secret's line in notes, and the code's turn at the edge of its period.
#include "entries/Totp.h"
#include "entries/Entry.h"

#include <gtest/gtest.h>

using namespace tollivar;
using namespace tollivar::totp;

namespace {

Secret withKey(std::string key, oath::Hash hash, unsigned digits) {
    Secret secret;
    secret.key = std::move(key);
    secret.hash = hash;
    secret.digits = digits;
    return secret;
}

// "12345678901234567890" in base32.
constexpr const char* RfcBase32 = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

} // namespace

TEST(Totp, GivesTheCodesOfTheRfcTable) {
    const std::string seed = "12345678901234567890";
    const Secret sha1 = withKey(seed, oath::Hash::Sha1, 8);
    const Secret sha256 = withKey(seed + seed.substr(0, 12), oath::Hash::Sha256, 8);
    const Secret sha512 = withKey(seed + seed + seed + seed.substr(0, 4), oath::Hash::Sha512, 8);
    struct Row {
        std::int64_t time;
        const char *sha1, *sha256, *sha512;
    };
    for (const Row& row : {
             Row{59, "94287082", "46119246", "90693936"},
             Row{1111111109, "07081804", "68084774", "25091201"},
             Row{1111111111, "14050471", "67062674", "99943326"},
             Row{1234567890, "89005924", "91819424", "93441116"},
             Row{2000000000, "69279037", "90698825", "38618901"},
             Row{20000000000, "65353130", "77737706", "47863826"},
         }) {
        SCOPED_TRACE(row.time);
        EXPECT_EQ(codeAt(sha1, row.time).digits, row.sha1);
        EXPECT_EQ(codeAt(sha256, row.time).digits, row.sha256);
        EXPECT_EQ(codeAt(sha512, row.time).digits, row.sha512);
    }
}

TEST(Totp, ReadsBase32AsAppsWriteIt) {
    for (const char* written :
         {"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "gezdgnbvgy3tqojqgezdgnbvgy3tqojq",
          "GEZD GNBV GY3T QOJQ GEZD GNBV GY3T QOJQ", "  GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ  "}) {
        SCOPED_TRACE(written);
        EXPECT_EQ(parseSecret(written).key, "12345678901234567890");
    }
    // Padding written or left out.
    EXPECT_EQ(parseSecret("MZXW6===").key, "foo");
    EXPECT_EQ(parseSecret("MZXW6").key, "foo");
    for (const char* refused : {"", "   ", "GEZDGNBV1", "GEZD-GNBV", "not base32 at all!"}) {
        SCOPED_TRACE(refused);
        EXPECT_THROW(parseSecret(refused), TotpError);
    }
}

TEST(Totp, ReadsTheParametersOfAnOtpauthUri) {
    const std::string base =
        std::string("otpauth://totp/Example:alice@example.com?secret=") + RfcBase32;
    const Secret plain = parseSecret(base + "&issuer=Example%20Co");
    EXPECT_EQ(plain.key, "12345678901234567890");
    EXPECT_EQ(plain.hash, oath::Hash::Sha1);
    EXPECT_EQ(plain.digits, DefaultDigits);
    EXPECT_EQ(plain.period, DefaultPeriod);
    EXPECT_EQ(plain.issuer, "Example Co");

    const Secret all = parseSecret(base + "&algorithm=sha512&digits=8&period=60");
    EXPECT_EQ(all.hash, oath::Hash::Sha512);
    EXPECT_EQ(all.digits, 8U);
    EXPECT_EQ(all.period, 60U);
    EXPECT_EQ(parseSecret(base + "&algorithm=SHA256").hash, oath::Hash::Sha256);

    struct Refused {
        std::string uri;
        const char* says;
    };
    for (const Refused& refused : {
             Refused{base + "&algorithm=MD5", "\"MD5\" is not one Tollivar knows"},
             Refused{base + "&digits=9", "digits must be a whole number from 6 to 8"},
             Refused{base + "&digits=five", "digits must be a whole number from 6 to 8"},
             Refused{base + "&period=0", "period must be a whole number"},
             Refused{"otpauth://totp/Example?issuer=Example", "holds no secret"},
             Refused{"otpauth://hotp/Example?secret=GEZDGNBV&counter=1", "time-based"},
             Refused{"otpauth://totp/Example?secret=GEZD-GNBV", "not base32"},
         }) {
        SCOPED_TRACE(refused.uri);
        try {
            parseSecret(refused.uri);
            ADD_FAILURE() << "accepted";
        } catch (const TotpError& e) {
            EXPECT_NE(std::string(e.what()).find(refused.says), std::string::npos) << e.what();
        }
    }
}

TEST(Totp, FindsTheSecretsLineInNotesAndHidesIt) {
    const std::string line = std::string("TOTP: ") + RfcBase32;
    const std::string stored =
        "first line" + std::string(1, StoredLineBreak) + line + StoredLineBreak + "last line";
    ASSERT_TRUE(secretInNotes(stored).has_value());
    EXPECT_EQ(secretInNotes(stored)->key, "12345678901234567890");
    EXPECT_EQ(hideSecret(stored, "TOTP: (hidden)"), "first line" + std::string(1, StoredLineBreak) +
                                                        "TOTP: (hidden)" + StoredLineBreak +
                                                        "last line");
    // As shown, and as a URI on a line of its own.
    EXPECT_TRUE(secretInNotes("a\notpauth://totp/X?secret=" + std::string(RfcBase32)));
    EXPECT_FALSE(secretInNotes("no secret here\nTOTPS are nice").has_value());
    EXPECT_FALSE(holdsSecret("no secret here"));
    // A line that holds one that cannot be read says so.
    EXPECT_TRUE(holdsSecret("TOTP: not base32!"));
    EXPECT_THROW(secretInNotes("TOTP: not base32!"), TotpError);
    EXPECT_EQ(secretLine("  gezd gnbv  "), "TOTP: gezd gnbv");
    EXPECT_THROW(secretLine("nope!"), TotpError);
}

TEST(Totp, TheCodeTurnsAtTheEdgeOfItsPeriod) {
    Secret secret = parseSecret(RfcBase32);
    const Code last = codeAt(secret, 89);
    EXPECT_EQ(last.secondsLeft, 1U);
    const Code next = codeAt(secret, 90);
    EXPECT_EQ(next.secondsLeft, 30U);
    EXPECT_NE(last.digits, next.digits);
    EXPECT_EQ(codeAt(secret, 60).digits, last.digits);
    EXPECT_EQ(last.digits.size(), 6U);
    secret.period = 60;
    EXPECT_EQ(codeAt(secret, 61).secondsLeft, 59U);
}
