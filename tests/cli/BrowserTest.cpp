// tollivar-cli browser: the browsers and sites this computer allowed, listed and revoked.
#include "CliRunner.h"

#include "vault/BrowserStore.h"
#include "vault/Vault.h"

using namespace tollivar;
using tollivar::testing::CliHome;
using tollivar::testing::CliRun;
using tollivar::testing::EngineAt;

namespace {

// A store as the desktop program leaves it after one browser was allowed and one site filled.
void allowOneOfEach(const CliHome& home) {
    // Redirects this process only until the helper returns; the command-line runs get their home
    // from their own environment.
    const EngineAt engine(home);
    const std::optional<Vault> vault = Vault::signIn(CliHome::User, CliHome::Password).vault;
    // A failed assertion leaves only this helper. The calling test goes on, and its check of the
    // listing then fails too.
    ASSERT_TRUE(vault);
    BrowserStore store = openBrowserStore(*vault).store;
    store.browsers.push_back({"Chromium", box::newKeyPair().publicKey, "2027-01-04T10:20:30Z"});
    store.sites.push_back({"github.com", "GitHub", "octo"});
    saveBrowserStore(*vault, store);
}

} // namespace

TEST(CliBrowser, ListsWhatWasAllowedNumberedAndRevokesOneByItsNumber) {
    CliHome home;
    const CliRun empty = home.signedIn({"browser"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "No browser is allowed to ask for logins on this computer.\n"
                         "No entry is allowed to fill a site yet.\n");

    allowOneOfEach(home);
    // The listing shows just the date part of the stored time, and the numbers run on from the
    // browsers into the sites, so the only site is 2.
    const CliRun listed = home.signedIn({"browser", "--list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "Browsers allowed to ask for logins:\n"
                          "  1  Chromium, allowed 2027-01-04\n"
                          "Entries allowed to fill sites:\n"
                          "  2  github.com fills GitHub (octo)\n");

    // With two items, 0 and 3 lie just outside the range. "2x" must not be read as 2, which would
    // revoke the site.
    for (const char* number : {"0", "3", "two", "2x"}) {
        const CliRun refused = home.signedIn({"browser", "--revoke", number});
        EXPECT_NE(refused.status, 0) << number;
        EXPECT_NE(refused.err.find("tollivar-cli browser lists them"), std::string::npos)
            << refused.err;
    }
    const CliRun revoked = home.signedIn({"browser", "--revoke", "2"});
    EXPECT_EQ(revoked.status, 0) << revoked.err;
    EXPECT_EQ(revoked.out, "Revoked: github.com fills GitHub (octo). The browser asks again "
                           "before it fills.\n");
    // A fresh process reads the store again, so this shows that the revocation was saved and that
    // the browser, number 1, was left alone.
    EXPECT_EQ(home.signedIn({"browser"}).out, "Browsers allowed to ask for logins:\n"
                                              "  1  Chromium, allowed 2027-01-04\n"
                                              "No entry is allowed to fill a site yet.\n");
}
