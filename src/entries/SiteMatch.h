#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which entries belong to a web page. Entries have no address field: an entry belongs to a
// site when a "URL: <address>" line of its notes, or its title, names it. One matcher for
// the browser extension and for auto-type.
namespace tollivar::sites {

// A page's address as the browser reported it, taken apart. Only http and https pages with
// a host have one.
struct Page {
    std::string scheme; // "https" or "http"
    std::string host;   // lower case, no trailing dot
    int port = 0;       // the address's port, or the scheme's own
    std::string domain; // the registrable domain (github.com for gist.github.com), else host
    std::string origin; // scheme://host[:port], as a URL: line would name it
};
std::optional<Page> pageOf(std::string_view url);

// How an entry matched: by a URL: line, or by its title being a host name. Higher ranks are
// better matches (the exact host before the registrable domain).
struct SiteMatch {
    bool byTitle = false;
    std::string address; // the URL: line's address, or the title
    int rank = 0;
};
// The best match of the entry's URL: lines and title, nothing when none names the page's
// site; notes as stored (line breaks as U+001F) or shown.
std::optional<SiteMatch> matchEntry(const Page& page, std::string_view title,
                                    std::string_view notes);

// Why, in words: "URL: https://github.com in its notes", "its title is github.com".
std::string whyMatched(const SiteMatch& match);

// The notes (as stored) with a URL: line for the page's origin added at the end, or as they
// are when a line of theirs matches the page already.
std::string notesWithAddress(std::string_view notes, const Page& page);

} // namespace tollivar::sites
