/*
 * Plans the import of a password manager's CSV export and writes vault records back out as CSV.
 * planCsvImport finds the layout that fits the header, then a RowMapper takes the rows in turn and
 * adds each to the plan either as an entry or as a skip with its reason. A plan with a refusal has
 * no entries. freelyTitledRecords comes after that and turns the planned entries into joined
 * records under titles given by FreeTitles. csvExportText goes the other way, from stored records
 * to the generic format. Passwords pass through all of this, so copies of them are wiped along the
 * way.
 */
#include "formats/CsvEntries.h"

#include "cipher/Alphabet.h"
#include "entries/FreeTitles.h"
#include "entries/Rules.h"
#include "platform/Crypto.h"
#include "platform/Text.h"
#include "platform/Transliterate.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

namespace tollivar {

namespace {

// A column kept in the notes as "<label>: <value>".
struct Kept {
    // Looked up in the header by this name; where the header lacks the column, or the row's field
    // is empty, no line is added.
    std::string_view column;
    std::string_view label;
};

// Column names are lower case here; a header's are compared without letter case.
struct ExportLayout {
    CsvFormat format;
    std::string_view name;
    std::string_view title;
    // These decide whether a header fits the layout. Columns named elsewhere but not here, such as
    // Chrome's "note" or the "totp" of KeePassXC, may be missing from an export.
    std::vector<std::string_view> required;
    std::string_view titleColumn;
    std::string_view userColumn;
    std::string_view passwordColumn;
    std::string_view notesColumn;
    // Used only to make a title from the host. The URL reaches the notes through kept, so a layout
    // with a URL column names it in both places.
    std::string_view urlColumn;
    std::vector<Kept> kept;
    // Bitwarden's custom fields: lines of "name: value" already, kept as they are.
    std::string_view linesColumn;
    // Bitwarden's item type: only logins are entries.
    std::string_view typeColumn;
};

// In the order they are tried: the generic header's columns are all in KeePassXC's too.
const std::vector<ExportLayout>& formats() {
    // The values go by position, in the order of ExportLayout's members. A header
    // "Title,Username,Password,Notes" fails Bitwarden at "type", Firefox at "url", KeePassXC at
    // "group" and Chrome at "name", and so comes out as generic.
    static const std::vector<ExportLayout> layouts = {
        {CsvFormat::Bitwarden,
         "bitwarden",
         "Bitwarden",
         {"type", "name", "notes", "login_uri", "login_username", "login_password"},
         "name",
         "login_username",
         "login_password",
         "notes",
         "login_uri",
         {{"login_uri", "URL"}, {"folder", "Folder"}, {"login_totp", "TOTP"}},
         "fields",
         "type"},
        {CsvFormat::Firefox,
         "firefox",
         "Firefox",
         {"url", "username", "password", "httprealm", "formactionorigin"},
         "",
         "username",
         "password",
         "",
         "url",
         {{"url", "URL"}, {"httprealm", "HTTP realm"}},
         "",
         ""},
        {CsvFormat::KeePassXC,
         "keepassxc",
         "KeePassXC",
         {"group", "title", "username", "password", "url", "notes"},
         "title",
         "username",
         "password",
         "notes",
         "url",
         {{"url", "URL"}, {"group", "Group"}, {"totp", "TOTP"}},
         "",
         ""},
        {CsvFormat::Chrome,
         "chrome",
         "Chrome",
         {"name", "url", "username", "password"},
         "name",
         "username",
         "password",
         "note",
         "url",
         {{"url", "URL"}},
         "",
         ""},
        {CsvFormat::Generic,
         "generic",
         "generic",
         {"title", "username", "password", "notes"},
         "title",
         "username",
         "password",
         "notes",
         "",
         {},
         "",
         ""},
    };
    return layouts;
}

// Null for Auto, which has no layout; csvFormatTitle makes "any" of it.
const ExportLayout* layoutOf(CsvFormat format) {
    for (const ExportLayout& layout : formats()) {
        if (layout.format == format) {
            return &layout;
        }
    }
    return nullptr;
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    // Changes A to Z alone, whatever the locale, so the bytes of UTF-8 characters pass through as
    // they are.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

std::string knownFormats() {
    return "Tollivar reads the CSV exports of KeePassXC, Bitwarden, Chrome (and the other "
           "Chromium browsers) and Firefox, and the generic format with the header " +
           std::string(GenericCsvHeader) + ".";
}

// A header's column names, trimmed of spaces and lower-cased, and where each first stands.
class Header {
public:
    // Keeps a reference to the names, so the table's first row must outlive the header.
    explicit Header(const std::vector<std::string>& names) : names_(names) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string_view name = names[i];
            while (!name.empty() && name.front() == ' ') {
                name.remove_prefix(1);
            }
            while (!name.empty() && name.back() == ' ') {
                name.remove_suffix(1);
            }
            // try_emplace keeps the first of two equal names: with "Name,name" the column is 0,
            // and the second is never read.
            index_.try_emplace(asciiLower(name), i);
        }
    }

    // The name must be given in lower case, as the index holds it.
    std::optional<std::size_t> find(std::string_view column) const {
        if (column.empty()) {
            return std::nullopt;
        }
        const auto found = index_.find(std::string(column));
        return found == index_.end() ? std::nullopt : std::optional(found->second);
    }

    // The first required column the header lacks, or empty.
    std::string_view missing(const ExportLayout& layout) const {
        // Tried in the layout's order, so a refusal names the first gap. An empty result means the
        // header fits, which works because no required name is empty.
        for (std::string_view column : layout.required) {
            if (!find(column)) {
                return column;
            }
        }
        return {};
    }

    const std::string& spelling(std::size_t i) const { return names_[i]; }
    std::size_t size() const { return names_.size(); }

private:
    const std::vector<std::string>& names_;
    std::unordered_map<std::string, std::size_t> index_;
};

// For titles and user names, which take one line. CRLF becomes a single space, and a lone CR, LF
// or tab becomes one each: "a\r\nb\tc" gives "a b c".
std::string oneLine(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        line += c == '\r' || c == '\n' || c == '\t' ? ' ' : c;
    }
    return line;
}

// For notes: tabs go, while line breaks stay for notesStored to turn into their stored form.
std::string tabsAsSpaces(std::string_view text) {
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    return spaced;
}

// The host of a URL, lower-cased and without a leading "www.":
// "https://user@www.Example.org:8443/x" gives "example.org". Empty when there is none.
std::string hostOf(std::string_view url) {
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos) {
        url.remove_prefix(scheme + 3);
    }
    url = url.substr(0, url.find_first_of("/?#"));
    if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) {
        url.remove_prefix(at + 1);
    }
    // An IPv6 address holds colons itself, so it is taken from between its brackets and not cut at
    // the first colon: "[::1]:8080" gives "::1". If the closing bracket is lacking, the rest is
    // taken.
    if (url.starts_with('[')) {
        url = url.substr(1, url.find(']') == std::string_view::npos ? url.size() - 1
                                                                    : url.find(']') - 1);
    } else {
        url = url.substr(0, url.find(':'));
    }
    std::string host = asciiLower(url);
    if (host.starts_with("www.")) {
        host.erase(0, 4);
    }
    return host;
}

// Needed for a host that becomes a title, since RowMapper::map checks the row's own title before
// newTitle may replace it.
bool storableTitle(std::string_view title) {
    return findOutsideAlphabet(title) == std::string_view::npos &&
           title.find(StoredLineBreak) == std::string_view::npos &&
           title.find(FieldSeparator) == std::string_view::npos;
}

// One name gives "the title"; three give "the title, the user name and the notes".
std::string listed(const std::vector<std::string_view>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
        text += "the ";
        text += names[i];
    }
    return text;
}

// Turns the rows of one format into entries, notes and skips.
class RowMapper {
public:
    RowMapper(const ExportLayout& layout, const Header& header, CsvImportPlan& plan)
        : layout_(layout), header_(header), plan_(plan) {}

    // Each row ends up once, in plan_.skipped or in plan_.entries. The tests run from the row's
    // shape to its contents, and the first that fails gives the reason.
    void map(const csv::Row& row) {
        const std::vector<std::string>& f = row.fields;
        // Read before the field count is tested, which field allows, as it gives an empty string
        // for a row too short. The title is kept as the export spells it, to name the row in
        // messages.
        const std::string source = field(f, layout_.titleColumn);
        // Only notes the skip; map itself has to return after it.
        const auto skip = [&](std::string why) {
            plan_.skipped.push_back({row.number, source, std::move(why)});
        };
        // Must come before unstorableColumn, which indexes the row by the header's columns without
        // testing its size.
        if (f.size() != header_.size()) {
            skip("It has " + std::to_string(f.size()) + " fields where the header has " +
                 std::to_string(header_.size()) + ".");
            return;
        }
        // The layout is asked too, because field gives an empty type for formats without that
        // column, and all their rows would be skipped.
        if (const std::string& type = field(f, layout_.typeColumn);
            !layout_.typeColumn.empty() && type != "login") {
            skip("It is a Bitwarden item of type \"" + type + "\"; only logins are imported.");
            return;
        }
        if (std::string why = unstorableColumn(f); !why.empty()) {
            skip(std::move(why));
            return;
        }

        const std::string& password = field(f, layout_.passwordColumn);
        // The password is tested as it stands, while title, user name and notes are first
        // rewritten in ASCII.
        if (const std::size_t bad = findOutsideAlphabet(password); bad != std::string::npos) {
            skip(secretOutsideAlphabetMessage("password", password, bad) +
                 " A password is never changed, so the entry was left out.");
            return;
        }

        const std::string& title = field(f, layout_.titleColumn);
        const std::string& user = field(f, layout_.userColumn);
        const std::string notes = composeNotes(f);
        // Line breaks and tabs become spaces first, so that a title or user name with them is kept
        // on one line and not refused for them.
        const std::string asciiTitle = ascii_(oneLine(title));
        const std::string asciiUser = ascii_(oneLine(user));
        const std::string asciiNotes = ascii_(tabsAsSpaces(notes));
        const std::string storedNotes = notesStored(asciiNotes);
        // The notes are tested in their stored form, since that is what goes into the record.
        for (const auto& [name, text] :
             {std::pair{"title", &asciiTitle}, std::pair{"user name", &asciiUser},
              std::pair{"notes", &storedNotes}}) {
            if (const std::size_t bad = findOutsideAlphabet(*text); bad != std::string::npos) {
                skip(outsideAlphabetMessage(name, *text, bad));
                return;
            }
            // Only a transliteration could have made one, but a record holding it would
            // come apart.
            if (text->find(FieldSeparator) != std::string::npos) {
                skip(rules::message({rules::Reason::HoldsFieldSeparator, name, {}}));
                return;
            }
        }
        // The notes are compared before notesStored, as the stored form of their line breaks would
        // otherwise count as a change in every note of several lines.
        std::vector<std::string_view> changed;
        for (const auto& [name, before, after] :
             {std::tuple{"title", &title, &asciiTitle}, std::tuple{"user name", &user, &asciiUser},
              std::tuple{"notes", &notes, &asciiNotes}}) {
            if (*before != *after) {
                changed.push_back(name);
            }
        }
        if (!changed.empty()) {
            plan_.ascii.push_back(
                {row.number, source, listed(changed) + " written with ASCII letters"});
        }
        // The fields stand in the record's order: title, user name, password, notes.
        // freelyTitledRecords takes the first as the title, and csvExportText reads them back by
        // the same positions.
        plan_.entries.push_back(
            {row.number,
             source,
             {newTitle(asciiTitle, f, row.number), asciiUser, password, storedNotes}});
    }

private:
    // Gives an empty string for a column the layout or the header lacks, so callers need no test
    // of their own. The result refers to the row or to the shared empty string, and is good as
    // long as the row is.
    const std::string& field(const std::vector<std::string>& f, std::string_view column) const {
        static const std::string none;
        const std::optional<std::size_t> i = header_.find(column);
        return i && *i < f.size() ? f[*i] : none;
    }

    // The field separator, or a unit separator (which stands for a line break once stored),
    // in any column an entry takes.
    std::string unstorableColumn(const std::vector<std::string>& f) const {
        // Tested on the fields as they came. A field separator would split the record in the wrong
        // place, and a U+001F would later show as a line break the export never had. Columns the
        // layout does not use may hold either, as they are not imported.
        std::vector<std::string_view> used = {layout_.titleColumn, layout_.userColumn,
                                              layout_.passwordColumn, layout_.notesColumn,
                                              layout_.linesColumn};
        for (const Kept& kept : layout_.kept) {
            used.push_back(kept.column);
        }
        for (std::string_view column : used) {
            const std::optional<std::size_t> i = header_.find(column);
            if (!i) {
                continue;
            }
            // The message names the column as the header has it, in lower case but with its
            // spaces.
            const std::string name = asciiLower(header_.spelling(*i));
            if (f[*i].find(FieldSeparator) != std::string::npos) {
                return rules::message({rules::Reason::HoldsFieldSeparator, name, {}});
            }
            if (f[*i].find(StoredLineBreak) != std::string::npos) {
                return "The " + name + (name == "notes" ? " hold" : " holds") +
                       " the control character U+001F, which Tollivar keeps for the line "
                       "breaks of notes.";
            }
        }
        return {};
    }

    // The notes, then each kept column that is not empty as "<label>: <value>", then the
    // custom fields, one a line.
    std::string composeNotes(const std::vector<std::string>& f) const {
        std::string notes = field(f, layout_.notesColumn);
        // The line break goes in front, and only when something stands before it, so notes never
        // start with an empty line.
        const auto line = [&](std::string_view text) {
            if (!notes.empty()) {
                notes += '\n';
            }
            notes += text;
        };
        for (const Kept& kept : layout_.kept) {
            if (const std::string& value = field(f, kept.column); !value.empty()) {
                line(std::string(kept.label) + ": " + value);
            }
        }
        if (const std::string& lines = field(f, layout_.linesColumn); !lines.empty()) {
            line(lines);
        }
        return notes;
    }

    // A title of TitleMinimum to TitleMaximum characters: the row's, else the URL's host,
    // else "Entry <row>".
    std::string newTitle(const std::string& asciiTitle, const std::vector<std::string>& f,
                         std::size_t row) {
        std::string title = asciiTitle;
        // A Firefox row has no title column, so it always comes this way. Row 5 without a usable
        // host becomes "Entry 5", by the numbering in which the header is row 1. Two logins for
        // one site get the same host as title here; telling them apart is left to
        // freelyTitledRecords.
        if (title.size() < rules::TitleMinimum) {
            std::string host = ascii_(hostOf(field(f, layout_.urlColumn)));
            title = host.size() >= rules::TitleMinimum && storableTitle(host)
                        ? std::move(host)
                        : "Entry " + std::to_string(row);
        }
        if (title.size() > rules::TitleMaximum) {
            title.resize(rules::TitleMaximum);
        }
        return title;
    }

    const ExportLayout& layout_;
    const Header& header_;
    CsvImportPlan& plan_;
    AsciiTransliterator ascii_;
};

} // namespace

// Names are matched exactly, in lower case. Nothing is returned for an unknown name, which differs
// from Auto for "auto".
std::optional<CsvFormat> csvFormatNamed(std::string_view name) {
    if (name == "auto") {
        return CsvFormat::Auto;
    }
    for (const ExportLayout& layout : formats()) {
        if (layout.name == name) {
            return layout.format;
        }
    }
    return std::nullopt;
}

std::string_view csvFormatTitle(CsvFormat format) {
    const ExportLayout* layout = layoutOf(format);
    return layout != nullptr ? layout->title : "any";
}

// The fields hold the passwords as plain text until the plan is dropped.
CsvImportPlan::~CsvImportPlan() {
    for (CsvEntry& entry : entries) {
        crypto::wipe(entry.fields);
    }
}

CsvImportPlan planCsvImport(const csv::Table& table, CsvFormat format) {
    CsvImportPlan plan;
    // A file that cannot be imported is told through refusal, not thrown. The test also guards
    // front() and the subtraction of the header row below.
    if (table.rows.empty()) {
        plan.refusal = "The file is empty: it has no header line. " + knownFormats();
        return plan;
    }
    const Header header(table.rows.front().fields);
    const ExportLayout* layout = nullptr;
    if (format == CsvFormat::Auto) {
        const auto& all = formats();
        // The first layout with no column missing wins, so the order in formats() decides between
        // layouts that both fit.
        const auto found = std::find_if(all.begin(), all.end(), [&](const ExportLayout& each) {
            return header.missing(each).empty();
        });
        if (found == all.end()) {
            plan.refusal = "The file's first line is not the header of an export Tollivar "
                           "knows. " +
                           knownFormats();
            return plan;
        }
        layout = &*found;
    } else {
        // The pointer is used untested: Auto was dealt with above, so each other CsvFormat needs
        // its layout in formats(). A format asked for by name is held to its own columns alone,
        // even where another would fit better.
        layout = layoutOf(format);
        if (const std::string_view missing = header.missing(*layout); !missing.empty()) {
            plan.refusal = "The file's first line is not the header of a " +
                           std::string(layout->title) + " export: it has no column \"" +
                           std::string(missing) + "\".";
            return plan;
        }
    }
    plan.format = layout->format;
    // Counts the rows below the header, skipped ones included.
    plan.rows = table.rows.size() - 1;
    RowMapper mapper(*layout, header, plan);
    for (std::size_t i = 1; i < table.rows.size(); ++i) {
        mapper.map(table.rows[i]);
    }
    return plan;
}

std::vector<std::string> freelyTitledRecords(const CsvImportPlan& plan,
                                             std::unordered_set<std::string>& taken,
                                             std::vector<CsvTitleChange>& renamed) {
    FreeTitles titles(taken);
    std::vector<std::string> records;
    records.reserve(plan.entries.size());
    for (const CsvEntry& entry : plan.entries) {
        const std::string& wanted = entry.fields[0];
        const std::string title = titles.give(wanted, text::lowerCase(wanted));
        // Compared with the export's title and not with wanted, so that a title made up, cut short
        // or put into ASCII by RowMapper is reported too, not just one changed because it was
        // taken.
        if (title != entry.sourceTitle) {
            renamed.push_back({entry.row, entry.sourceTitle, title});
        }
        // The plan is const, so the title is set in a copy, which holds the password and is wiped
        // once joined. The records returned still hold it.
        FieldList fields = entry.fields;
        fields[0] = title;
        records.push_back(joinFields(fields));
        crypto::wipe(fields);
    }
    return records;
}

std::string csvExportText(const std::vector<std::string>& records) {
    // Room for the worst case first (every character a quote, doubled), so that the text,
    // passwords and all, is never moved and left behind.
    std::size_t room = GenericCsvHeader.size() + 2;
    for (const std::string& record : records) {
        // Four quoted fields add eight quotes, three commas and a CRLF, 13 characters, which the
        // 16 cover.
        room += 2 * record.size() + 16;
    }
    std::string out;
    out.reserve(room);
    out += GenericCsvHeader;
    out += "\r\n";
    for (const std::string& record : records) {
        const std::vector<std::string_view> pieces = text::split(record, FieldSeparator);
        // A record with fewer than three fields leaves the rest of these empty, and the row still
        // gets its four columns.
        std::array<std::string_view, 3> first{};
        for (std::size_t i = 0; i < first.size() && i < pieces.size(); ++i) {
            first[i] = pieces[i];
        }
        std::string notes;
        if (pieces.size() > 3) {
            // Takes all from the fourth field to the record's end, so a separator inside the notes
            // is kept. With "|" for the separator, "Mail|me|pw|a|b" has its fourth piece at offset
            // 11, and the notes are "a|b", not "a".
            notes = notesShown(
                record.substr(static_cast<std::size_t>(pieces[3].data() - record.data())));
        }
        const std::array<std::string_view, 4> row{first[0], first[1], first[2], notes};
        csv::appendRow(out, row);
        // Wiped only after appendRow, because row refers to it.
        crypto::wipe(notes);
    }
    return out;
}

} // namespace tollivar
