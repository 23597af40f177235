#include "vault/Settings.h"

#include "platform/FileIO.h"
#include "platform/Text.h"

#include <glib.h>

#include <charconv>
#include <memory>

namespace tollivar {

namespace {

// Of a line quoted from the file in a warning, so that each warning is a line.
constexpr std::size_t MostOfAQuote = 120;

struct Range {
    const char* group;
    const char* key;
    int lowest;
    int highest;
    const char* unit;
};

struct KeyFileFree {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

struct GFree {
    void operator()(void* memory) const { g_free(memory); }
};

// A whole number and nothing else but the blanks around it.
bool parseWholeNumber(std::string_view text, int& number) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return false;
    }
    text = text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end;
}

int readWholeNumber(GKeyFile* file, const Range& range, int fallback, const std::string& fileName,
                    std::vector<std::string>& warnings) {
    const std::unique_ptr<char, GFree> value(
        g_key_file_get_value(file, range.group, range.key, nullptr));
    if (!value) {
        return fallback;
    }
    int number = 0;
    if (parseWholeNumber(value.get(), number) && number >= range.lowest &&
        number <= range.highest) {
        return number;
    }
    warnings.push_back(fileName + ": " + range.group + "/" + range.key +
                       " is not a whole number of " + range.unit + " from " +
                       std::to_string(range.lowest) + " to " + std::to_string(range.highest) +
                       ", so " + std::to_string(fallback) + " is used.");
    return fallback;
}

bool readTrueOrFalse(GKeyFile* file, const char* group, const char* key, bool fallback,
                     const std::string& fileName, std::vector<std::string>& warnings) {
    const std::unique_ptr<char, GFree> value(g_key_file_get_value(file, group, key, nullptr));
    if (!value) {
        return fallback;
    }
    std::string_view text(value.get());
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string_view::npos
               ? std::string_view()
               : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    if (text == "true" || text == "false") {
        return text == "true";
    }
    warnings.push_back(fileName + ": " + group + "/" + key + " is not true or false, so " +
                       (fallback ? "true" : "false") + " is used.");
    return fallback;
}

// The text without its comments: from a ';' or '#' to the end of its line, as INI files
// commonly write them (key files themselves know only whole-line '#' comments). No value
// here holds either character.
std::string withoutComments(std::string_view text) {
    // Copied piece by piece rather than erased in place, so that a file of many comments
    // costs one pass.
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t mark = text.find_first_of(";#", at);
        kept.append(text.substr(at, mark - at));
        if (mark == std::string_view::npos) {
            break;
        }
        at = text.find('\n', mark); // the line break stays
    }
    return kept;
}

} // namespace

Settings readSettings(const VaultPaths& paths, std::vector<std::string>& warnings) {
    Settings settings;
    const std::string path = paths.dataFile(files::Settings);
    if (!isRegularFile(path)) {
        return settings;
    }
    const KeyFile file(g_key_file_new());
    GError* error = nullptr;
    const std::string text = withoutComments(readWholeFile(path));
    if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &error)) {
        // glib quotes the line it stopped at, which may be the whole file.
        warnings.push_back(path + " could not be read (" +
                           text::withControlsShown(error->message, MostOfAQuote) +
                           "), so the defaults are used.");
        g_error_free(error);
        return settings;
    }
    settings.idleMinutes =
        readWholeNumber(file.get(), {"lock", "idleMinutes", 0, 24 * 60, "minutes"},
                        Settings::DefaultIdleMinutes, path, warnings);
    settings.clearSeconds =
        readWholeNumber(file.get(), {"clipboard", "clearSeconds", 1, 3600, "seconds"},
                        Settings::DefaultClearSeconds, path, warnings);
    settings.rememberUserName = readTrueOrFalse(file.get(), "signIn", "rememberUserName",
                                                settings.rememberUserName, path, warnings);
    return settings;
}

} // namespace tollivar
