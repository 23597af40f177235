#pragma once

#include "cipher/Key.h"
#include "platform/Box.h"
#include "vault/VaultPaths.h"

#include <string>
#include <string_view>
#include <vector>

// What this computer keeps for the browser extension: the desktop program's own key pair, the
// extensions allowed to ask for logins, and the entries allowed to fill a site. Per computer
// (under $XDG_STATE_HOME/tollivar/), since a browser's key is, and so that no restore or
// merge brings back what was revoked; sealed with AES-256-GCM under a key derived from the
// master key, written all or nothing.
namespace tollivar {

class Vault;

struct AllowedBrowser {
    std::string name; // "Chromium", "Firefox"
    box::PublicKey key{};
    std::string since; // UTC, 2027-01-04T10:20:30Z
};

// An entry allowed to fill a site, for its title and user name together.
struct AllowedSite {
    std::string site; // the page's registrable domain
    std::string title;
    std::string user;
};

struct BrowserStore {
    box::KeyPair own;
    std::vector<AllowedBrowser> browsers;
    std::vector<AllowedSite> sites;
};

inline constexpr std::string_view BrowserStoreNotice =
    "The browser connections kept on this computer could not be opened, so Tollivar starts "
    "them afresh: allow the browser extension again.";

struct OpenedBrowserStore {
    BrowserStore store;
    // Why it starts empty, when a store was there but could not be opened; empty otherwise.
    std::string notice;
};

std::string browserStorePath(const VaultPaths& paths);

// The store of the vault signed in to; a new one (with a fresh key pair) when none is there
// or it does not open, which notice then says.
OpenedBrowserStore openBrowserStore(const Vault& vault);
// Writes it all or nothing, under the vault's lock.
void saveBrowserStore(const Vault& vault, const BrowserStore& store);
// Seals the store again under the key of a new master password; nothing when there is none.
// A store that cannot be sealed again is removed, so that nothing else fails for it.
void resealBrowserStore(const VaultPaths& paths, const Key& before, const Key& after) noexcept;

} // namespace tollivar
