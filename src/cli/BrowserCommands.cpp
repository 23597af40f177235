/*
 * Lists the browsers and sites allowed to fill logins, or revokes one of them, after signing in.
 * Both paths work on the store opened from the session's vault and number it alike: browsers from
 * 1, then sites carrying on from there, so a number read from the list names the same row for
 * --revoke. Revoking erases that row and saves the store; listing ends without saving.
 */
#include "cli/Commands.h"
#include "cli/SignIn.h"
#include "cli/Status.h"

#include "platform/Errors.h"
#include "vault/BrowserStore.h"

#include <string>

namespace tollivar::cli {

namespace {

std::string browserLine(const AllowedBrowser& browser) {
    return browser.name + ", allowed " + browser.since.substr(0, 10);
}

std::string siteLine(const AllowedSite& site) {
    return site.site + " fills " + site.title + (site.user.empty() ? "" : " (" + site.user + ")");
}

} // namespace

int browserCommand(const Arguments& args, Input& input) {
    const Session session = signIn(input);
    OpenedBrowserStore opened = openBrowserStore(session.vault);
    if (!opened.notice.empty()) {
        warn(opened.notice);
    }
    BrowserStore& store = opened.store;
    const std::size_t count = store.browsers.size() + store.sites.size();
    if (const std::optional<std::string> revoke = args.value("--revoke")) {
        std::size_t number = 0;
        // Nine digits at most, 999999999, fit an unsigned long, so std::stoul cannot overflow; an
        // empty, signed or longer text leaves number at 0 and is refused below like a number past
        // the end.
        const bool digits = !revoke->empty() && revoke->size() < 10 &&
                            revoke->find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            number = std::stoul(*revoke);
        }
        if (number == 0 || number > count) {
            throw Error("There is no connection numbered " + *revoke +
                        ": tollivar-cli browser lists them with their numbers.");
        }
        if (number <= store.browsers.size()) {
            const auto at = store.browsers.begin() + static_cast<std::ptrdiff_t>(number - 1);
            // Said before the erase, which invalidates the iterator.
            say("Revoked: " + browserLine(*at) + ". It must be allowed again to ask for logins.");
            store.browsers.erase(at);
        } else {
            // With two browsers, number 3 gives 3 - 1 - 2 = 0, the first site.
            const auto at = store.sites.begin() +
                            static_cast<std::ptrdiff_t>(number - 1 - store.browsers.size());
            say("Revoked: " + siteLine(*at) + ". The browser asks again before it fills.");
            store.sites.erase(at);
        }
        saveBrowserStore(session.vault, store);
        return Success;
    }
    say(store.browsers.empty() ? "No browser is allowed to ask for logins on this computer."
                               : "Browsers allowed to ask for logins:");
    std::size_t number = 0;
    for (const AllowedBrowser& browser : store.browsers) {
        say("  " + std::to_string(++number) + "  " + browserLine(browser));
    }
    say(store.sites.empty() ? "No entry is allowed to fill a site yet."
                            : "Entries allowed to fill sites:");
    for (const AllowedSite& site : store.sites) {
        say("  " + std::to_string(++number) + "  " + siteLine(site));
    }
    return Success;
}

} // namespace tollivar::cli
