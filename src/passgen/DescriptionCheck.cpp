/*
 * Decides whether a title must be refused, by its length and by a search of the stored titles that
 * ignores case. The entries file must exist, even for a title whose length alone would refuse it.
 */
#include "passgen/PassGen.h"

#include "cipher/Errors.h"
#include "cipher/Text.h"
#include "vault/FileHandling.h"
#include "vault/FileIO.h"
#include "vault/RecordFile.h"

#include <QFileInfo>

#include <algorithm>

namespace PassGen {

bool DescriptionCheck(std::string_view description, const tollivar::Key& key) {
    constexpr std::size_t minimum_size = 3;
    constexpr std::size_t maximum_size = 30;
    // Counts code points, not bytes, so a letter that takes two bytes in UTF-8 counts once.
    const std::size_t length = tollivar::text::codePointCount(description);
    const std::string entries = FileHandling::HomeDir("Data3.dat");
    const QFileInfo file(QString::fromStdString(entries));
    if (!file.isFile()) {
        throw tollivar::VaultError("The file \"" + entries + "\" is missing.");
    }
    // An empty vault needs no reading for a title of a comfortable length.
    if (tollivar::holdsNoRecords(entries) && length > minimum_size && length < maximum_size) {
        return false;
    }
    const std::string wanted = tollivar::text::lowerCase(description);
    const std::vector<std::string> titles = tollivar::readTitles(entries, key);
    const bool inUse = std::any_of(titles.begin(), titles.end(), [&](const std::string& title) {
        return tollivar::text::lowerCase(title) == wanted;
    });
    // Lengths of exactly 3 and 30 are accepted here. The shortcut above excludes them, so they
    // take the full search even in an empty vault, with the same result.
    return length < minimum_size || length > maximum_size || inUse;
}

} // namespace PassGen
