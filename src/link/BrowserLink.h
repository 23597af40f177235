#pragma once

#include "vault/BrowserStore.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The desktop program's side of the browser extension's protocol (docs/browser.md), without
// a socket or a window: a connection takes the JSON of each message that came and gives the
// JSON of each one to send; the desktop program answers the questions it asks.
namespace tollivar {
class Vault;
}

namespace tollivar::link {

// What the window says, once a sign-in, when a connection failed its proof.
inline constexpr std::string_view ProofFailedSentence =
    "A browser connection failed its proof and was closed.";

// What the protocol asks of the desktop program.
class Desk {
public:
    virtual ~Desk() = default;
    // The vault signed in to; null when signed out.
    virtual Vault* vault() = 0;
    // "Allow the browser extension in <browser> to ask for logins?", showing code; answer
    // is called once with the user's answer (never, when the question went with a sign-out).
    virtual void askAssociation(const std::string& browser, const std::string& code,
                                std::function<void(bool)> answer) = 0;
    // "Allow <site> to fill <title>?"
    virtual void askFill(const std::string& site, const std::string& title, const std::string& user,
                         std::function<void(bool)> answer) = 0;
    // Brings the window up, to sign in when signed out.
    virtual void raiseWindow() = 0;
    // Says a sentence once in the window (a connection that failed its proof).
    virtual void tell(const std::string& sentence) = 0;
};

// The store and the limits shared by every connection of one signed-in vault.
class Browsers {
public:
    explicit Browsers(Desk& desk);
    ~Browsers();
    Browsers(const Browsers&) = delete;
    Browsers& operator=(const Browsers&) = delete;

    // At sign-in: opens the store (what its notice says goes to Desk::tell); nothing when it
    // is open already. At sign-out: closes every connection (each one's close is called),
    // forgets the store, and drops every answer still to come.
    void signedIn();
    void signedOut();

    // The store as last read; an empty one while signed out.
    const BrowserStore& store() const;
    // Each saved at once; a revoked browser's connections are closed. Throw VaultError when
    // the store cannot be written.
    void revokeBrowser(const box::PublicKey& key);
    void revokeSite(const AllowedSite& site);

    class Connection;
    // A connection from a native host; send gives a message's JSON to the socket, close
    // ends the connection. Both may be called from within receive or from a later answer.
    std::shared_ptr<Connection> connect(std::function<void(const std::string& json)> send,
                                        std::function<void()> close);

private:
    struct State;
    std::shared_ptr<State> state_;
};

class Browsers::Connection {
public:
    virtual ~Connection() = default;
    // One message's JSON, as it came.
    virtual void receive(std::string_view json) = 0;
};

} // namespace tollivar::link
