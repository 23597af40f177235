// The desktop program's side of the browser extension's protocol, against a fake extension
// that speaks it from the other side with the same boxes: the association and its code,
// the proof, the requests and the questions they ask, and what a sign-out ends.
#include "link/BrowserLink.h"

#include "entries/Entry.h"
#include "entries/Totp.h"
#include "platform/Box.h"
#include "platform/Json.h"
#include "support/TempVault.h"
#include "vault/BrowserStore.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <memory>

using namespace tollivar;
using tollivar::link::Browsers;
using tollivar::link::Desk;

namespace {

// Stands in for the window and the user. It does not ask but keeps the question with its callback,
// so that a test can answer yes or no, late, or not at all. A null vault is how it says that
// nobody is signed in.
class FakeDesk : public Desk {
public:
    struct Question {
        std::string browser, code;
        std::function<void(bool)> answer;
    };
    struct FillQuestion {
        std::string site, title, user;
        std::function<void(bool)> answer;
    };

    Vault* vault() override { return signedIn; }
    void askAssociation(const std::string& browser, const std::string& code,
                        std::function<void(bool)> answer) override {
        associations.push_back({browser, code, std::move(answer)});
    }
    void askFill(const std::string& site, const std::string& title, const std::string& user,
                 std::function<void(bool)> answer) override {
        fills.push_back({site, title, user, std::move(answer)});
    }
    void raiseWindow() override { ++raised; }
    void tell(const std::string& sentence) override { told.push_back(sentence); }

    Vault* signedIn = nullptr;
    // Answered questions stay in the list, here and in fills. So back() is the latest question and
    // size() the number asked since the test began.
    std::vector<Question> associations;
    std::vector<FillQuestion> fills;
    std::vector<std::string> told;
    int raised = 0;
};

std::string b64(std::span<const unsigned char> bytes) {
    return box::toBase64(bytes);
}

// The extension's side: its long-term pair, a pair and a challenge for each hello, the key
// it pinned, what it sent and what came back, in order.
class FakeExtension {
public:
    // Two fakes given the same pair are one extension on two connections; the default makes a new
    // extension. The host frame goes out at once, since on a real connection the host program
    // sends it first, and its browser name is what the user is later asked about.
    explicit FakeExtension(Browsers& browsers, const box::KeyPair& pair = box::newKeyPair(),
                           const std::string& browser = "Firefox")
        : keys(pair) {
        connection = browsers.connect(
            [this](const std::string& text) { inbox.push_back(json::parseObject(text)); },
            [this] { ++closed; });
        send({{"action", "host"}, {"browser", browser}, {"extension", "browser@tollivar.app"}});
    }
    // The callbacks given to connect hold this, so a copy would share the connection while its
    // messages went to the original's inbox.
    FakeExtension(const FakeExtension&) = delete;
    FakeExtension& operator=(const FakeExtension&) = delete;

    // The answer, if one comes at once, is in the inbox when this returns, because receive calls
    // back before it is done. The message is kept in sent for tests that send it a second time.
    void send(const json::Value& message) {
        sent.push_back(message);
        connection->receive(json::text(message));
    }

    // The one message that came since the last; an empty object when none or more came.
    json::Value next() {
        EXPECT_EQ(inbox.size(), 1u);
        if (inbox.size() != 1) {
            inbox.clear();
            return json::Value::object();
        }
        json::Value message = inbox.front();
        inbox.pop_front();
        return message;
    }

    // Takes the sender's public key and the receiver's secret key. Nothing comes back when the
    // nonce or the box cannot be decoded or the box does not open under these keys, which tests
    // use to tell who sealed a message.
    static std::optional<json::Value> opened(const json::Value& message, const box::PublicKey& from,
                                             const box::SecretKey& to) {
        const auto nonce = box::fixedFromBase64<box::NonceSize>(json::stringOf(message, "nonce"));
        const auto boxed = box::fromBase64(json::stringOf(message, "box"));
        if (!nonce || !boxed) {
            return std::nullopt;
        }
        const std::optional<std::string> plain = box::open(
            {reinterpret_cast<const char*>(boxed->data()), boxed->size()}, *nonce, from, to);
        return plain ? std::optional(json::parseObject(*plain)) : std::nullopt;
    }

    // A message with a fresh nonce and plain boxed for to, from from.
    static json::Value boxed(json::Value envelope, const json::Value& plain,
                             const box::PublicKey& to, const box::SecretKey& from) {
        const box::Nonce nonce = box::randomNonce();
        const std::string sealed = box::seal(json::text(plain), nonce, to, from);
        // The nonce travels in the clear, since the receiver needs it to open the box. The box
        // covers the plain object alone, and the rest of the envelope, the action included, can be
        // changed without breaking it.
        envelope["nonce"] = b64(nonce);
        envelope["box"] =
            b64({reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size()});
        return envelope;
    }

    // Makes a new session pair and 24 random bytes as challenge, which replace those of an earlier
    // hello, so a proof has to belong to the latest greeting. The greeting comes back as it
    // arrived: its state says whether the extension must associate or prove, or that nobody is
    // signed in.
    json::Value hello() {
        session = box::newKeyPair();
        const std::vector<unsigned char> fresh = box::randomBytes(24);
        challenge = b64(fresh);
        send({{"action", "hello"},
              {"key", b64(keys.publicKey)},
              {"session", b64(session.publicKey)},
              {"challenge", challenge}});
        return next();
    }

    // Hello, then the association the desk is asked; answered yes, the key is pinned.
    json::Value associate(FakeDesk& desk, bool yes) {
        const json::Value greeting = hello();
        EXPECT_EQ(json::stringOf(greeting, "state"), "unknown");
        candidate = *box::fixedFromBase64<box::KeySize>(json::stringOf(greeting, "key"));
        send({{"action", "associate"}});
        EXPECT_EQ(next(), json::parseObject(R"({"action":"associate","state":"asked"})"));
        EXPECT_FALSE(desk.associations.empty());
        if (desk.associations.empty()) {
            return json::Value::object();
        }
        desk.associations.back().answer(yes);
        const json::Value answer = next();
        if (json::stringOf(answer, "state") == "allowed") {
            pinned = candidate;
        }
        return answer;
    }

    // After a hello that says prove: its box opened under the pinned key.
    std::optional<json::Value> proving(const json::Value& greeting) const {
        // Sealed from the desktop's long-term key to the extension's, so opening it shows that the
        // greeting comes from the holder of the pinned key.
        return opened(greeting, pinned, keys.secretKey);
    }

    // The proof arrives in a box that takes the extension's long-term secret key to open, and goes
    // back in one under the session keys. Returning it shows that the sender holds the long-term
    // key. desktopSession must come from the same greeting.
    json::Value proveMessage(const json::Value& inBox) const {
        return boxed({{"action", "prove"}}, {{"proof", json::stringOf(inBox, "proof")}},
                     desktopSession, session.secretKey);
    }

    // Proves a hello that said prove; false when its box does not open as it should.
    bool prove(const json::Value& greeting) {
        const std::optional<json::Value> inBox = proving(greeting);
        // A box that opens but carries another challenge was made for a different hello, so it
        // does not count.
        if (!inBox || json::stringOf(*inBox, "challenge") != challenge) {
            return false;
        }
        desktopSession = *box::fixedFromBase64<box::KeySize>(json::stringOf(*inBox, "session"));
        send(proveMessage(*inBox));
        const json::Value answer = next();
        return json::stringOf(answer, "action") == "ready" &&
               opened(answer, desktopSession, session.secretKey);
    }

    // Hello and proof to a ready connection; associated first when not yet.
    void ready(FakeDesk& desk) {
        if (pinned == box::PublicKey{}) {
            ASSERT_EQ(json::stringOf(associate(desk, true), "state"), "allowed");
        }
        // The hello inside associate was greeted as unknown. Now that the key is stored, a new
        // hello gets the prove state, and with it the box that the proof is in.
        const json::Value greeting = hello();
        ASSERT_EQ(json::stringOf(greeting, "state"), "prove");
        ASSERT_TRUE(prove(greeting));
    }

    // Numbers and boxes a request without sending it, so that a test can send it twice or on
    // another connection. Numbers start at 1 and rise by one for each call.
    json::Value requestMessage(json::Value body) {
        body["id"] = ++lastId;
        return boxed({{"action", "request"}}, body, desktopSession, session.secretKey);
    }

    // Sends a request; the number it went with.
    int ask(const json::Value& body) {
        send(requestMessage(body));
        return lastId;
    }

    // The next message, a reply opened.
    json::Value reply() {
        const json::Value message = next();
        EXPECT_EQ(json::stringOf(message, "action"), "reply") << json::text(message);
        // A box that does not open gives an empty object, so the checks on its members fail and
        // the test goes on.
        return opened(message, desktopSession, session.secretKey).value_or(json::Value::object());
    }

    // For requests that are answered at once. A fill that first asks the user has no reply yet
    // when it is sent, so tests use ask and then reply for it.
    json::Value request(const json::Value& body) {
        const int id = ask(body);
        json::Value answer = reply();
        EXPECT_EQ(answer.value("id", -1), id);
        return answer;
    }

    box::KeyPair keys;
    box::KeyPair session;
    std::string challenge;
    box::PublicKey candidate{};
    box::PublicKey pinned{};
    // The desktop's counterpart to session, learned from the box of a greeting. Requests and
    // replies go under this pair and not under the long-term keys.
    box::PublicKey desktopSession{};
    // Let go together with the fake, which is how the tests end a connection from the extension's
    // side.
    std::shared_ptr<Browsers::Connection> connection;
    std::deque<json::Value> inbox;
    std::vector<json::Value> sent;
    int closed = 0;
    int lastId = 0;
};

json::Value errorOf(const char* code) {
    return json::Value{{"action", "error"}, {"error", code}};
}

// An envelope error's code alone, its words left out.
json::Value withoutWords(json::Value message) {
    // An error has to come with words for the user, while other messages need none. The wording
    // can then change without touching the tests.
    EXPECT_TRUE(message.contains("message") || message.value("action", "") != "error");
    message.erase("message");
    return message;
}

class BrowserLinkTest : public tollivar::testing::VaultTest {
protected:
    // The order matters: the desk needs its vault before signedIn is called, since the browsers'
    // store is kept in that vault and Browsers gets to it through the desk.
    void SetUp() override {
        VaultTest::SetUp();
        SignInAttempt attempt = Vault::signIn(User, Password);
        ASSERT_EQ(attempt.result, SignInResult::SignedIn);
        vault.emplace(std::move(*attempt.vault));
        desk.signedIn = &*vault;
        browsers.signedIn();
    }

    void signOut() {
        desk.signedIn = nullptr;
        browsers.signedOut();
    }

    std::vector<FieldList> stored() const {
        std::vector<FieldList> all;
        for (const std::string& record : vault->records()) {
            all.push_back(splitFields(record));
        }
        return all;
    }

    // Members are destroyed from the last to the first: browsers, then the desk it refers to, then
    // the vault the desk points at. Another order would leave one of them with a reference to
    // something gone.
    std::optional<Vault> vault;
    FakeDesk desk;
    Browsers browsers{desk};
};

} // namespace

TEST_F(BrowserLinkTest, SignedOutEveryMessageButShowIsAnsweredSignedOut) {
    signOut();
    FakeExtension extension(browsers);
    EXPECT_EQ(extension.hello(), json::parseObject(R"({"action":"hello","state":"signed-out"})"));
    for (const char* action : {"associate", "prove", "request", "something"}) {
        extension.send({{"action", action}, {"nonce", b64(box::randomNonce())}, {"box", "AAAA"}});
        EXPECT_EQ(withoutWords(extension.next()), errorOf("signed-out")) << action;
    }
    extension.send({{"action", "show"}});
    EXPECT_TRUE(extension.inbox.empty());
    EXPECT_EQ(desk.raised, 1);
    EXPECT_TRUE(desk.associations.empty());

    // Signed in again, the same connection goes on once it says hello.
    desk.signedIn = &*vault;
    browsers.signedIn();
    EXPECT_EQ(json::stringOf(extension.hello(), "state"), "unknown");
}

TEST_F(BrowserLinkTest, AnUnknownExtensionIsAssociatedThenProvesAndAsks) {
    // The first matches by the address in its notes, the second by its title, and Mail not at all,
    // so it must be missing from the list below.
    vault->add({"GitHub work", "work", "pebble", "URL: https://github.com"});
    vault->add({"github.com", "octocat", "stones", ""});
    vault->add({"Mail", "otter", "river", "URL: https://mail.example"});

    FakeExtension extension(browsers, box::newKeyPair(), "Chromium");
    const json::Value answer = extension.associate(desk, true);
    ASSERT_EQ(desk.associations.size(), 1u);
    EXPECT_EQ(desk.associations[0].browser, "Chromium");
    // The code the popup computes from the key the hello gave.
    EXPECT_EQ(desk.associations[0].code,
              box::associationCode(extension.candidate, extension.keys.publicKey));
    EXPECT_EQ(json::stringOf(answer, "state"), "allowed");
    // The allowance is sealed from the key just pinned and repeats the challenge of the hello, so
    // an allowance made for another hello would not pass here.
    const std::optional<json::Value> allowed =
        FakeExtension::opened(answer, extension.pinned, extension.keys.secretKey);
    ASSERT_TRUE(allowed);
    EXPECT_EQ(json::stringOf(*allowed, "challenge"), extension.challenge);
    ASSERT_EQ(browsers.store().browsers.size(), 1u);
    EXPECT_EQ(browsers.store().browsers[0].name, "Chromium");
    EXPECT_EQ(browsers.store().browsers[0].key, extension.keys.publicKey);
    EXPECT_EQ(browsers.store().browsers[0].since.size(), 20u);
    EXPECT_EQ(openBrowserStore(*vault).store.browsers.size(), 1u); // saved

    const json::Value greeting = extension.hello();
    EXPECT_EQ(json::stringOf(greeting, "state"), "prove");
    ASSERT_TRUE(extension.prove(greeting));

    const json::Value logins =
        extension.request({{"type", "logins"}, {"url", "https://github.com/login"}});
    EXPECT_EQ(logins["entries"], json::parseObject(R"({"e":[
        {"title":"GitHub work","user":"work","why":"URL: https://github.com in its notes",
         "allowed":false,"totp":false},
        {"title":"github.com","user":"octocat","why":"its title is github.com",
         "allowed":false,"totp":false}]})")["e"]);
}

TEST_F(BrowserLinkTest, ARefusedAssociationAllowsNothing) {
    FakeExtension extension(browsers);
    EXPECT_EQ(extension.associate(desk, false),
              json::parseObject(R"({"action":"associate","state":"refused"})"));
    EXPECT_TRUE(browsers.store().browsers.empty());
    EXPECT_EQ(json::stringOf(extension.hello(), "state"), "unknown");
    extension.send({{"action", "prove"}});
    EXPECT_EQ(withoutWords(extension.next()), errorOf("proof"));
}

TEST_F(BrowserLinkTest, OneQuestionAtATimeAndThreeAMinute) {
    FakeExtension first(browsers);
    FakeExtension second(browsers);
    first.hello();
    second.hello();
    first.send({{"action", "associate"}});
    first.next();
    // The limit is shared: while the first connection's question is open, the second is told busy
    // and the user sees nothing of it.
    second.send({{"action", "associate"}});
    EXPECT_EQ(withoutWords(second.next()), errorOf("busy"));
    ASSERT_EQ(desk.associations.size(), 1u);

    desk.associations[0].answer(false);
    first.next();
    // Questions 2 and 3; the first connection asked number 1. Refused ones count too, so the
    // request after the loop is the fourth in a minute and gets busy although no question is open.
    for (int asked = 2; asked <= 3; ++asked) {
        second.send({{"action", "associate"}});
        EXPECT_EQ(json::stringOf(second.next(), "state"), "asked");
        desk.associations.back().answer(false);
        EXPECT_EQ(json::stringOf(second.next(), "state"), "refused");
    }
    second.send({{"action", "associate"}});
    EXPECT_EQ(withoutWords(second.next()), errorOf("busy"));
    EXPECT_EQ(desk.associations.size(), 3u);
}

// Each connection has its own challenge, session and proof: what an earlier one sent opens
// nothing in a later one.
TEST_F(BrowserLinkTest, WhatAnEarlierConnectionSentIsRefused) {
    const box::KeyPair keys = box::newKeyPair();
    FakeExtension earlier(browsers, keys);
    earlier.ready(desk);
    // The last thing ready sends is the prove message, so this is a proof that was accepted once.
    const json::Value oldProve = earlier.sent.back();
    // Boxed under the earlier session but not sent, so when it is refused below it cannot be for
    // having come before.
    const json::Value oldRequest = earlier.requestMessage({{"type", "generate"}});

    FakeExtension later(browsers, keys);
    later.pinned = earlier.pinned;
    const json::Value greeting = later.hello();
    const std::optional<json::Value> inBox = later.proving(greeting);
    ASSERT_TRUE(inBox);
    EXPECT_EQ(json::stringOf(*inBox, "challenge"), later.challenge);
    EXPECT_NE(later.challenge, earlier.challenge);
    later.send(oldProve);
    EXPECT_EQ(withoutWords(later.next()), errorOf("proof"));
    EXPECT_EQ(later.closed, 1);

    // The wrong proof closed the second connection, so the old request is tried on a third one,
    // which is ready with its own session. Its box does not open there and counts as malformed.
    FakeExtension again(browsers, keys);
    again.pinned = earlier.pinned;
    again.ready(desk);
    again.send(oldRequest);
    EXPECT_EQ(withoutWords(again.next()), errorOf("malformed"));
}

// The extension refuses a key other than the one it pinned: the desktop program gives the
// same one at every hello, over connections, sign-outs and restarts.
TEST_F(BrowserLinkTest, TheDesktopAlwaysGivesItsPinnedKey) {
    const box::KeyPair keys = box::newKeyPair();
    FakeExtension first(browsers, keys);
    first.ready(desk);
    const box::PublicKey pinned = first.pinned;
    EXPECT_EQ(pinned, browsers.store().own.publicKey);

    const auto keyOfHello = [&](Browsers& on) {
        FakeExtension extension(on, keys);
        extension.pinned = pinned;
        const json::Value greeting = extension.hello();
        // Showing the key is not enough: the proof passes only if the desktop still holds the
        // secret half too.
        EXPECT_TRUE(extension.prove(greeting));
        return *box::fixedFromBase64<box::KeySize>(json::stringOf(greeting, "key"));
    };
    EXPECT_EQ(keyOfHello(browsers), pinned);
    signOut();
    desk.signedIn = &*vault;
    browsers.signedIn();
    EXPECT_EQ(keyOfHello(browsers), pinned);
    // A second Browsers over the same vault stands for a restart: what it knows, it has to read
    // from the store.
    Browsers restarted(desk);
    restarted.signedIn();
    EXPECT_EQ(keyOfHello(restarted), pinned);
    // And one that is not associated is given the same key to pin.
    FakeExtension stranger(browsers);
    EXPECT_EQ(json::stringOf(stranger.hello(), "key"), b64(pinned));
}

TEST_F(BrowserLinkTest, AWrongProofClosesTheConnectionAndIsToldOnce) {
    const box::KeyPair keys = box::newKeyPair();
    FakeExtension allowed(browsers, keys);
    allowed.ready(desk);
    const box::KeyPair stranger = box::newKeyPair();
    struct Row {
        const char* what;
        std::function<json::Value(const FakeExtension&, const json::Value&)> prove;
    };
    // The first row uses the right keys with a wrong proof, the second the right proof under a
    // wrong key, and the third leaves out the box. All three must end in the same error code.
    const std::vector<Row> rows = {
        {"another proof",
         [](const FakeExtension& e, const json::Value&) {
             return FakeExtension::boxed({{"action", "prove"}},
                                         {{"proof", b64(box::randomBytes(32))}}, e.desktopSession,
                                         e.session.secretKey);
         }},
        {"a box from another key",
         [&](const FakeExtension& e, const json::Value& inBox) {
             return FakeExtension::boxed({{"action", "prove"}},
                                         {{"proof", json::stringOf(inBox, "proof")}},
                                         e.desktopSession, stranger.secretKey);
         }},
        {"no box", [](const FakeExtension&, const json::Value&) {
             return json::Value{{"action", "prove"}};
         }}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FakeExtension extension(browsers, keys);
        extension.pinned = allowed.pinned;
        const json::Value greeting = extension.hello();
        const std::optional<json::Value> inBox = extension.proving(greeting);
        ASSERT_TRUE(inBox);
        extension.desktopSession =
            *box::fixedFromBase64<box::KeySize>(json::stringOf(*inBox, "session"));
        extension.send(row.prove(extension, *inBox));
        EXPECT_EQ(withoutWords(extension.next()), errorOf("proof"));
        EXPECT_EQ(extension.closed, 1);
        extension.send({{"action", "hello"}});
        EXPECT_TRUE(extension.inbox.empty()); // closed: nothing more is answered
    }
    // Three failures but one sentence: the user is not told again for each.
    EXPECT_EQ(desk.told, std::vector<std::string>{std::string(link::ProofFailedSentence)});
    EXPECT_EQ(allowed.closed, 0);
}

TEST_F(BrowserLinkTest, AMessageThatCameBeforeIsRefused) {
    FakeExtension extension(browsers);
    extension.ready(desk);
    const json::Value request = extension.requestMessage({{"type", "generate"}});
    extension.send(request);
    const json::Value reply = extension.next();
    ASSERT_EQ(json::stringOf(reply, "action"), "reply");
    // The box still opens, but its number has been used, so the repeat is refused and no second
    // password comes back.
    extension.send(request);
    EXPECT_EQ(withoutWords(extension.next()), errorOf("refused"));
    // Nor is the program's own reply taken back as a request: a box opens both ways.
    json::Value reflected = reply;
    reflected["action"] = "request";
    extension.send(reflected);
    EXPECT_EQ(withoutWords(extension.next()), errorOf("refused"));
}

TEST_F(BrowserLinkTest, AFillIsAskedOnceThenRemembered) {
    vault->add({"github.com", "octocat", "stones", "TOTP: JBFHX9CSUMMI2IFV"});
    FakeExtension extension(browsers);
    extension.ready(desk);
    // A page on a subdomain: the question and the stored answer are for github.com, so the yes
    // also covers the main site, whose entry is listed as allowed at the end.
    const json::Value fill = {{"type", "fill"},
                              {"url", "https://gist.github.com/"},
                              {"entry", {{"title", "github.com"}, {"user", "octocat"}}},
                              {"what", "login"}};
    const int asked = extension.ask(fill);
    EXPECT_TRUE(extension.inbox.empty());
    ASSERT_EQ(desk.fills.size(), 1u);
    EXPECT_EQ(desk.fills[0].site, "github.com");
    EXPECT_EQ(desk.fills[0].title, "github.com");
    EXPECT_EQ(desk.fills[0].user, "octocat");

    // Another request is answered meanwhile, and the fill's reply comes after it.
    EXPECT_FALSE(extension.request({{"type", "generate"}}).contains("error"));
    // Boxed anew with a number of its own, so it is turned down for the open question and not as a
    // repeated message.
    const json::Value again = extension.requestMessage(fill);
    extension.send(again);
    EXPECT_EQ(extension.reply().value("error", ""), "busy");

    // A code is good for a stretch of time that may end while the reply is made, so the codes for
    // the moments before and after both count as right.
    const std::int64_t before = std::time(nullptr);
    desk.fills[0].answer(true);
    json::Value values = extension.reply();
    const std::int64_t after = std::time(nullptr);
    EXPECT_EQ(values.value("id", 0), asked);
    EXPECT_EQ(values.value("user", ""), "octocat");
    EXPECT_EQ(values.value("password", ""), "stones");
    const totp::Secret secret = totp::parseSecret("JBFHX9CSUMMI2IFV");
    EXPECT_TRUE(values.value("totp", "") == totp::codeAt(secret, before).digits ||
                values.value("totp", "") == totp::codeAt(secret, after).digits);

    ASSERT_EQ(browsers.store().sites.size(), 1u);
    EXPECT_EQ(browsers.store().sites[0].site, "github.com");
    json::Value password = fill;
    // Asking for the password alone brings no user name along. The site is remembered by now, so
    // the user is not asked, and fills stays at one question.
    password["what"] = "password";
    EXPECT_EQ(extension.request(password).value("password", ""), "stones");
    EXPECT_FALSE(extension.request(password).contains("user"));
    EXPECT_EQ(desk.fills.size(), 1u);
    const json::Value listed =
        extension.request({{"type", "logins"}, {"url", "https://github.com/"}})["entries"][0];
    EXPECT_TRUE(listed.value("allowed", false));
    EXPECT_TRUE(listed.value("totp", false));
}

TEST_F(BrowserLinkTest, AFillTheUserRefusesIsRefusedAndNotRemembered) {
    vault->add({"github.com", "octocat", "stones", ""});
    FakeExtension extension(browsers);
    extension.ready(desk);
    const json::Value fill = {{"type", "fill"},
                              {"url", "https://github.com/"},
                              {"entry", {{"title", "github.com"}, {"user", "octocat"}}},
                              {"what", "password"}};
    extension.ask(fill);
    desk.fills.back().answer(false);
    const json::Value refused = extension.reply();
    EXPECT_EQ(refused.value("error", ""), "refused");
    EXPECT_FALSE(refused.contains("password"));
    EXPECT_TRUE(browsers.store().sites.empty());
    // A refusal holds for that one request; the same fill asks the user again, which makes two
    // questions.
    extension.ask(fill);
    EXPECT_EQ(desk.fills.size(), 2u);
}

// Nothing is given or changed for an entry of another site, nor asked.
TEST_F(BrowserLinkTest, RequestsForAnEntryOfAnotherSiteAreRefused) {
    vault->add({"Bank", "otter", "pebble", "URL: https://bank.example"});
    FakeExtension extension(browsers);
    extension.ready(desk);
    const json::Value bank = {{"title", "Bank"}, {"user", "otter"}};
    const json::Value none = {{"title", "Shop"}, {"user", "otter"}};
    const json::Value otherUser = {{"title", "Bank"}, {"user", "beaver"}};
    // Some rows use an address that is not the entry's, one of them only beginning with its host
    // name. Others have the right address but a title or a user that is not in the vault, and the
    // last has an address without a host.
    for (const json::Value& request : {
             json::Value{{"type", "fill"},
                         {"url", "https://evil.example/"},
                         {"entry", bank},
                         {"what", "login"}},
             json::Value{{"type", "fill"},
                         {"url", "https://bank.example.evil.example/"},
                         {"entry", bank},
                         {"what", "password"}},
             json::Value{{"type", "fill"},
                         {"url", "https://bank.example/"},
                         {"entry", none},
                         {"what", "login"}},
             json::Value{{"type", "fill"},
                         {"url", "https://bank.example/"},
                         {"entry", otherUser},
                         {"what", "login"}},
             json::Value{{"type", "update"},
                         {"url", "https://evil.example/"},
                         {"entry", bank},
                         {"password", "new"}},
             json::Value{{"type", "remember"}, {"url", "https://evil.example/"}, {"entry", bank}},
             json::Value{{"type", "fill"},
                         {"url", "file:///etc/passwd"},
                         {"entry", bank},
                         {"what", "login"}},
         }) {
        SCOPED_TRACE(json::text(request));
        const json::Value reply = extension.request(request);
        EXPECT_EQ(reply.value("error", ""), "refused");
        EXPECT_FALSE(reply.contains("password") || reply.contains("user"));
    }
    EXPECT_TRUE(desk.fills.empty());
    EXPECT_EQ(stored(),
              (std::vector<FieldList>{{"Bank", "otter", "pebble", "URL: https://bank.example"}}));
}

TEST_F(BrowserLinkTest, SaveAddsOneEntryWithItsAddress) {
    vault->add({"github.com", "octocat", "stones", ""});
    FakeExtension extension(browsers);
    extension.ready(desk);
    const json::Value check = {{"type", "check"},
                               {"url", "https://github.com/login"},
                               {"user", "hubber"},
                               {"password", "pebble"}};
    // The id is 1 because this is the extension's first request. The raw strings have a delimiter
    // of their own, j, since the title ends in a bracket and a quote, which would close a plain
    // one.
    EXPECT_EQ(
        extension.request(check),
        json::parseObject(R"j({"id":1,"known":false,"update":null,"title":"github.com (2)"})j"));

    const json::Value saved = extension.request({{"type", "save"},
                                                 {"url", "https://github.com/login?next=/"},
                                                 {"title", "github.com"},
                                                 {"user", "hubber"},
                                                 {"password", "pebble"}});
    EXPECT_EQ(saved["saved"], json::parseObject(R"j({"title":"github.com (2)","user":"hubber"})j"));
    // The taken title got a number, and the address was cut down to scheme and host before it went
    // into the notes. The older entry is as it was.
    EXPECT_EQ(stored(), (std::vector<FieldList>{
                            {"github.com", "octocat", "stones", ""},
                            {"github.com (2)", "hubber", "pebble", "URL: https://github.com"}}));
    EXPECT_TRUE(extension.request(check).value("known", false));
}

TEST_F(BrowserLinkTest, CheckUpdateRememberAndGenerate) {
    vault->add({"github.com", "octocat", "stones", "work"});
    FakeExtension extension(browsers);
    extension.ready(desk);
    const json::Value entry = {{"title", "github.com"}, {"user", "octocat"}};

    // The user is known but the password differs, so the answer names the entry that could be
    // updated.
    const json::Value check = extension.request({{"type", "check"},
                                                 {"url", "https://github.com/"},
                                                 {"user", "octocat"},
                                                 {"password", "pebble"}});
    EXPECT_EQ(check["update"], entry);
    EXPECT_EQ(extension.request({{"type", "update"},
                                 {"url", "https://github.com/"},
                                 {"entry", entry},
                                 {"password", "pebble"}})["saved"],
              entry);
    EXPECT_EQ(
        extension.request(
            {{"type", "remember"}, {"url", "https://github.com/"}, {"entry", entry}})["saved"],
        entry);
    // Update changed the password and remember added the address to the notes, behind what was
    // there and parted from it by \x1F.
    EXPECT_EQ(stored(), (std::vector<FieldList>{{"github.com", "octocat", "pebble",
                                                 "work\x1FURL: https://github.com"}}));

    // A failure of the vault comes back as the reply's error, in its words.
    const json::Value failed = extension.request({{"type", "update"},
                                                  {"url", "https://github.com/"},
                                                  {"entry", entry},
                                                  {"password", "a\x1F"
                                                               "b"}});
    EXPECT_TRUE(failed.contains("error"));
    EXPECT_FALSE(failed.value("message", "").empty());
    EXPECT_EQ(stored()[0][2], "pebble");

    const std::string password = extension.request({{"type", "generate"}}).value("password", "");
    EXPECT_EQ(password.size(), 20u);
    EXPECT_EQ(password.find(' '), std::string::npos);
    // These three hold on each run only if the generator sees to it that every kind is there; 20
    // characters drawn freely would now and then lack a digit.
    EXPECT_TRUE(std::any_of(password.begin(), password.end(), ::isdigit));
    EXPECT_TRUE(std::any_of(password.begin(), password.end(), ::isalpha));
    EXPECT_TRUE(std::any_of(password.begin(), password.end(), ::ispunct));
}

TEST_F(BrowserLinkTest, ASignOutClosesEveryConnectionAndDropsLaterAnswers) {
    vault->add({"github.com", "octocat", "stones", ""});
    // Three connections at different points: one waits for the user's answer to a fill, one for an
    // association, and one has said no more than hello.
    FakeExtension filling(browsers);
    filling.ready(desk);
    filling.ask({{"type", "fill"},
                 {"url", "https://github.com/"},
                 {"entry", {{"title", "github.com"}, {"user", "octocat"}}},
                 {"what", "login"}});
    FakeExtension associating(browsers);
    associating.hello();
    associating.send({{"action", "associate"}});
    associating.next();
    auto gone = std::make_unique<FakeExtension>(browsers);
    gone->hello();

    signOut();
    EXPECT_EQ(filling.closed, 1);
    EXPECT_EQ(associating.closed, 1);
    EXPECT_EQ(gone->closed, 1);
    gone.reset();
    // The questions outlive the sign-out, so their answers can still come. They must send nothing,
    // and what is read after the next sign-in shows that they stored nothing either.
    desk.fills.back().answer(true);
    desk.associations.back().answer(true);
    EXPECT_TRUE(filling.inbox.empty());
    EXPECT_TRUE(associating.inbox.empty());

    desk.signedIn = &*vault;
    browsers.signedIn();
    // The one browser is the one that filling associated in ready; the late yes to the second
    // association added none.
    EXPECT_EQ(browsers.store().browsers.size(), 1u);
    EXPECT_TRUE(browsers.store().sites.empty());

    // An answer to a connection that closed by itself is dropped as well.
    {
        // This is the third association question of the test, and three a minute is the limit, so
        // a further one here could be answered with busy.
        FakeExtension closing(browsers);
        closing.hello();
        closing.send({{"action", "associate"}});
        closing.next();
    }
    desk.associations.back().answer(true);
    EXPECT_EQ(browsers.store().browsers.size(), 1u);
}

// A revocation, here or by a command while the window runs, holds from the next hello on.
TEST_F(BrowserLinkTest, ARevokedBrowserMustBeAllowedAgain) {
    const box::KeyPair keys = box::newKeyPair();
    FakeExtension first(browsers, keys);
    first.ready(desk);
    browsers.revokeBrowser(keys.publicKey);
    EXPECT_EQ(first.closed, 1);
    EXPECT_TRUE(openBrowserStore(*vault).store.browsers.empty());
    FakeExtension second(browsers, keys);
    EXPECT_EQ(json::stringOf(second.hello(), "state"), "unknown");

    second.ready(desk);
    OpenedBrowserStore byCommand = openBrowserStore(*vault);
    byCommand.store.browsers.clear();
    // Written straight to the vault, without a word to browsers, as a command in another process
    // would. The open connection finds out at its next request.
    saveBrowserStore(*vault, byCommand.store);
    second.send(second.requestMessage({{"type", "generate"}}));
    EXPECT_EQ(withoutWords(second.next()), errorOf("refused"));
    EXPECT_EQ(second.closed, 1);
    FakeExtension third(browsers, keys);
    EXPECT_EQ(json::stringOf(third.hello(), "state"), "unknown");
    EXPECT_TRUE(browsers.store().browsers.empty());
}
