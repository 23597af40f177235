#include "entries/SiteMatch.h"

#include "entries/Entry.h"
#include "platform/PublicSuffix.h"
#include "platform/Text.h"
#include "platform/Url.h"

#include <algorithm>
#include <cctype>

namespace tollivar::sites {

namespace {

enum Level { None = 0, SameDomain = 1, SameHost = 2 };

// How closely an address names the page's site. An address of a sub-domain other than
// www. names that host alone; one without a registrable domain (localhost, an IP) too.
Level levelOf(const url::Address& address, const Page& page) {
    const bool schemeFits = address.scheme == "https"
                                ? page.scheme == "https"
                                : address.scheme.empty() || address.scheme == "http";
    if (!schemeFits || (address.port != -1 && address.port != page.port)) {
        return None;
    }
    if (address.host == page.host) {
        return SameHost;
    }
    const std::optional<std::string> domain = domains::registrable(address.host);
    const bool wholeDomain =
        domain && (address.host == *domain || address.host == "www." + *domain);
    return wholeDomain && *domain == page.domain ? SameDomain : None;
}

// At the same level a URL: line ranks above a title.
int rankOf(Level level, bool byTitle) {
    return level == None ? 0 : 2 * level - (byTitle ? 1 : 0);
}

std::string_view trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The address of a "URL: <address>" line, the label in any letter case.
std::optional<std::string_view> addressOfLine(std::string_view line) {
    line = trimmed(line);
    constexpr std::string_view Label = "url:";
    const auto sameLetter = [](char label, char c) {
        return std::tolower(static_cast<unsigned char>(c)) == label;
    };
    if (line.size() <= Label.size() ||
        !std::equal(Label.begin(), Label.end(), line.begin(), sameLetter)) {
        return std::nullopt;
    }
    return trimmed(line.substr(Label.size()));
}

// The best of the notes' URL: lines for the page.
std::optional<SiteMatch> bestLine(const Page& page, std::string_view notes) {
    std::optional<SiteMatch> best;
    const std::string stored = notesStored(notes);
    for (const std::string_view line : text::split(stored, std::string_view(&StoredLineBreak, 1))) {
        const std::optional<std::string_view> written = addressOfLine(line);
        const std::optional<url::Address> address =
            written ? url::parseWritten(*written) : std::nullopt;
        const int rank = address ? rankOf(levelOf(*address, page), false) : 0;
        if (rank > 0 && (!best || rank > best->rank)) {
            best = SiteMatch{false, std::string(*written), rank};
        }
    }
    return best;
}

} // namespace

std::optional<Page> pageOf(std::string_view url) {
    const std::optional<url::Address> address = url::parse(url);
    if (!address || (address->scheme != "https" && address->scheme != "http")) {
        return std::nullopt;
    }
    Page page;
    page.scheme = address->scheme;
    page.host = address->host;
    page.port = address->port != -1 ? address->port : address->schemePort;
    page.domain = domains::registrable(page.host).value_or(page.host);
    page.origin = url::origin(*address);
    return page;
}

std::optional<SiteMatch> matchEntry(const Page& page, std::string_view title,
                                    std::string_view notes) {
    std::optional<SiteMatch> best = bestLine(page, notes);
    // A title names a site only when it is a host name with a dot: not "GitHub", "My bank".
    const std::optional<std::string> host = url::hostName(title);
    if (host && host->find('.') != std::string::npos) {
        const int rank = rankOf(levelOf(url::Address{"", *host}, page), true);
        if (rank > 0 && (!best || rank > best->rank)) {
            best = SiteMatch{true, std::string(title), rank};
        }
    }
    return best;
}

std::string whyMatched(const SiteMatch& match) {
    return match.byTitle ? "its title is " + match.address
                         : "URL: " + match.address + " in its notes";
}

std::string notesWithAddress(std::string_view notes, const Page& page) {
    if (bestLine(page, notes)) {
        return std::string(notes);
    }
    std::string added(notes);
    if (!added.empty()) {
        added += StoredLineBreak;
    }
    return added + "URL: " + page.origin;
}

} // namespace tollivar::sites
