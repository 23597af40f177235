#include "ui/dialogs/ConflictContents.h"

#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/MergeWords.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/Widgets.h"
#include "vault/VaultPaths.h"

#include <QPointer>

#include <filesystem>
#include <system_error>

namespace tollivar::ui {

namespace {

QString fileName(const std::string& path) {
    return QString::fromStdString(std::filesystem::path(path).filename().string());
}

// The name of the vault file a copy is of, as the engine names it.
QString vaultFileName(std::size_t of) {
    const std::string_view name = files::Vault.at(of);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString quotedName(const std::string& path) {
    return QStringLiteral("\u201c") + markup::escape(fileName(path)) + QStringLiteral("\u201d");
}

// Merges every copy of the entries file, removes each merged one, and says what came in and
// what stayed, with why.
QString mergeAll(const std::vector<ConflictCopy>& copies) {
    QStringList came;
    QStringList kept;
    for (const ConflictCopy& copy : copies) {
        if (copy.of != 2) {
            kept.append(QStringLiteral("\u2022 ") + quotedName(copy.path) +
                        QStringLiteral(": a copy of %1. The two devices signed up, restored a "
                                       "backup or changed the master password apart, so nothing "
                                       "was merged from it.")
                            .arg(vaultFileName(copy.of)));
            continue;
        }
        MergeResult merged;
        try {
            // The dialog said which came without their check file: Merge is the user's word.
            merged = vault().mergeEntriesFile(copy.path, false, std::nullopt, true);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& failure) {
            kept.append(QStringLiteral("\u2022 ") + quotedName(copy.path) + QStringLiteral(": ") +
                        markup::escape(QString::fromUtf8(failure.what())));
            continue;
        }
        const QString words = mergedWords(merged);
        came.append(quotedName(copy.path) + QStringLiteral(": ") +
                    (words.isEmpty() ? QStringLiteral("every entry was here already.") : words));
        if (!vault().paths().inDataFolder(copy.path)) {
            continue;
        }
        std::error_code error;
        std::filesystem::remove(copy.path, error);
        if (!error && !copy.check.empty()) {
            std::error_code ignored; // only the copy's own check file, of no use once merged
            std::filesystem::remove(copy.check, ignored);
        }
        if (error) {
            kept.append(QStringLiteral("\u2022 ") + quotedName(copy.path) +
                        QStringLiteral(": merged, but it could not be removed (%1).")
                            .arg(QString::fromStdString(error.message())));
        }
    }
    QString out = came.join(QLatin1Char('\n'));
    if (!kept.isEmpty()) {
        if (!out.isEmpty()) {
            out += QStringLiteral("\n");
        }
        out += QStringLiteral("Kept:\n") + kept.join(QLatin1Char('\n'));
    }
    return out;
}

// The dialog open now, so that copies found again while it is open add no second one.
QPointer<Dialog> openDialog;

void openConflictCopies(Screen_Manager& manager, const std::vector<ConflictCopy>& copies) {
    if (openDialog) {
        return;
    }
    QStringList names;
    for (const ConflictCopy& copy : copies) {
        names.append(QStringLiteral("\u2022 ") + quotedName(copy.path) +
                     (copy.of == 2 && copy.check.empty()
                          ? QStringLiteral(" (without its check file: only entries that open "
                                           "whole and keep the storage rules come in)")
                          : QString()));
    }
    auto* content = manager.create<Conflict_Copies>();
    QQuickItem* merge = nullptr;
    try {
        setTextOf(need(content->info(), "Conflict_Copies", "info"),
                  QStringLiteral("A sync tool left copies of the vault beside it, made when two "
                                 "devices changed it apart:\n") +
                      names.join(QLatin1Char('\n')) +
                      QStringLiteral("\nMerge takes in the entries of each that this vault "
                                     "lacks, and removes the copies merged."));
        merge = &need(content->yes(), "Conflict_Copies", "yes");
    } catch (...) {
        delete content;
        throw;
    }
    Dialog* dialog = Dialog::open(content, looks::ConflictCopies);
    openDialog = dialog;
    dialog->connectClose();
    onPress(*merge, content, [&manager, dialog] {
        dialog->dismiss();
        QString said;
        if (vaultCall(&manager, [&said] { said = mergeAll(vault().conflictCopies()); })) {
            openResultDialog(manager, looks::ConflictCopiesMerged, said);
        }
    });
}

// Opens the dialog at the next frame, never inside the vault call that found the copies,
// unless the user signed out by then.
void offerAtNextFrame(Screen_Manager& manager, std::vector<ConflictCopy> copies) {
    // The sign-out deletes it, and with it the call.
    auto* signedIn = new QObject(&signedInWork());
    manager.clock().once(signedIn, [signedIn, &manager, copies = std::move(copies)] {
        signedIn->deleteLater();
        openConflictCopies(manager, copies);
    });
}

} // namespace

void offerConflictCopies(const QObject* where) {
    Screen_Manager* manager = managerOf(where);
    if (manager == nullptr) {
        return;
    }
    std::vector<ConflictCopy> copies;
    if (!vaultCall(manager, [&copies, manager] {
            // Copies that come later are offered after the change that finds them.
            vault().watchConflictCopies([manager](const std::vector<ConflictCopy>& found) {
                offerAtNextFrame(*manager, found);
            });
            copies = vault().conflictCopiesToTell();
        })) {
        return;
    }
    if (!copies.empty()) {
        offerAtNextFrame(*manager, std::move(copies));
    }
}

} // namespace tollivar::ui
