/*
 * Answers the JSON messages of browser connections with logins from the signed-in vault, once a
 * connection has proved itself. A message goes from receive through dispatch to hello, associate,
 * prove or request; hello must come first, and only a successful prove lets request read entries.
 * Requests and their replies travel boxed under keys made for that connection. Connections share
 * one Shared state, holding the store of allowed browsers and sites and the numbers of open
 * questions. Questions to the user are answered later by callbacks, which look up the connection
 * and that state again and give up if either is gone. Signing out closes the connections.
 */
#include "link/BrowserLink.h"

#include "entries/Entry.h"
#include "entries/FreeTitles.h"
#include "entries/PasswordGenerator.h"
#include "entries/Rules.h"
#include "entries/SiteMatch.h"
#include "entries/Totp.h"
#include "platform/Box.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Text.h"
#include "vault/Vault.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <set>
#include <unordered_set>
#include <utility>
#include <vector>

namespace tollivar::link {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t ChallengeSize = 24;
constexpr std::size_t ProofSize = 32;
// Counted over a sliding minute and across connections, so opening another connection gives no
// extra questions.
constexpr std::size_t AssociationsAMinute = 3;
constexpr int GeneratedLength = 20;
// Counted in bytes. A longer name is ignored rather than cut, and the connection keeps the name it
// had.
constexpr std::size_t BrowserNameMaximum = 64;

constexpr const char* MalformedWords = "Tollivar could not read the browser's message.";
constexpr const char* SignedOutWords = "Tollivar is signed out: sign in to it to fill logins.";
constexpr const char* ProofWords = "The connection failed its proof, so Tollivar closed it.";
constexpr const char* HelloFirstWords = "Say hello to Tollivar first.";
constexpr const char* NotReadyWords =
    "Tollivar answers requests once the connection has proved itself: say hello again.";
constexpr const char* RepeatedWords =
    "This message came before, so Tollivar does not answer it again.";
constexpr const char* RevokedWords =
    "This browser is no longer allowed to ask Tollivar for logins: allow it again.";
constexpr const char* AskingWords =
    "Tollivar is asking whether to allow a browser already, or has asked three times this "
    "minute: answer it there, or try again in a minute.";
constexpr const char* FillAskingWords =
    "Tollivar is asking whether to fill a login already: answer it there first.";
constexpr const char* NoPageWords = "Tollivar fills logins on web pages (http and https) only.";

// A request or message refused with a code of the protocol and words for the user.
class Refusal : public Error {
public:
    Refusal(std::string code, const std::string& words) : Error(words), code_(std::move(code)) {}
    const std::string& code() const noexcept { return code_; }

private:
    // Kept apart from the words so that the browser can act on it. Handlers must catch Refusal
    // before Error, its base: the other way round, each refusal would go out with the code
    // "failed".
    std::string code_;
};

// The plain form of an error, for failures outside a numbered request. Once a request's id is
// known, replyWith puts the error in a boxed reply instead.
std::string errorText(const std::string& code, const std::string& words) {
    return json::text({{"action", "error"}, {"error", code}, {"message", words}});
}

// The stamp takes 20 characters and a terminator, so the 32 bytes hold it. gmtime_r fills the
// local struct, where gmtime would use one shared by the whole process.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return stamp;
}

// A record may have fewer fields than asked for: with two fields, field 3 reads as empty instead
// of past the end. The empty string is static so that the reference stays valid; otherwise the
// reference lives only as long as the vector. Here 0 is the title, 1 the user name, 2 the password
// and 3 the notes.
const std::string& field(const std::vector<std::string>& fields, std::size_t i) {
    static const std::string none;
    return i < fields.size() ? fields[i] : none;
}

// An entry a request names, by its title and user name.
struct EntryRef {
    std::string title;
    std::string user;
};

EntryRef entryOf(const json::Value& request) {
    const auto found = request.find("entry");
    if (found == request.end() || !found->is_object()) {
        throw Refusal("malformed", "The request names no entry.");
    }
    return {json::stringOf(*found, "title"), json::stringOf(*found, "user")};
}

sites::Page pageOf(const json::Value& request) {
    std::optional<sites::Page> page = sites::pageOf(json::stringOf(request, "url"));
    if (!page) {
        throw Refusal("refused", NoPageWords);
    }
    return std::move(*page);
}

// The same shape entryOf reads, so a browser can send back a reference it was given as the "entry"
// of a later request.
json::Value refOf(std::string_view title, std::string_view user) {
    return {{"title", title}, {"user", user}};
}

// The vault's entries that match the page, best first, by their places in records.
struct SiteEntries {
    // The matches hold indexes into this list, so it must not be reordered or shortened while they
    // are in use.
    crypto::WipedTexts records;
    std::vector<std::pair<std::size_t, sites::SiteMatch>> matches;
};

void findSiteEntries(const Vault& vault, const sites::Page& page, SiteEntries& found) {
    found.records.texts = vault.records();
    for (std::size_t i = 0; i < found.records.texts.size(); ++i) {
        // The split fields include the password, so they are held in a wiping container for each
        // turn of the loop and not in a plain list.
        const crypto::WipedTexts fields{splitFields(found.records.texts[i])};
        if (std::optional<sites::SiteMatch> match =
                sites::matchEntry(page, field(fields.texts, 0), field(fields.texts, 3))) {
            found.matches.emplace_back(i, std::move(*match));
        }
    }
    // Highest rank first; stable, so entries of equal rank keep the vault's order. Ranks 1, 3, 3
    // at places 0, 1, 2 come out as places 1, 2, 0.
    std::stable_sort(found.matches.begin(), found.matches.end(),
                     [](const auto& a, const auto& b) { return a.second.rank > b.second.rank; });
}

// The fields of the entry ref names, which must belong to the page's site.
void findEntryOfPage(const Vault& vault, const sites::Page& page, const EntryRef& ref,
                     crypto::WipedTexts& fields) {
    // A missing title and a wrong user name get the same words, so the reply does not tell which
    // of the two failed.
    fields.texts = vault.find(ref.title);
    if (fields.texts.empty() || field(fields.texts, 1) != ref.user) {
        throw Refusal("refused", "There is no entry titled \"" + ref.title +
                                     "\" with that user name in Tollivar.");
    }
    // Knowing a title and user name is not enough: the entry's own title and notes must match the
    // page too, or a page could name the entry of another site.
    if (!sites::matchEntry(page, field(fields.texts, 0), field(fields.texts, 3))) {
        throw Refusal("refused", "The entry \"" + field(fields.texts, 0) + "\" is not one of " +
                                     page.domain + "'s, so Tollivar does not give it there.");
    }
}

// A title that no record of the vault has (records or their titles alone), from wanted.
std::string freeTitle(const std::vector<std::string>& records, std::string wanted) {
    // resize counts bytes, so only ASCII is cut: in other text the cut could fall inside a
    // character. A longer title that is not ASCII goes on whole.
    if (wanted.size() > rules::TitleMaximum && text::isAscii(wanted)) {
        wanted.resize(rules::TitleMaximum);
    }
    std::unordered_set<std::string> taken;
    for (const std::string& record : records) {
        // Titles are compared in lower case, so "Example.org" in the vault makes "example.org"
        // taken.
        taken.insert(text::lowerCase(titleOf(record)));
    }
    FreeTitles titles(taken);
    return titles.give(wanted, text::lowerCase(wanted));
}

// A permission holds for one entry on one domain. The comparison is exact, so an entry renamed or
// given another user name no longer matches its permission, and the next fill asks again.
bool sameSite(const AllowedSite& a, const AllowedSite& b) {
    return a.site == b.site && a.title == b.title && a.user == b.user;
}

class Link;

// What every connection of the program shares: the store of the signed-in vault and the
// questions open.
struct Shared {
    explicit Shared(Desk& d) : desk(&d) {}

    // Not owned: the desk must outlive the use of this state.
    Desk* desk;
    // Whether store was loaded for the present sign-in. signOut clears it, so the next vault is
    // not served with the permissions of the last one.
    bool open = false;
    BrowserStore store;
    // Weak, so that the list does not keep a dropped connection alive; connect clears out the
    // expired ones.
    std::vector<std::weak_ptr<Link>> links;
    std::uint64_t questions = 0; // numbers them
    // The number of the association question now open, empty when there is none. While it is set,
    // no other connection can ask one.
    std::optional<std::uint64_t> association;
    // The same for the question whether to fill; the two kinds do not block each other.
    std::optional<std::uint64_t> fill;
    // When the associations of the last minute were asked, oldest first. A sign-out leaves it
    // alone, so signing in again does not restart the count.
    std::deque<Clock::time_point> asked;
    // Limits the notice of a failed proof to one for each sign-in, however many connections fail.
    bool toldProof = false;

    // The vault signed in to, its store opened on first use; null when signed out.
    Vault* vault() {
        // When opening the store throws, open stays false and the next call tries again.
        Vault* vault = desk->vault();
        if (vault != nullptr && !open) {
            OpenedBrowserStore opened = openBrowserStore(*vault);
            store = std::move(opened.store);
            open = true;
            if (!opened.notice.empty()) {
                desk->tell(opened.notice);
            }
        }
        return vault;
    }

    // The store as it is on disk now, which a command may have changed; the one here while
    // there is none that opens.
    void reload(const Vault& vault) {
        OpenedBrowserStore opened = openBrowserStore(vault);
        // With a notice, or with no file on disk, the store in memory stays as it is, its key pair
        // and permissions included.
        if (opened.notice.empty() && pathExists(browserStorePath(vault.paths()))) {
            store = std::move(opened.store);
        }
    }

    // Changes the store and saves it; here only once saved.
    template <class Edit>
    void change(const Vault& vault, Edit edit) {
        // Read from disk first, so that saving does not overwrite what a command wrote meanwhile.
        // The edit is then made on a copy: if the edit or the save throws, the store here does not
        // hold a change the disk lacks.
        reload(vault);
        BrowserStore next = store;
        edit(next);
        saveBrowserStore(vault, next);
        store = std::move(next);
    }

    // The pointer leads into store.browsers, so a reload or change makes it invalid; use it before
    // either. Null means the key is not allowed.
    const AllowedBrowser* browser(const box::PublicKey& key) const {
        const auto found = std::find_if(store.browsers.begin(), store.browsers.end(),
                                        [&](const AllowedBrowser& b) { return b.key == key; });
        return found != store.browsers.end() ? &*found : nullptr;
    }

    bool mayFill(const AllowedSite& site) const {
        return std::any_of(store.sites.begin(), store.sites.end(),
                           [&](const AllowedSite& s) { return sameSite(s, site); });
    }

    // Whether another association may be asked now; counts it when so.
    bool takeAssociationTurn() {
        // The steady clock is used so that setting the system time neither lifts nor prolongs the
        // limit. With questions at 0, 10 and 20 seconds, a fourth at 50 is turned away; at 60 the
        // first has left the window and one more may be asked. Turned-away attempts are not
        // counted.
        const Clock::time_point now = Clock::now();
        while (!asked.empty() && now - asked.front() >= std::chrono::minutes(1)) {
            asked.pop_front();
        }
        if (association || asked.size() >= AssociationsAMinute) {
            return false;
        }
        asked.push_back(now);
        return true;
    }

    // Defined after Link, since it calls close on the connections and needs the complete type.
    void signOut();
};

// One browser connection, moving from Start by hello to Unknown or Proving, and from Proving by
// prove to Ready. A new hello starts this over from whichever phase it is in. It must be owned by
// a shared_ptr, because receive and the open questions take pointers to it from itself.
class Link final : public Browsers::Connection, public std::enable_shared_from_this<Link> {
public:
    Link(std::weak_ptr<Shared> shared, std::function<void(const std::string&)> send,
         std::function<void()> close)
        : shared_(std::move(shared)), send_(std::move(send)), close_(std::move(close)) {}
    ~Link() override { forgetKeys(); }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    void receive(std::string_view text) override;

    // Ends the connection: nothing more is read or sent.
    void close() {
        // Closing twice does nothing. The flag is set before the callback runs, so a callback that
        // leads back here returns at once.
        if (closed_) {
            return;
        }
        closed_ = true;
        forgetKeys();
        if (close_) {
            close_();
        }
    }

    // In Start the key may be left from an earlier hello, or not be set yet, so it does not count.
    bool saidHelloWith(const box::PublicKey& key) const {
        return phase_ != Phase::Start && extension_ == key;
    }

private:
    // Unknown means the key named in hello is not among the allowed browsers. Proving means a
    // proof was sent and is awaited back. Only Ready lets requests through.
    enum class Phase { Start, Unknown, Proving, Ready };

    void dispatch(Shared& shared, const std::string& action, const json::Value& message);
    void hello(Shared& shared, Vault& vault, const json::Value& message);
    void associate(Shared& shared);
    void answerAssociation(Shared& shared, const box::PublicKey& extension, bool yes);
    void prove(Shared& shared, const json::Value& message);
    void failProof(Shared& shared);
    void request(Shared& shared, Vault& vault, const json::Value& message);
    // The reply to a request, or nullopt when it comes later.
    std::optional<json::Value> answer(Shared& shared, Vault& vault, const json::Value& request,
                                      const json::Value& id);
    std::optional<json::Value> fill(Shared& shared, Vault& vault, const json::Value& request,
                                    const json::Value& id);
    void answerFill(Shared& shared, const json::Value& id, const sites::Page& page,
                    const EntryRef& ref, const std::string& title, const std::string& what,
                    bool yes);
    // Sends the reply, or the error of what threw meanwhile.
    template <class Make>
    void replyWith(const json::Value& id, Make make);

    void send(const std::string& text) {
        if (!closed_ && send_) {
            send_(text);
        }
    }
    void sendError(const std::string& code, const std::string& words) {
        send(errorText(code, words));
    }
    // envelope with a nonce of its own on this connection and plain boxed for to, from from.
    void sendBoxed(json::Value envelope, json::Value& plain, const box::PublicKey& to,
                   const box::SecretKey& from);
    // Boxed with the connection's own keys, not the stored ones of the desktop. The reply is wiped
    // by sendBoxed, so the caller cannot read it afterwards.
    void sendReply(json::Value& reply) {
        sendBoxed({{"action", "reply"}}, reply, session_, own_.secretKey);
    }
    // False for a nonce seen before on the connection, either way; counts it as seen.
    bool fresh(const box::Nonce& nonce) { return seen_.insert(nonce).second; }

    // Wipes the secret key and the expected proof; the public keys and the nonces seen stay. Also
    // runs from the destructor, for connections dropped without a close.
    void forgetKeys() noexcept {
        box::wipe(own_.secretKey.bytes);
        box::wipe(proof_);
    }

    // Weak, so a connection may outlive Browsers; receive then does nothing.
    std::weak_ptr<Shared> shared_;
    std::function<void(const std::string&)> send_;
    std::function<void()> close_;
    bool closed_ = false;
    // Set by the first message of whatever kind. Only that message may name the browser, so the
    // name in a question cannot be changed later.
    bool heard_ = false;
    std::string browser_ = "a browser";
    Phase phase_ = Phase::Start;
    box::PublicKey extension_{}; // E.pub, as the last hello named it
    box::PublicKey session_{};   // e.pub
    // The browser's random value from its last hello. It is returned inside the boxes, which ties
    // them to that hello.
    std::array<unsigned char, ChallengeSize> challenge_{};
    box::KeyPair own_; // d, for this connection
    // Random bytes sent boxed to the browser's key in hello, and expected back from prove.
    std::array<unsigned char, ProofSize> proof_{};
    // Nonces of both directions, for the life of the connection: a new hello does not clear them,
    // so a message from before it stays a repeat.
    std::set<box::Nonce> seen_;
};

void Shared::signOut() {
    open = false;
    store = BrowserStore{};
    association.reset();
    fill.reset();
    toldProof = false;
    std::vector<std::weak_ptr<Link>> closing;
    // The list is emptied before closing starts. A close callback may lead to connect, which
    // changes links and would upset a loop running over it.
    closing.swap(links);
    for (const std::weak_ptr<Link>& weak : closing) {
        if (const std::shared_ptr<Link> link = weak.lock()) {
            link->close();
        }
    }
}

void Link::receive(std::string_view text) {
    const std::shared_ptr<Shared> shared = shared_.lock();
    if (closed_ || !shared) {
        return;
    }
    const std::shared_ptr<Link> keep = shared_from_this(); // through a close meanwhile
    // Malformed text counts too: if the first message cannot be parsed, a "host" message after it
    // no longer sets the name.
    const bool first = !heard_;
    heard_ = true;
    json::Wiped message;
    try {
        message.value = json::parseObject(text);
    } catch (const Error&) {
        sendError("malformed", MalformedWords);
        return;
    }
    const std::string action = json::stringOf(message.value, "action");
    // Taken before the vault is looked at, so it works while signed out. It gets no reply, even
    // when the name is not accepted.
    if (action == "host") {
        const std::string browser = json::stringOf(message.value, "browser");
        if (first && !browser.empty() && browser.size() <= BrowserNameMaximum) {
            browser_ = browser;
        }
        return;
    }
    try {
        dispatch(*shared, action, message.value);
    } catch (const Refusal& refusal) {
        sendError(refusal.code(), refusal.what());
    } catch (const Error& failure) {
        sendError("failed", failure.what());
    }
}

void Link::dispatch(Shared& shared, const std::string& action, const json::Value& message) {
    // Needs neither a vault nor a proof, so a browser can bring up the window while signed out, to
    // let the user sign in.
    if (action == "show") {
        shared.desk->raiseWindow();
        return;
    }
    Vault* vault = shared.vault();
    if (vault == nullptr) {
        // A proof does not carry over into a later sign-in: the browser must say hello again.
        phase_ = Phase::Start;
        if (action == "hello") {
            send(json::text({{"action", "hello"}, {"state", "signed-out"}}));
            return;
        }
        throw Refusal("signed-out", SignedOutWords);
    }
    if (action == "hello") {
        hello(shared, *vault, message);
    } else if (action == "associate") {
        associate(shared);
    } else if (action == "prove") {
        prove(shared, message);
    } else if (action == "request") {
        request(shared, *vault, message);
    } else {
        throw Refusal("unknown-action", "Tollivar does not know this message.");
    }
}

void Link::hello(Shared& shared, Vault& vault, const json::Value& message) {
    const auto key = box::fixedFromBase64<box::KeySize>(json::stringOf(message, "key"));
    const auto session = box::fixedFromBase64<box::KeySize>(json::stringOf(message, "session"));
    const auto challenge =
        box::fixedFromBase64<ChallengeSize>(json::stringOf(message, "challenge"));
    if (!key || !session || !challenge) {
        // A bad hello also ends what an earlier one reached, so a Ready connection has to start
        // again.
        phase_ = Phase::Start;
        throw Refusal("malformed", MalformedWords);
    }
    extension_ = *key;
    session_ = *session;
    challenge_ = *challenge;
    // Before the check for a known browser, so that the keys of an earlier hello are gone on the
    // Unknown path as well.
    forgetKeys();
    shared.reload(vault); // a browser revoked meanwhile is not known
    const std::string desktop = box::toBase64(shared.store.own.publicKey);
    if (shared.browser(extension_) == nullptr) {
        phase_ = Phase::Unknown;
        send(json::text({{"action", "hello"}, {"state", "unknown"}, {"key", desktop}}));
        return;
    }
    // A new pair for each hello, so keys are not shared between sessions even of the same browser.
    own_ = box::newKeyPair();
    std::vector<unsigned char> proof = box::randomBytes(ProofSize);
    std::copy(proof.begin(), proof.end(), proof_.begin());
    box::wipe(proof);
    phase_ = Phase::Proving;
    // Sealed for the browser's lasting key, so that only the holder of its secret half can read
    // the proof and the desktop's session key. Sending the proof back shows that it holds that
    // key, which the plain "key" field of its hello does not.
    json::Value plain = {{"challenge", box::toBase64(challenge_)},
                         {"session", box::toBase64(own_.publicKey)},
                         {"proof", box::toBase64(proof_)}};
    sendBoxed({{"action", "hello"}, {"state", "prove"}, {"key", desktop}}, plain, extension_,
              shared.store.own.secretKey);
}

void Link::associate(Shared& shared) {
    // Proving is let through as well: a browser already allowed may ask again, and a yes then
    // replaces its record. A Ready connection must say hello first.
    if (phase_ != Phase::Unknown && phase_ != Phase::Proving) {
        throw Refusal("malformed", HelloFirstWords);
    }
    if (!shared.takeAssociationTurn()) {
        throw Refusal("busy", AskingWords);
    }
    const std::uint64_t number = ++shared.questions;
    shared.association = number;
    // Sent before the desk is asked, so that it precedes the outcome even if the answer comes
    // during the call.
    send(json::text({{"action", "associate"}, {"state", "asked"}}));
    // Copied, because a later hello may change extension_ while the question is open; the user's
    // answer is for this key only.
    const box::PublicKey extension = extension_;
    std::weak_ptr<Shared> weakShared = shared_;
    std::weak_ptr<Link> weak = weak_from_this();
    // Dropped once the connection is gone: a sign-out closes every one.
    auto answer = [weakShared, weak, number, extension](bool yes) {
        const std::shared_ptr<Shared> live = weakShared.lock();
        if (!live) {
            return;
        }
        // Only its own question is cleared. If question 4 was dropped by a sign-out and 5 is open
        // now, a late answer to 4 leaves 5 in place; numbers are not reset at sign-out for this
        // reason.
        if (live->association == number) {
            live->association.reset();
        }
        if (const std::shared_ptr<Link> link = weak.lock()) {
            link->answerAssociation(*live, extension, yes);
        }
    };
    shared.desk->askAssociation(
        browser_, box::associationCode(shared.store.own.publicKey, extension), std::move(answer));
}

void Link::answerAssociation(Shared& shared, const box::PublicKey& extension, bool yes) {
    // The question was of the key the connection named then.
    if (closed_ || phase_ == Phase::Start || extension_ != extension) {
        return;
    }
    if (!yes) {
        send(json::text({{"action", "associate"}, {"state", "refused"}}));
        return;
    }
    try {
        Vault* vault = shared.vault();
        if (vault == nullptr) {
            return;
        }
        shared.change(*vault, [&](BrowserStore& store) {
            // Erased before it is added, so a key appears once, with the latest name and time.
            std::erase_if(store.browsers,
                          [&](const AllowedBrowser& b) { return b.key == extension; });
            store.browsers.push_back({browser_, extension, utcNow()});
        });
        // The phase stays as it was: being allowed is not a proof, so the browser must say hello
        // again and go through prove before a request is answered.
        json::Value plain = {{"challenge", box::toBase64(challenge_)}};
        sendBoxed({{"action", "associate"}, {"state", "allowed"}}, plain, extension_,
                  shared.store.own.secretKey);
    } catch (const Error& failure) {
        // Caught here because this may run long after receive has returned, where its handlers no
        // longer apply. A failed save leaves the browser not allowed, so the browser is told
        // "refused".
        sendError("refused", failure.what());
    }
}

void Link::prove(Shared& shared, const json::Value& message) {
    // In this method each failure ends the connection, so a proof cannot be tried twice on it. A
    // second prove after success fails here too, since the phase is then Ready.
    if (phase_ != Phase::Proving) {
        failProof(shared);
        return;
    }
    const auto nonce = box::fixedFromBase64<box::NonceSize>(json::stringOf(message, "nonce"));
    const auto boxed = box::fromBase64(json::stringOf(message, "box"));
    if (!nonce || !boxed || !fresh(*nonce)) {
        failProof(shared);
        return;
    }
    std::optional<std::string> plain =
        box::open({reinterpret_cast<const char*>(boxed->data()), boxed->size()}, *nonce, session_,
                  own_.secretKey);
    if (!plain) {
        failProof(shared);
        return;
    }
    const crypto::WipeOnExit wipePlain(*plain);
    json::Wiped proved;
    try {
        proved.value = json::parseObject(*plain);
    } catch (const Error&) {
        failProof(shared);
        return;
    }
    const auto proof = box::fixedFromBase64<ProofSize>(json::stringOf(proved.value, "proof"));
    if (!proof || !box::sameBytes(*proof, proof_)) {
        failProof(shared);
        return;
    }
    box::wipe(proof_); // one use
    phase_ = Phase::Ready;
    const AllowedBrowser* allowed = shared.browser(extension_);
    // The name stored when the browser was allowed goes before the one this connection gave. The
    // record can be gone if it was revoked since the hello; request checks for that itself.
    json::Value plainReady = {{"browser", allowed != nullptr ? allowed->name : browser_}};
    sendBoxed({{"action", "ready"}}, plainReady, session_, own_.secretKey);
}

void Link::failProof(Shared& shared) {
    // Before close, since send drops whatever comes after it.
    sendError("proof", ProofWords);
    if (!shared.toldProof) {
        shared.toldProof = true;
        shared.desk->tell(std::string(ProofFailedSentence));
    }
    close();
}

void Link::request(Shared& shared, Vault& vault, const json::Value& message) {
    if (phase_ != Phase::Ready) {
        throw Refusal("refused", NotReadyWords);
    }
    // Read from disk for each request, so that a revocation made outside this process takes effect
    // at the next one and not at the next connection.
    shared.reload(vault); // revoked meanwhile, by a command, say
    if (shared.browser(extension_) == nullptr) {
        sendError("refused", RevokedWords);
        close();
        return;
    }
    const auto nonce = box::fixedFromBase64<box::NonceSize>(json::stringOf(message, "nonce"));
    const auto boxed = box::fromBase64(json::stringOf(message, "box"));
    if (!nonce || !boxed) {
        throw Refusal("malformed", MalformedWords);
    }
    // A repeat is refused but the connection stays open, unlike in prove. The nonce counts as seen
    // before the box is opened, so a box that fails to open uses it up as well.
    if (!fresh(*nonce)) {
        throw Refusal("refused", RepeatedWords);
    }
    std::optional<std::string> plain =
        box::open({reinterpret_cast<const char*>(boxed->data()), boxed->size()}, *nonce, session_,
                  own_.secretKey);
    if (!plain) {
        throw Refusal("malformed", MalformedWords);
    }
    const crypto::WipeOnExit wipePlain(*plain);
    json::Wiped asked;
    asked.value = json::parseObject(*plain);
    const auto id = asked.value.find("id");
    if (id == asked.value.end() || !id->is_number()) {
        throw Refusal("malformed", "The request has no number.");
    }
    // From here on errors go back boxed under this number, so the browser can tell which request
    // failed. Those thrown earlier reach receive and go out in plain.
    const json::Value number = *id;
    replyWith(number, [&] { return answer(shared, vault, asked.value, number); });
}

// Runs make at once and turns what it throws into an ordinary reply. When make returns nothing, no
// message goes out: the question to the user is open, and answerFill replies later with the same
// id.
template <class Make>
void Link::replyWith(const json::Value& id, Make make) {
    json::Wiped reply;
    try {
        std::optional<json::Value> made = make();
        if (!made) {
            return;
        }
        reply.value = std::move(*made);
    } catch (const Refusal& refusal) {
        reply.value = {{"error", refusal.code()}, {"message", refusal.what()}};
    } catch (const Error& failure) {
        reply.value = {{"error", "failed"}, {"message", failure.what()}};
    }
    reply.value["id"] = id;
    sendReply(reply.value);
}

// The values of the entry for what was asked: login is the user name and password, and the
// one-time code when it has one.
json::Value fillValues(const Vault& vault, const sites::Page& page, const EntryRef& ref,
                       const std::string& what) {
    // The entry is read and matched again on each call. After a wait for the user, the values are
    // therefore the current ones, and an entry deleted or moved to another site meanwhile is
    // refused.
    crypto::WipedTexts fields;
    findEntryOfPage(vault, page, ref, fields);
    json::Value values = json::Value::object();
    if (what == "login" || what == "user") {
        values["user"] = field(fields.texts, 1);
    }
    if (what == "login" || what == "password") {
        values["password"] = field(fields.texts, 2);
    }
    if (what == "login" || what == "totp") {
        std::optional<totp::Secret> secret;
        try {
            secret = totp::secretInNotes(field(fields.texts, 3));
        } catch (const totp::TotpError&) {
            // A secret that cannot be read must not keep back the user name and password, so a
            // login goes on without a code. When the code alone was asked, the error is the
            // answer.
            if (what == "totp") {
                throw;
            }
        }
        if (secret) {
            values["totp"] = totp::codeAt(*secret, std::time(nullptr)).digits;
        } else if (what == "totp") {
            throw Refusal("refused",
                          "The entry \"" + field(fields.texts, 0) + "\" has no one-time code.");
        }
    }
    return values;
}

std::optional<json::Value> Link::fill(Shared& shared, Vault& vault, const json::Value& request,
                                      const json::Value& id) {
    const sites::Page page = pageOf(request);
    const EntryRef ref = entryOf(request);
    const std::string what = json::stringOf(request, "what");
    if (what != "login" && what != "user" && what != "password" && what != "totp") {
        throw Refusal("malformed", "Tollivar fills a login, a user name, a password or a code.");
    }
    std::string title;
    {
        crypto::WipedTexts fields;
        findEntryOfPage(vault, page, ref, fields);
        title = field(fields.texts, 0);
    }
    if (shared.mayFill({page.domain, title, ref.user})) {
        return fillValues(vault, page, ref, what);
    }
    // One fill question at a time for the whole program, not for each connection.
    if (shared.fill) {
        throw Refusal("busy", FillAskingWords);
    }
    const std::uint64_t number = ++shared.questions;
    shared.fill = number;
    std::weak_ptr<Shared> weakShared = shared_;
    std::weak_ptr<Link> weak = weak_from_this();
    // Holds names and the page but no password: that is read from the vault only after a yes.
    auto answer = [weakShared, weak, number, page, ref, title, what, id](bool yes) {
        const std::shared_ptr<Shared> live = weakShared.lock();
        if (!live) {
            return;
        }
        if (live->fill == number) {
            live->fill.reset();
        }
        if (const std::shared_ptr<Link> link = weak.lock()) {
            link->answerFill(*live, id, page, ref, title, what, yes);
        }
    };
    shared.desk->askFill(page.domain, title, ref.user, std::move(answer));
    return std::nullopt;
}

void Link::answerFill(Shared& shared, const json::Value& id, const sites::Page& page,
                      const EntryRef& ref, const std::string& title, const std::string& what,
                      bool yes) {
    // A hello said meanwhile leaves Ready and wipes the keys the reply would be boxed with, so the
    // answer is dropped.
    if (closed_ || phase_ != Phase::Ready) {
        return;
    }
    replyWith(id, [&]() -> std::optional<json::Value> {
        if (!yes) {
            throw Refusal("refused", "Tollivar was not allowed to fill \"" + title + "\" on " +
                                         page.domain + ".");
        }
        Vault* vault = shared.vault();
        if (vault == nullptr) {
            throw Refusal("signed-out", SignedOutWords);
        }
        // Before the permission is saved: if the entry is gone or no longer matches, this throws
        // and no permission is left behind for it.
        json::Value values = fillValues(*vault, page, ref, what);
        try {
            // Looks for an equal permission in the store just read from disk, so that allowing the
            // same fill twice adds it once.
            shared.change(*vault, [&](BrowserStore& store) {
                const AllowedSite allowed{page.domain, title, ref.user};
                if (std::none_of(store.sites.begin(), store.sites.end(),
                                 [&](const AllowedSite& s) { return sameSite(s, allowed); })) {
                    store.sites.push_back(allowed);
                }
            });
        } catch (const Error&) {
            // Filled this once all the same: the user said yes.
        }
        return values;
    });
}

std::optional<json::Value> Link::answer(Shared& shared, Vault& vault, const json::Value& request,
                                        const json::Value& id) {
    const std::string type = json::stringOf(request, "type");
    if (type == "generate") {
        std::string password;
        const crypto::WipeOnExit wipePassword(password);
        // Passwords with a space are thrown away, and each is wiped before the next is made. This
        // needs no page, so it stands before pageOf.
        do {
            crypto::wipe(password);
            password = generatePassword(GeneratedLength);
        } while (password.find(' ') != std::string::npos);
        return json::Value{{"password", password}};
    }
    if (type == "fill") {
        return fill(shared, vault, request, id);
    }
    const sites::Page page = pageOf(request);
    // Lists entries without their passwords, best match first. "allowed" tells the browser whether
    // a fill would go through without asking the user.
    if (type == "logins") {
        SiteEntries found;
        findSiteEntries(vault, page, found);
        json::Value entries = json::Value::array();
        for (const auto& [at, match] : found.matches) {
            const crypto::WipedTexts fields{splitFields(found.records.texts[at])};
            const std::string& title = field(fields.texts, 0);
            const std::string& user = field(fields.texts, 1);
            entries.push_back({{"title", title},
                               {"user", user},
                               {"why", sites::whyMatched(match)},
                               {"allowed", shared.mayFill({page.domain, title, user})},
                               {"totp", totp::holdsSecret(field(fields.texts, 3))}});
        }
        return json::Value{{"entries", std::move(entries)}};
    }
    if (type == "check") {
        const std::string user = json::stringOf(request, "user");
        std::string password = json::stringOf(request, "password");
        const crypto::WipeOnExit wipePassword(password);
        SiteEntries found;
        findSiteEntries(vault, page, found);
        // Stays null when no entry has that user name, which tells the browser there is nothing to
        // update.
        json::Value update = nullptr;
        for (const auto& [at, match] : found.matches) {
            const crypto::WipedTexts fields{splitFields(found.records.texts[at])};
            if (field(fields.texts, 1) != user) {
                continue;
            }
            if (field(fields.texts, 2) == password) {
                return json::Value{{"known", true}};
            }
            // Keeps the best match but goes on looking. If entries A and B share the user name and
            // the password is B's, A is noted first and B still makes the answer "known".
            if (update.is_null()) {
                update = refOf(field(fields.texts, 0), user);
            }
        }
        return json::Value{{"known", false},
                           {"update", update},
                           {"title", freeTitle(found.records.texts, page.domain)}};
    }
    if (type == "save") {
        std::string wanted = json::stringOf(request, "title");
        // Moved in, not copied from a list: the copy's source would be freed unwiped.
        crypto::WipedTexts entry;
        // With no title given, the page's domain serves. The title may come out changed to be
        // free, so the reply names the one saved.
        entry.texts.push_back(freeTitle(vault.titles(), wanted.empty() ? page.domain : wanted));
        entry.texts.push_back(json::stringOf(request, "user"));
        entry.texts.push_back(json::stringOf(request, "password"));
        // The new entry's notes carry the page's address, and notes are one of the two fields
        // matchEntry looks at.
        entry.texts.push_back(sites::notesWithAddress("", page));
        const AddResult added = vault.add(entry.texts);
        if (!added.added()) {
            throw Refusal("refused", rules::message(added.verdict));
        }
        return json::Value{{"saved", refOf(entry.texts[0], entry.texts[1])}};
    }
    if (type == "update" || type == "remember") {
        const EntryRef ref = entryOf(request);
        const bool updating = type == "update";
        crypto::WipedTexts fields;
        findEntryOfPage(vault, page, ref, fields);
        // The address is already in the notes, so the vault is not written for nothing.
        if (!updating &&
            sites::notesWithAddress(field(fields.texts, 3), page) == field(fields.texts, 3)) {
            return json::Value{{"saved", refOf(fields.texts[0], ref.user)}};
        }
        std::string password = json::stringOf(request, "password");
        const crypto::WipeOnExit wipePassword(password);
        // Only an update needs a password. Without this check a request that leaves it out would
        // replace the stored one with nothing.
        if (updating && password.empty()) {
            throw Refusal("refused", "The update names no password.");
        }
        crypto::WipedTexts before;
        const EditOutcome outcome = vault.editTitled(
            ref.title,
            [&](const FieldList& stored) {
                // Read again in the change: it must still be the entry of the page.
                if (field(stored, 1) != ref.user ||
                    !sites::matchEntry(page, field(stored, 0), field(stored, 3))) {
                    throw Refusal("refused", "The entry \"" + ref.title + "\" changed meanwhile.");
                }
                FieldList after = stored;
                // A short record is filled up with empty fields, so that the password and notes
                // can be assigned by index.
                after.resize(4);
                if (updating) {
                    after[2] = password;
                } else {
                    after[3] = sites::notesWithAddress(stored[3], page);
                }
                return after;
            },
            before.texts, updating ? 0 : 1);
        if (outcome != EditOutcome::Edited) {
            throw Refusal("refused", "The entry \"" + ref.title + "\" is no longer in Tollivar.");
        }
        return json::Value{{"saved", refOf(field(before.texts, 0), ref.user)}};
    }
    throw Refusal("malformed", "Tollivar does not know this request.");
}

void Link::sendBoxed(json::Value envelope, json::Value& plain, const box::PublicKey& to,
                     const box::SecretKey& from) {
    box::Nonce nonce{};
    // Drawn again until unseen. Sent nonces join the received ones, so a box of ours sent back to
    // us is refused as a repeat.
    do {
        nonce = box::randomNonce();
    } while (!fresh(nonce));
    std::string text = json::text(plain);
    // Wiped in the caller's object as soon as the text is made; the text itself is wiped on
    // return.
    json::wipe(plain);
    const crypto::WipeOnExit wipeText(text);
    const std::string boxed = box::seal(text, nonce, to, from);
    // Only plain is sealed. What the envelope held already, such as the action, state and key, can
    // be read on the way.
    envelope["nonce"] = box::toBase64(nonce);
    envelope["box"] =
        box::toBase64({reinterpret_cast<const unsigned char*>(boxed.data()), boxed.size()});
    send(json::text(envelope));
}

} // namespace

// Gives the nested type that Browsers names a body made of Shared, which is local to this file.
struct Browsers::State : Shared {
    using Shared::Shared;
};

Browsers::Browsers(Desk& desk) : state_(std::make_shared<State>(desk)) {}

Browsers::~Browsers() {
    // Closes the connections still held elsewhere. Questions left open then find the shared state
    // gone, and their answers do nothing.
    state_->signOut();
}

void Browsers::signedIn() {
    try {
        state_->vault();
    } catch (const Error&) {
        // Opened at the next message instead.
    }
}

void Browsers::signedOut() {
    state_->signOut();
}

// Empty while signed out or not yet opened. The reference stays valid, but what it shows changes
// with the next reload or change.
const BrowserStore& Browsers::store() const {
    return state_->store;
}

void Browsers::revokeBrowser(const box::PublicKey& key) {
    const Vault* vault = state_->vault();
    if (vault == nullptr) {
        return;
    }
    state_->change(*vault, [&](BrowserStore& store) {
        std::erase_if(store.browsers, [&](const AllowedBrowser& b) { return b.key == key; });
    });
    // Closed only once the revocation is saved; if saving throws, the connections stay. A copy of
    // the list is walked, because a close callback may lead to connect, which changes the
    // original.
    for (const std::weak_ptr<Link>& weak : std::vector<std::weak_ptr<Link>>(state_->links)) {
        if (const std::shared_ptr<Link> link = weak.lock(); link && link->saidHelloWith(key)) {
            link->close();
        }
    }
}

void Browsers::revokeSite(const AllowedSite& site) {
    const Vault* vault = state_->vault();
    if (vault == nullptr) {
        return;
    }
    // Connections stay open: the next fill of this entry on this site finds no permission and asks
    // the user.
    state_->change(*vault, [&](BrowserStore& store) {
        std::erase_if(store.sites, [&](const AllowedSite& s) { return sameSite(s, site); });
    });
}

std::shared_ptr<Browsers::Connection>
Browsers::connect(std::function<void(const std::string& json)> send, std::function<void()> close) {
    // The one place where expired connections leave the list during a sign-in.
    std::erase_if(state_->links, [](const std::weak_ptr<Link>& weak) { return weak.expired(); });
    auto link =
        std::make_shared<Link>(std::weak_ptr<Shared>(state_), std::move(send), std::move(close));
    // The list holds the connection weakly, so it lives as long as the caller keeps the returned
    // pointer.
    state_->links.push_back(link);
    return link;
}

} // namespace tollivar::link
