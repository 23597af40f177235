/*
 * Turns the browser store into sealed text and back. Saving runs text, sealed and write; loading
 * runs storeFile, opened and storeOf, and a failure in any of them gives up the whole store rather
 * than a part of it. Both directions share Format and the key from storeKey, so they must change
 * together. Opening holds the vault's lock shared, while saving and resealing hold it exclusively
 * because they replace the file. Opening writes nothing: a store made afresh reaches the disk only
 * through saveBrowserStore.
 */
#include "vault/BrowserStore.h"

#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "vault/SeenState.h"
#include "vault/Vault.h"
#include "vault/VaultLock.h"

#include <unistd.h>

namespace tollivar {

namespace {

// Serves as the file's first line, as the label in the key derivation and as an input to both
// sealing and opening. Changing one character makes the stores already on disk unreadable, and
// openBrowserStore then starts afresh.
constexpr std::string_view Format = "Tollivar browser store 1";
// Far above what any number of browsers and sites needs: a larger file is not this one.
constexpr std::uint64_t StoreLimit = 4 * 1024 * 1024;

// The same master key gives the same result each time, so the derived key need not be stored and
// the master key itself does not seal this file.
Key storeKey(const Key& masterKey) {
    Key key;
    crypto::hkdfSha256(masterKey.bytes(), Format, key.mutableBytes());
    return key;
}

// Builds the JSON that storeOf reads back; the member names in the two must match.
std::string text(const BrowserStore& store) {
    json::Wiped plain{json::Value::object()};
    std::string secret = box::toBase64(store.own.secretKey.bytes);
    const crypto::WipeOnExit wipeSecret(secret);
    plain.value["own"] = {{"public", box::toBase64(store.own.publicKey)}};
    plain.value["own"]["secret"] = std::move(secret);
    plain.value["browsers"] = json::Value::array();
    for (const AllowedBrowser& browser : store.browsers) {
        plain.value["browsers"].push_back({{"name", browser.name},
                                           {"key", box::toBase64(browser.key)},
                                           {"since", browser.since}});
    }
    plain.value["sites"] = json::Value::array();
    for (const AllowedSite& site : store.sites) {
        plain.value["sites"].push_back(
            {{"site", site.site}, {"title", site.title}, {"user", site.user}});
    }
    return json::text(plain.value);
}

// A member that is a string, or nullopt.
std::optional<std::string> member(const json::Value& object, const char* name) {
    // The object comes from the file and may be of another type, so this is asked before the
    // lookup.
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

template <std::size_t N>
std::optional<std::array<unsigned char, N>> bytesMember(const json::Value& object,
                                                        const char* name) {
    std::optional<std::string> text = member(object, name);
    std::optional<std::array<unsigned char, N>> bytes;
    if (text) {
        bytes = box::fixedFromBase64<N>(*text);
        // The secret key passes through here as well as the public ones, so the base64 copy is
        // wiped in either case.
        crypto::wipe(*text);
    }
    return bytes;
}

// The store in the plain text, or nullopt when it is not one.
std::optional<BrowserStore> storeOf(std::string_view plain) {
    json::Wiped parsed;
    try {
        parsed.value = json::parseObject(plain);
    } catch (const Error&) {
        return std::nullopt;
    }
    const json::Value& value = parsed.value;
    BrowserStore store;
    const auto own = value.find("own");
    if (own == value.end()) {
        return std::nullopt;
    }
    const auto publicKey = bytesMember<box::KeySize>(*own, "public");
    auto secretKey = bytesMember<box::KeySize>(*own, "secret");
    if (!publicKey || !secretKey) {
        return std::nullopt;
    }
    store.own.publicKey = *publicKey;
    store.own.secretKey.bytes = *secretKey;
    // The store has its own copy by now.
    box::wipe(*secretKey);
    const auto browsers = value.find("browsers");
    const auto sites = value.find("sites");
    if (browsers == value.end() || !browsers->is_array() || sites == value.end() ||
        !sites->is_array()) {
        return std::nullopt;
    }
    for (const json::Value& item : *browsers) {
        std::optional<std::string> name = member(item, "name");
        std::optional<std::string> since = member(item, "since");
        const auto key = bytesMember<box::KeySize>(item, "key");
        // One item that lacks a text or has a bad key rejects the whole store, not just that item.
        if (!name || !since || !key) {
            return std::nullopt;
        }
        store.browsers.push_back({std::move(*name), *key, std::move(*since)});
    }
    for (const json::Value& item : *sites) {
        std::optional<std::string> site = member(item, "site");
        std::optional<std::string> title = member(item, "title");
        std::optional<std::string> user = member(item, "user");
        if (!site || !title || !user) {
            return std::nullopt;
        }
        store.sites.push_back({std::move(*site), std::move(*title), std::move(*user)});
    }
    return store;
}

// The file's text: the format's line, then the nonce and the sealed text in base64.
std::string sealed(const BrowserStore& store, const Key& masterKey) {
    std::string plain = text(store);
    const crypto::WipeOnExit wipePlain(plain);
    crypto::GmacNonce nonce{};
    // GCM breaks when a nonce repeats under one key, and the key here is the same at each save, so
    // every sealing draws a new nonce.
    crypto::randomBytes(nonce);
    const Key key = storeKey(masterKey);
    const std::string boxed = crypto::aes256GcmSeal(key.bytes(), nonce, Format, plain);
    std::string bytes(nonce.begin(), nonce.end());
    bytes += boxed;
    return std::string(Format) + "\n" +
           box::toBase64({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}) +
           "\n";
}

// The store in the file's text under the master key; nullopt when it does not open.
std::optional<BrowserStore> opened(std::string_view file, const Key& masterKey) {
    const std::string head = std::string(Format) + "\n";
    // An empty file already fails the first comparison, so back() is not reached on empty text.
    if (file.substr(0, head.size()) != head || file.back() != '\n') {
        return std::nullopt;
    }
    // Drops the first line and the final newline: the head is 25 characters, so a file of 126
    // leaves 126 - 25 - 1 = 100 characters of base64. A file that is just the head gives an empty
    // body, which the next check refuses.
    const std::string_view body = file.substr(head.size(), file.size() - head.size() - 1);
    const std::optional<std::vector<unsigned char>> bytes = box::fromBase64(body);
    if (!bytes || bytes->size() < crypto::GmacNonceSize) {
        return std::nullopt;
    }
    crypto::GmacNonce nonce{};
    std::copy_n(bytes->begin(), nonce.size(), nonce.begin());
    const std::string_view boxed(reinterpret_cast<const char*>(bytes->data()) + nonce.size(),
                                 bytes->size() - nonce.size());
    std::optional<std::string> plain =
        crypto::aes256GcmOpen(storeKey(masterKey).bytes(), nonce, Format, boxed);
    if (!plain) {
        return std::nullopt;
    }
    const crypto::WipeOnExit wipePlain(*plain);
    return storeOf(*plain);
}

BrowserStore freshStore() {
    return BrowserStore{box::newKeyPair(), {}, {}};
}

// The file's bytes, nullopt when none is there; throws VaultError when it cannot be read.
std::optional<std::string> storeFile(const std::string& path) {
    const std::optional<std::uint64_t> size = fileSize(path);
    // Only a path with nothing there counts as no store. Something there without a size, or with
    // one above StoreLimit, throws instead, so that openBrowserStore can give its notice. A file
    // of exactly 4194304 bytes is still read.
    if (!size && !pathExists(path)) {
        return std::nullopt;
    }
    if (!size || *size > StoreLimit) {
        throw VaultError("The file " + path + " is not Tollivar's.");
    }
    return readWholeFile(path);
}

// Both callers hold the exclusive lock. The folder is everything before the path's last slash.
void write(const std::string& path, const BrowserStore& store, const Key& masterKey) {
    const std::string folder = path.substr(0, path.rfind('/'));
    if (!isFolder(folder)) {
        createFolder(folder);
    }
    writeFileAtomically(path, sealed(store, masterKey));
}

} // namespace

std::string browserStorePath(const VaultPaths& paths) {
    return stateFilePath(paths, ".browser");
}

OpenedBrowserStore openBrowserStore(const Vault& vault) {
    const std::string path = browserStorePath(vault.paths());
    std::optional<BrowserStore> store;
    {
        const VaultLock lock(vault.paths(), LockMode::Shared);
        std::optional<std::string> file;
        try {
            file = storeFile(path);
        } catch (const VaultError&) {
            // The file stays as it is until the next save replaces it.
            return {freshStore(), std::string(BrowserStoreNotice)};
        }
        if (!file) {
            return {freshStore(), {}};
        }
        store = opened(*file, vault.key());
    }
    if (!store) {
        return {freshStore(), std::string(BrowserStoreNotice)};
    }
    return {std::move(*store), {}};
}

void saveBrowserStore(const Vault& vault, const BrowserStore& store) {
    const VaultLock lock(vault.paths(), LockMode::Exclusive);
    write(browserStorePath(vault.paths()), store, vault.key());
}

void resealBrowserStore(const VaultPaths& paths, const Key& before, const Key& after) noexcept {
    const std::string path = browserStorePath(paths);
    try {
        const VaultLock lock(paths, LockMode::Exclusive);
        const std::optional<std::string> file = storeFile(path);
        if (!file) {
            return;
        }
        // Read with the old key and written with the new one under a single lock, so no save can
        // come between. A store that does not open falls through to the unlink below, as does one
        // whose writing throws.
        if (const std::optional<BrowserStore> store = opened(*file, before)) {
            write(path, *store, after);
            return;
        }
    } catch (const std::exception&) {
        // Removed below: a store the new master key cannot open is of no use.
    }
    ::unlink(path.c_str());
}

} // namespace tollivar
