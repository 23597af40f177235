// Which entries belong to a web page: pages' addresses taken apart, entries' URL: lines and
// titles held against them (sub-domains, schemes, ports, look-alike names), their order,
// and the URL: line a remembered site adds.
#include "entries/SiteMatch.h"

#include <gtest/gtest.h>

using namespace tollivar::sites;

namespace {

Page page(const char* url) {
    const std::optional<Page> taken = pageOf(url);
    if (!taken) {
        ADD_FAILURE() << url << " has no page";
        return {};
    }
    return *taken;
}

// The words of how the entry matched the page, or "" when it does not.
std::string why(const char* url, const char* title, const char* notes) {
    const std::optional<SiteMatch> match = matchEntry(page(url), title, notes);
    return match ? whyMatched(*match) : "";
}

} // namespace

TEST(SiteMatch, TakesPagesAddressesApart) {
    struct Row {
        const char* url;
        const char *scheme, *host;
        int port;
        const char *domain, *origin;
    };
    for (const Row& row : {
             Row{"https://GitHub.com./login?next=%2F#top", "https", "github.com", 443, "github.com",
                 "https://github.com"},
             Row{"http://gist.github.com:8080/", "http", "gist.github.com", 8080, "github.com",
                 "http://gist.github.com:8080"},
             Row{"https://github.com:443/", "https", "github.com", 443, "github.com",
                 "https://github.com"},
             Row{"https://github.com/search?q=100%", "https", "github.com", 443, "github.com",
                 "https://github.com"},
             Row{"https://user:secret@www.bbc.co.uk/news", "https", "www.bbc.co.uk", 443,
                 "bbc.co.uk", "https://www.bbc.co.uk"},
             Row{"https://bücher.de/", "https", "xn--bcher-kva.de", 443, "xn--bcher-kva.de",
                 "https://xn--bcher-kva.de"},
             Row{"https://login.github.test/", "https", "login.github.test", 443, "github.test",
                 "https://login.github.test"},
             Row{"https://bob.github.io/", "https", "bob.github.io", 443, "bob.github.io",
                 "https://bob.github.io"},
             Row{"http://localhost:3000/app", "http", "localhost", 3000, "localhost",
                 "http://localhost:3000"},
             Row{"http://10.0.0.1/", "http", "10.0.0.1", 80, "10.0.0.1", "http://10.0.0.1"},
             Row{"http://[::1]:8080/", "http", "::1", 8080, "::1", "http://[::1]:8080"},
         }) {
        SCOPED_TRACE(row.url);
        const std::optional<Page> taken = pageOf(row.url);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->scheme, row.scheme);
        EXPECT_EQ(taken->host, row.host);
        EXPECT_EQ(taken->port, row.port);
        EXPECT_EQ(taken->domain, row.domain);
        EXPECT_EQ(taken->origin, row.origin);
    }
    for (const char* none :
         {"file:///home/me/page.html", "chrome://settings", "chrome-extension://abc/popup.html",
          "about:blank", "data:text/html,hi", "javascript:alert(1)", "ftp://github.com/",
          "http:///path", "https://", "https://github.com:99999/", "https://my bank/", "",
          "not an address", "github.com"}) {
        SCOPED_TRACE(none);
        EXPECT_FALSE(pageOf(none));
    }
}

TEST(SiteMatch, MatchesUrlLinesAndTitlesOfThePagesSite) {
    struct Row {
        const char *url, *title, *notes;
        const char* why; // "" for no match
    };
    const char* const line = "URL: https://github.com in its notes";
    const char* const title = "its title is github.com";
    for (const Row& row : {
             // A URL: line as written: any letter case, spaces, any line break, a path.
             Row{"https://github.com/login", "", "URL: https://github.com", line},
             Row{"https://github.com/", "", "  url:https://github.com/login?x=1  ",
                 "URL: https://github.com/login?x=1 in its notes"},
             Row{"https://github.com/", "", "first\x1FURL: https://github.com\x1Flast", line},
             Row{"https://github.com/", "", "first\nURL: https://github.com", line},
             Row{"https://github.com/", "", "first\r\nURL: https://github.com\r\nlast", line},
             Row{"https://github.com/", "", "URL: github.com/login",
                 "URL: github.com/login in its notes"},
             Row{"https://github.com/", "", "see URL: https://github.com", ""},
             Row{"https://github.com/", "", "URL:", ""},
             Row{"https://github.com/", "", "URL: mailto:help@github.com", ""},
             Row{"https://github.com/", "", "URL: ftp://github.com", ""},
             // Titles: host names only, in any letter case.
             Row{"https://github.com/", "github.com", "", title},
             Row{"https://github.com/", "GitHub.com.", "", "its title is GitHub.com."},
             Row{"https://github.com/", "GitHub", "", ""},
             Row{"https://github.com/", "github", "", ""},
             Row{"https://github.com/", "My bank", "", ""},
             Row{"https://github.com/", "github.com/login", "", ""},
             // Sub-domains: www. and the bare domain cover all; any other names one host.
             Row{"https://api.github.com/", "", "URL: https://github.com", line},
             Row{"https://api.github.com/", "", "URL: https://www.github.com",
                 "URL: https://www.github.com in its notes"},
             Row{"https://api.github.com/", "github.com", "", title},
             Row{"https://gist.github.com/", "", "URL: https://gist.github.com",
                 "URL: https://gist.github.com in its notes"},
             Row{"https://github.com/", "", "URL: https://gist.github.com", ""},
             Row{"https://api.github.com/", "gist.github.com", "", ""},
             Row{"https://news.bbc.co.uk/", "bbc.co.uk", "", "its title is bbc.co.uk"},
             Row{"https://bob.github.io/", "", "URL: https://alice.github.io", ""},
             Row{"https://bob.github.io/", "", "URL: https://github.io", ""},
             // Never a look-alike name.
             Row{"https://github.com.evil.example/", "github.com", "URL: https://github.com", ""},
             Row{"https://notgithub.com/", "github.com", "URL: https://github.com", ""},
             Row{"https://github.com/", "", "URL: https://github.com.evil.example", ""},
             // The names the browser tests use, under an unknown top-level domain.
             Row{"https://github.test/", "github.test", "", "its title is github.test"},
             Row{"https://login.github.test/", "", "URL: https://github.test",
                 "URL: https://github.test in its notes"},
             Row{"https://github.test.evil.test/", "github.test", "URL: https://github.test", ""},
             Row{"https://notgithub.test/", "github.test", "URL: https://github.test", ""},
             Row{"https://github.test/", "", "URL: https://login.github.test", ""},
             // Schemes: https fills only https; http, none, and titles fill both.
             Row{"http://github.com/", "", "URL: https://github.com", ""},
             Row{"http://github.com/", "", "URL: http://github.com",
                 "URL: http://github.com in its notes"},
             Row{"https://github.com/", "", "URL: http://github.com",
                 "URL: http://github.com in its notes"},
             Row{"http://github.com/", "", "URL: github.com", "URL: github.com in its notes"},
             Row{"http://github.com/", "github.com", "", title},
             // Ports: one named must be the page's, the scheme's own when the page names none.
             Row{"https://github.com:8443/", "", "URL: https://github.com", line},
             Row{"https://github.com:8443/", "", "URL: https://github.com:8443",
                 "URL: https://github.com:8443 in its notes"},
             Row{"https://github.com/", "", "URL: https://github.com:8443", ""},
             Row{"https://github.com/", "", "URL: https://github.com:443",
                 "URL: https://github.com:443 in its notes"},
             Row{"https://github.com/", "", "URL: http://github.com:80", ""},
             Row{"http://github.com:8080/", "", "URL: github.com:8080",
                 "URL: github.com:8080 in its notes"},
             Row{"http://github.com/", "", "URL: github.com:8080", ""},
             // No registrable domain: the exact host alone.
             Row{"http://localhost:3000/", "", "URL: localhost", "URL: localhost in its notes"},
             Row{"http://app.localhost/", "", "URL: http://localhost", ""},
             Row{"http://localhost/", "localhost", "", ""},
             Row{"http://192.168.1.1/", "", "URL: http://192.168.1.1",
                 "URL: http://192.168.1.1 in its notes"},
             Row{"http://10.0.0.1/", "", "URL: http://0.1", ""},
             Row{"http://[::1]:8080/", "", "URL: http://[::1]:8080",
                 "URL: http://[::1]:8080 in its notes"},
             // International names, written either way.
             Row{"https://xn--bcher-kva.de/", "Bücher.de", "", "its title is Bücher.de"},
             Row{"https://bücher.de/", "", "URL: https://xn--bcher-kva.de",
                 "URL: https://xn--bcher-kva.de in its notes"},
             // The best of several: the exact host, and a URL: line before a title.
             Row{"https://gist.github.com/", "", "URL: https://github.com\x1FURL: gist.github.com",
                 "URL: gist.github.com in its notes"},
             Row{"https://gist.github.com/", "gist.github.com", "URL: https://github.com",
                 "its title is gist.github.com"},
             Row{"https://github.com/", "github.com", "URL: https://github.com", line},
         }) {
        SCOPED_TRACE(std::string(row.url) + " | " + row.title + " | " + row.notes);
        EXPECT_EQ(why(row.url, row.title, row.notes), row.why);
    }
}

TEST(SiteMatch, RanksTheExactHostFirstThenUrlLinesBeforeTitles) {
    const Page gist = page("https://gist.github.com/");
    struct Entry {
        const char *title, *notes;
    };
    int previous = 0;
    for (const Entry& entry : {
             Entry{"", "URL: https://gist.github.com"},
             Entry{"gist.github.com", ""},
             Entry{"", "URL: https://github.com"},
             Entry{"github.com", ""},
         }) {
        SCOPED_TRACE(std::string(entry.title) + entry.notes);
        const std::optional<SiteMatch> match = matchEntry(gist, entry.title, entry.notes);
        ASSERT_TRUE(match);
        if (previous != 0) {
            EXPECT_LT(match->rank, previous);
        }
        previous = match->rank;
    }
}

TEST(SiteMatch, AddsTheOriginsUrlLineUnlessALineMatchesAlready) {
    struct Row {
        const char *url, *notes, *result;
    };
    for (const Row& row : {
             Row{"https://github.com/login", "", "URL: https://github.com"},
             Row{"https://github.com/login", "user: me\x1Fsecond",
                 "user: me\x1Fsecond\x1FURL: https://github.com"},
             Row{"http://github.com:8080/", "URL: https://github.com",
                 "URL: https://github.com\x1FURL: http://github.com:8080"},
             Row{"https://gist.github.com/", "URL: https://github.com", "URL: https://github.com"},
             Row{"https://github.com/", "a\x1Furl: github.com\x1F", "a\x1Furl: github.com\x1F"},
             Row{"https://api.github.com/", "URL: https://gist.github.com",
                 "URL: https://gist.github.com\x1FURL: https://api.github.com"},
         }) {
        SCOPED_TRACE(row.url);
        const Page site = page(row.url);
        const std::string notes = notesWithAddress(row.notes, site);
        EXPECT_EQ(notes, row.result);
        const std::optional<SiteMatch> match = matchEntry(site, "", notes);
        EXPECT_TRUE(match);
    }
}
