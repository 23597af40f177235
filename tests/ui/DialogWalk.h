#pragma once

#include "UiSession.h"

#include "ui/app/DialogCatalogue.h"
#include "ui/dialogs/Confirmations.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/widgets/Widgets.h"

#include <functional>

namespace tollivar::testing {

// A long text of the kind each part may have to show: a refusal, a result.
inline const QString LongSentence = QStringLiteral(
    "Files of an earlier vault are in /home/somebody/AppData/Roaming/Tollivar: Data2.dat, "
    "Data3.dat. Signing up would replace them. Move them away to start afresh, or copy "
    "Data1_backup.dat from your backup there as Data1.dat and sign in.");

// The longest sentence of a file that failed its check, with long folders.
inline const QString LongCheckSentence = QStringLiteral(
    "The key list Data2.dat in /home/somebody-with-a-long-name/AppData/Roaming/Tollivar changed "
    "outside Tollivar or is damaged: it is not the file Tollivar last wrote. Copy "
    "Data2_backup.dat from /home/somebody-with-a-long-name/Desktop/Tollivar Files/Backup into "
    "that folder as Data2.dat (it is the same file unless the backup is older than your master "
    "password), or restore the vault from the backup; if the change was yours, accept the files "
    "as they are.");

// The item a dialog frame draws in, on the window's overlay.
inline QQuickItem* popupItem(ui::Dialog* dialog) {
    auto* content = dialog->frame()->property("contentItem").value<QQuickItem*>();
    return content != nullptr ? content->parentItem() : nullptr;
}

// Fills what a content shows with the longest texts it may be given.
inline void fillWithLongTexts(ui::Content* content) {
    if (auto* refusal = qobject_cast<ui::RefusalContent*>(content)) {
        refusal->setReason(LongSentence);
    }
    if (auto* result = qobject_cast<resultpop*>(content)) {
        ui::setTextOf(*result->info(), QStringLiteral("Backup was not imported! Check "
                                                      "[color=c30101]Desktop/Tollivar "
                                                      "Files/Backup![/color]\n") +
                                           LongSentence);
    }
    if (auto* restore = qobject_cast<Restore_Confirmation*>(content)) {
        restore->setEntries(100000);
    }
    if (auto* changed = qobject_cast<Files_Changed*>(content)) {
        ui::setTextOf(*changed->info(), LongCheckSentence);
    }
    if (auto* health = qobject_cast<Password_Health*>(content)) {
        // Long titles that share a password make the longest verdicts, and more rows than fit.
        std::vector<std::string> records;
        for (char c = 'A'; c < 'M'; ++c) {
            records.push_back(joinFields({std::string(30, c), std::string(50, 'u'), "shared", ""}));
        }
        health->setReport(audit::auditRecords(records));
    }
    if (auto* entry = qobject_cast<ui::EntryPopup*>(content)) {
        entry->setFields({std::string(30, 'T'), std::string(50, 'u'), std::string(50, 'p'),
                          std::string(200, 'n')});
        entry->setStatus(QStringLiteral("The entry is no longer in the vault; nothing was saved."));
    }
}

// What names a dialog of the catalogue in a test's message: its title and its content class.
inline QString nameOf(const ui::looks::Entry& entry) {
    return entry.look->title + QStringLiteral(" / ") +
           QString::fromLatin1(entry.content->className());
}

// Opens one dialog of the catalogue, filled with the longest texts, and lets it lay out.
inline ui::Dialog* openFilled(UiSession& ui, const ui::looks::Entry& entry) {
    ui::Content* content = ui.root->createContent(*entry.content);
    fillWithLongTexts(content);
    ui::Dialog* dialog = ui::Dialog::open(content, *entry.look);
    QTest::qWait(4 * ui::Clock::FrameMilliseconds);
    return dialog;
}

// Closes every dialog still open, the newest first.
inline void closeEveryDialog(UiSession& ui) {
    for (int i = 0; i < 20 && ui.top() != nullptr; ++i) {
        ui.top()->dismiss();
        QTest::qWait(ui::Clock::FrameMilliseconds);
    }
}

// Opens every dialog of the catalogue in turn, filled, and hands each to visit while open.
inline void walkEveryDialog(UiSession& ui,
                            const std::function<void(const QString& what, ui::Dialog*)>& visit) {
    for (const ui::looks::Entry& entry : ui::looks::all()) {
        const QString what = nameOf(entry);
        ui::Dialog* dialog = openFilled(ui, entry);
        visit(what, dialog);
        dialog->dismiss();
        QTRY_VERIFY(ui.top() == nullptr);
    }
}

} // namespace tollivar::testing
