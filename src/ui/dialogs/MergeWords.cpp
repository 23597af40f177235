/*
 * Turns a merge result into markup: a summary line, then a bullet for each plain addition and each
 * rename. Titles are escaped as they are quoted, so markup characters in them show as text.
 */
#include "ui/dialogs/MergeWords.h"

#include "ui/widgets/Markup.h"

#include <set>

namespace tollivar::ui {

namespace {

QString quoted(const std::string& title) {
    return QStringLiteral("\u201c") + markup::escape(QString::fromStdString(title)) +
           QStringLiteral("\u201d");
}

QString entries(std::size_t count) {
    return count == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(count);
}

} // namespace

QString mergedWords(const MergeResult& result) {
    // added names a renamed entry too, under its new title.
    std::set<std::string, std::less<>> newTitles;
    for (const CsvTitleChange& change : result.renamed) {
        newTitles.insert(change.to);
    }
    QStringList lines;
    for (const std::string& title : result.added) {
        if (!newTitles.contains(title)) {
            lines.append(QStringLiteral("\u2022 ") + quoted(title));
        }
    }
    for (const CsvTitleChange& change : result.renamed) {
        lines.append(QStringLiteral("\u2022 ") + quoted(change.from) + QStringLiteral(" \u2192 ") +
                     quoted(change.to));
    }
    // Skipped entries alone still give an empty text.
    if (lines.isEmpty()) {
        return {};
    }
    // There is one bullet per entry that came in, so their number is the count: two additions, one
    // rename and nothing skipped give "Added 3 entries; 0 entries here already."
    return QStringLiteral("Added %1; %2 here already.\n")
               .arg(entries(static_cast<std::size_t>(lines.size())), entries(result.skipped)) +
           lines.join(QLatin1Char('\n'));
}

} // namespace tollivar::ui
