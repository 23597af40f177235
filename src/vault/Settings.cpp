#include "vault/Settings.h"

#include "vault/FileIO.h"

#include <QSettings>

namespace tollivar {

namespace {

struct Range {
    const char* key;
    int lowest;
    int highest;
    const char* unit;
};

int readWholeNumber(const QSettings& file, const Range& range, int fallback,
                    const std::string& fileName, std::vector<std::string>& warnings) {
    const QVariant value = file.value(QString::fromLatin1(range.key));
    if (!value.isValid()) {
        return fallback;
    }
    bool whole = false;
    const int number = value.toString().trimmed().toInt(&whole);
    if (whole && number >= range.lowest && number <= range.highest) {
        return number;
    }
    warnings.push_back(fileName + ": " + range.key + " is not a whole number of " + range.unit +
                       " from " + std::to_string(range.lowest) + " to " +
                       std::to_string(range.highest) + ", so " + std::to_string(fallback) +
                       " is used.");
    return fallback;
}

} // namespace

Settings readSettings(const VaultPaths& paths, std::vector<std::string>& warnings) {
    Settings settings;
    const std::string path = paths.dataFile(files::Settings);
    if (!isRegularFile(path)) {
        return settings;
    }
    const QSettings file(QString::fromStdString(path), QSettings::IniFormat);
    settings.idleMinutes = readWholeNumber(file, {"lock/idleMinutes", 0, 24 * 60, "minutes"},
                                           Settings::DefaultIdleMinutes, path, warnings);
    settings.clearSeconds = readWholeNumber(file, {"clipboard/clearSeconds", 1, 3600, "seconds"},
                                            Settings::DefaultClearSeconds, path, warnings);
    return settings;
}

} // namespace tollivar
