// What this computer keeps for the browser extension: sealed under the master key, beside the
// seen state, written all or nothing, carried over a change of master password, and started
// afresh (with a notice) when it does not open.
#include "vault/BrowserStore.h"
#include "vault/SeenState.h"
#include "vault/Vault.h"

#include "platform/FileIO.h"
#include "support/Faults.h"
#include "support/TempVault.h"

#include <filesystem>

using namespace tollivar;
using tollivar::testing::fileBytes;

namespace {

class BrowserStoreTest : public tollivar::testing::VaultTest {
protected:
    // Goes through a real sign-in and moves the vault out of the attempt. Tests that change the
    // master password pass the new one, which also shows that the change took effect.
    static Vault signedIn(const char* password = Password) {
        SignInAttempt attempt = Vault::signIn(User, password);
        EXPECT_EQ(attempt.result, SignInResult::SignedIn);
        return std::move(*attempt.vault);
    }

    // Key pairs are drawn anew on each call, so two samples never hold the same keys. The second
    // site has an empty user, which must survive the round trip too.
    static BrowserStore sample() {
        BrowserStore store{box::newKeyPair(), {}, {}};
        store.browsers.push_back({"Chromium", box::newKeyPair().publicKey, "2027-01-04T10:20:30Z"});
        store.browsers.push_back({"Firefox", box::newKeyPair().publicKey, "2027-02-01T08:00:00Z"});
        store.sites.push_back({"github.com", "GitHub work", "octocat"});
        store.sites.push_back({"bbc.co.uk", "News", ""});
        return store;
    }

    // The sizes are asserted before the loops so that the indexing stays in range. A failed ASSERT
    // leaves this helper but not the test that called it.
    static void expectSame(const BrowserStore& got, const BrowserStore& want) {
        EXPECT_EQ(got.own.publicKey, want.own.publicKey);
        EXPECT_EQ(got.own.secretKey.bytes, want.own.secretKey.bytes);
        ASSERT_EQ(got.browsers.size(), want.browsers.size());
        for (std::size_t i = 0; i < got.browsers.size(); ++i) {
            EXPECT_EQ(got.browsers[i].name, want.browsers[i].name);
            EXPECT_EQ(got.browsers[i].key, want.browsers[i].key);
            EXPECT_EQ(got.browsers[i].since, want.browsers[i].since);
        }
        ASSERT_EQ(got.sites.size(), want.sites.size());
        for (std::size_t i = 0; i < got.sites.size(); ++i) {
            EXPECT_EQ(got.sites[i].site, want.sites[i].site);
            EXPECT_EQ(got.sites[i].title, want.sites[i].title);
            EXPECT_EQ(got.sites[i].user, want.sites[i].user);
        }
    }

    static std::string path() { return browserStorePath(VaultPaths::current()); }
};

} // namespace

TEST_F(BrowserStoreTest, WhatIsSavedOpensAgainBesideTheSeenState) {
    const Vault vault = signedIn();
    // With no file yet, opening is not a failure: the store comes back empty, without a notice,
    // and already with a key pair of its own.
    const OpenedBrowserStore none = openBrowserStore(vault);
    EXPECT_EQ(none.notice, "");
    EXPECT_TRUE(none.store.browsers.empty() && none.store.sites.empty());
    EXPECT_NE(none.store.own.publicKey, box::PublicKey{});
    EXPECT_FALSE(pathExists(path())); // opening writes nothing

    const BrowserStore store = sample();
    saveBrowserStore(vault, store);
    // A second sign-in gives a new Vault object, so what is compared has to come from the disk.
    const OpenedBrowserStore opened = openBrowserStore(signedIn());
    EXPECT_EQ(opened.notice, "");
    expectSame(opened.store, store);

    const std::string seen = seenPath(VaultPaths::current());
    // The store takes the seen state's path with its last five characters replaced by ".browser",
    // so the two files share a stem.
    EXPECT_EQ(path(), seen.substr(0, seen.size() - 5) + ".browser");
    EXPECT_EQ(std::filesystem::status(path()).permissions(), std::filesystem::perms(0600));
    // A fresh nonce each write: the same store is never the same bytes twice.
    const std::string first = fileBytes(path());
    saveBrowserStore(vault, store);
    EXPECT_NE(fileBytes(path()), first);
}

TEST_F(BrowserStoreTest, TheFileHoldsNoClearText) {
    const Vault vault = signedIn();
    const BrowserStore store = sample();
    saveBrowserStore(vault, store);
    const std::string bytes = fileBytes(path());
    EXPECT_EQ(bytes.rfind("Tollivar browser store 1\n", 0), 0u);
    // The keys are looked for in base64, the form in which they would show up in a text file;
    // "2027" stands for the dates of both browsers.
    for (const std::string& clear :
         {std::string("Chromium"), std::string("Firefox"), std::string("github"),
          std::string("octocat"), std::string("GitHub work"), std::string("2027"),
          box::toBase64(store.own.publicKey), box::toBase64(store.own.secretKey.bytes),
          box::toBase64(store.browsers[0].key)}) {
        EXPECT_EQ(bytes.find(clear), std::string::npos) << clear;
    }
}

TEST_F(BrowserStoreTest, AStoreThatDoesNotOpenStartsAfreshWithTheNotice) {
    const Vault vault = signedIn();
    const BrowserStore store = sample();
    saveBrowserStore(vault, store);
    const std::string whole = fileBytes(path());
    const std::string head = "Tollivar browser store 1\n";
    // Each row pairs the bytes put in the file with the key used to open them, so a case can spoil
    // either one and leave the other right.
    struct Row {
        const char* what;
        std::string bytes;
        Key key;
    };
    std::string flipped = whole;
    // An 'A' becomes 'B' and any other symbol becomes 'A', so the byte changes whatever it was,
    // and the new one is still a base64 symbol. Only what the text decodes to is wrong.
    flipped[head.size() + 20] = flipped[head.size() + 20] == 'A' ? 'B' : 'A';
    // The rows fail at different depths: the key, the sealed bytes, the length, the first line, a
    // file with nothing in it, and text that does not decode. The shortened row gets a line break
    // at its end again, so that a missing one is not what spoils it.
    const std::vector<Row> rows = {
        {"another master key", whole, DeriveKey("another master password")},
        {"a changed byte", flipped, vault.key()},
        {"cut short", whole.substr(0, whole.size() - 9) + "\n", vault.key()},
        {"another format", "Tollivar browser store 2\n" + whole.substr(head.size()), vault.key()},
        {"empty", "", vault.key()},
        {"not base64", head + "*\n", vault.key()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        writeFileAtomically(path(), row.bytes);
        // forKey takes the key as given. A sign-in would turn the wrong password away before the
        // store was ever opened.
        const OpenedBrowserStore opened = openBrowserStore(Vault::forKey(row.key));
        EXPECT_EQ(opened.notice, BrowserStoreNotice);
        EXPECT_TRUE(opened.store.browsers.empty() && opened.store.sites.empty());
        EXPECT_NE(opened.store.own.publicKey, store.own.publicKey);
        EXPECT_EQ(fileBytes(path()), row.bytes); // replaced only by the next save
    }
    // The file still holds the bytes of the last row here, so this open starts afresh as well.
    // Saving that store replaces the damaged file, and the notice is gone at the next open.
    const OpenedBrowserStore fresh = openBrowserStore(vault);
    saveBrowserStore(vault, fresh.store);
    EXPECT_EQ(openBrowserStore(vault).notice, "");
}

TEST_F(BrowserStoreTest, AChangeOfMasterPasswordKeepsIt) {
    Vault vault = signedIn();
    const BrowserStore store = sample();
    saveBrowserStore(vault, store);
    ASSERT_TRUE(
        vault.changeMasterPassword(Password, "a new master password", "a new master password")
            .ok());
    // The new password derives another key, so the store opens here only if the change sealed it
    // again under that key.
    const OpenedBrowserStore opened = openBrowserStore(signedIn("a new master password"));
    EXPECT_EQ(opened.notice, "");
    expectSame(opened.store, store);
}

TEST_F(BrowserStoreTest, AStoreThatCannotBeCarriedOverAChangeIsRemovedAndTheChangeStands) {
    Vault vault = signedIn();
    saveBrowserStore(vault, sample());
    // The first line is the right one, so the file is recognised and fails on its body.
    writeFileAtomically(path(), "Tollivar browser store 1\ndamaged\n");
    ASSERT_TRUE(
        vault.changeMasterPassword(Password, "a new master password", "a new master password")
            .ok());
    EXPECT_FALSE(pathExists(path()));
    // Had the file been left behind, this open would give the notice; with no file there is
    // nothing to report.
    EXPECT_EQ(openBrowserStore(signedIn("a new master password")).notice, "");
}

TEST_F(BrowserStoreTest, AWriteThatFailsLeavesTheOldStoreWhole) {
    const Vault vault = signedIn();
    const BrowserStore store = sample();
    saveBrowserStore(vault, store);
    const std::string before = fileBytes(path());
    // A second sample has other keys, so the comparison after the loop would tell if any of it had
    // reached the file.
    BrowserStore changed = sample();
    for (const WriteStep failing : {WriteStep::Open, WriteStep::Write, WriteStep::Commit}) {
        const tollivar::testing::ScopedWriteFault fault(
            [&](const std::string& at, WriteStep step) { return at == path() && step == failing; });
        EXPECT_THROW(saveBrowserStore(vault, changed), VaultError);
        EXPECT_EQ(fileBytes(path()), before);
    }
    const OpenedBrowserStore opened = openBrowserStore(vault);
    EXPECT_EQ(opened.notice, "");
    expectSame(opened.store, store);
    // A failed write must not leave its working file in the store's folder either, whichever step
    // it failed at.
    for (const std::string& name :
         tollivar::testing::fileNamesIn(path().substr(0, path().rfind('/')), true)) {
        EXPECT_FALSE(isOwnLeftover(name)) << name;
    }
}
