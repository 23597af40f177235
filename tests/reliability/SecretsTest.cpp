/*
 * Checks that secrets do not outlast or escape their use: a hardened process has core dumps off, a
 * destroyed key leaves only zero bytes, and error texts carry no password or key. For the last, a
 * fixture signs up in a temporary home and stores one entry. A table of failing operations then
 * runs in order against that one vault, and the text of each thrown Error goes through a shared
 * search for the secrets.
 */
#include "account/Account.h"
#include "formats/ShareFile.h"
#include "modules/Password_Read_Write.h"
#include "modules/Sharing.h"
#include "platform/Errors.h"
#include "platform/Hardening.h"
#include "support/Faults.h"
#include "support/Hex.h"
#include "support/ShareTexts.h"
#include "support/TempVault.h"
#include "vault/VaultPaths.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <functional>
#include <new>

using namespace tollivar;
using namespace Password_Read_Write;
using tollivar::testing::data3;
using tollivar::testing::ScopedWriteFault;

TEST(Hardening, SwitchesCoreDumpsOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so the lowered limits, which an unprivileged process
    // cannot raise again, do not stay with the other tests.
    EXPECT_EXIT(
        {
            hardenProcess();
            rlimit core{};
            getrlimit(RLIMIT_CORE, &core);
            const bool off =
                core.rlim_cur == 0 && core.rlim_max == 0 && prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
            std::exit(off ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Secrets, AKeyIsWipedWhenDropped) {
    // The key is built in storage the test owns, so its bytes can still be looked at after the
    // destructor has run.
    alignas(Key) unsigned char storage[sizeof(Key)];
    Key* key = new (storage) Key(DeriveKey("a master password"));
    // Without this, a key that was all zeros from the start would pass the check below.
    ASSERT_NE(tollivar::testing::toHex(key->bytes()), std::string(64, '0'));
    key->~Key();
    EXPECT_EQ(tollivar::testing::toHex(storage), std::string(2 * sizeof(Key), '0'));
}

namespace {

constexpr const char* User = "secret test user";
// Plain ASCII, unlike the three below, so that the sign-up in SetUp goes through.
constexpr const char* VaultPassword = "zebra quartz 7781";
// Secrets with a character the cipher cannot store, so that the refusals have one to name.
constexpr const char* Master = "master p\xC3\xA4ssword";
constexpr const char* Common = "common p\xC3\xA4ssword";
constexpr const char* EntryPassword = "entry p\xC3\xA4ssword";
constexpr const char* SecretCharacter = "\xC3\xA4";

class ErrorMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(account::signUp(User, VaultPassword, VaultPassword));
        key = DeriveKey(VaultPassword);
        // The edit case below names exactly this entry as the one to change.
        WriteEncrypt(data3(), joinFields({"github", "octo", "pw1", ""}), key);
    }

    // Whether a message holds a secret it was given, or any piece of one that is not plain
    // ASCII, or the key as bytes or as hex.
    void expectNoSecretIn(const std::string& message) {
        for (const char* secret : {VaultPassword, Master, Common, EntryPassword, SecretCharacter}) {
            EXPECT_EQ(message.find(secret), std::string::npos) << message;
        }
        // Searching for the first 8 bytes, raw or as 16 hex digits, also catches a message that
        // quotes only the start of the key.
        const std::string raw(key.bytes().begin(), key.bytes().end());
        EXPECT_EQ(message.find(raw.substr(0, 8)), std::string::npos) << message;
        EXPECT_EQ(message.find(tollivar::testing::toHex(raw).substr(0, 16)), std::string::npos)
            << message;
    }

    tollivar::testing::TempHome home;
    Key key;
};

} // namespace

TEST_F(ErrorMessages, NeverHoldAPasswordOrKeyTheEngineWasGiven) {
    const FieldList unstorable{"site", "someone", EntryPassword, ""};
    auto importing = [&](const std::string& text, const char* common) {
        writeFileAtomically(exchangeFolder() + "/Import/ShareFile.dat",
                            SealText(DeriveKey(common), text));
        // Always opens with Common, so the password passed in decides whether unsealing fails or
        // the text is reached and parsed.
        Import(Common, User, key);
    };
    // Each case must end in a thrown Error; signUp returns its refusal instead, so the first case
    // throws that message itself.
    const std::pair<const char*, std::function<void()>> failures[] = {
        {"sign-up with an unstorable master password",
         [] { throw Error(rules::message(account::signUp(User, Master, Master))); }},
        {"add of an unstorable password",
         [&] { WriteEncrypt(data3(), joinFields(unstorable), key); }},
        {"edit to an unstorable password",
         [&] {
             EditPassword({"github", "octo", "pw1", ""}, unstorable, key);
         }},
        {"reading with a key of another password",
         [&] { ReadDecrypt(data3(), DeriveKey(Master)); }},
        {"share for a recipient the cipher cannot take",
         [&] { ShareAll({"r\xC3\xA9\x63ipient"}, Common, key); }},
        {"import under the wrong common password",
         [&] { importing(share::buildShareText({}, {User}), "another common password"); }},
        {"import of a malformed share file", [&] { importing("no blocks at all", Common); }},
        {"a failed write of the entries file",
         [&] {
             // Fails every write step while in scope; the entry itself is storable, so the write
             // is what fails.
             ScopedWriteFault fault([](const std::string&, WriteStep) { return true; });
             WriteEncrypt(data3(), joinFields({"t", "u", "plain", ""}), key);
         }},
    };
    for (const auto& [name, fail] : failures) {
        SCOPED_TRACE(name);
        try {
            fail();
            ADD_FAILURE() << "did not fail";
        } catch (const Error& e) {
            expectNoSecretIn(e.what());
        }
    }
}
