// Saves every screen and each of its dialogs as PNG files, without a display, for a
// reviewer to look at. Runs the real layout file in a temporary home folder.
// Usage: tollivar_screenshots RUNTIME_FOLDER OUTPUT_FOLDER

#include "account/Account.h"
#include "modules/FileHandling.h"
#include "platform/Errors.h"
#include "platform/FileIO.h"
#include "platform/HomeFolder.h"
#include "ui/app/AutoLock.h"
#include "ui/app/BrowserServer.h"
#include "ui/app/TollivarApp.h"
#include "ui/dialogs/ConflictContents.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/FilesChanged.h"
#include "ui/dialogs/SignUp_Pop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/LoginWindow.h"
#include "ui/screens/Password_Screen.h"
#include "vault/VaultPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Walks the program through one long user session and pictures each stop. The helpers find widgets
// by object name, fill in their text and fire their clicked signal, so the real handlers run;
// waitFor() and settle() turn the event loop until a dialog or screen has arrived and come to
// rest. In main(), shoot() joins these and throws when a picture fails, which ends the run,
// because the steps share one account, one vault and one dialog stack. Order therefore matters:
// entries added early are shared, backed up, damaged and repaired later, and each step must leave
// the dialogs and files the next one expects.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 5000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Turns the event loop for a fixed 150 ms, with no condition to end it sooner, so that fades and
// late repaints that no condition tests are over before the window is grabbed.
void settle() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 150) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Matches the QObject object name at any depth below scope, and the type as well; the result is
// null when nothing fits. The names come from the layout, so renaming a widget there means
// renaming it here too.
QQuickItem* widget(QObject* scope, const char* name) {
    return scope->findChild<QQuickItem*>(QString::fromLatin1(name));
}

// Fires the signal by name instead of sending a mouse event, so position and hit testing play no
// part. Everything runs in one thread, so directly connected handlers have finished when this
// returns, and callers look at the top dialog straight afterwards.
void press(QObject* button) {
    QMetaObject::invokeMethod(button, "clicked");
}

// Replaces the whole text in one go, without key events. An empty string clears the field.
void type(QObject* input, const char* text) {
    input->setProperty("text", QString::fromUtf8(text));
}

} // namespace

int main(int argc, char* argv[]) {
    // Only a default: a platform already chosen in the environment is kept. It has to be set
    // before the application object is made, which is when Qt reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Software rendering needs no graphics driver. Qt takes this choice only before the first
    // Quick window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    // Counted after QGuiApplication has taken its own options, such as -platform, out of argc and
    // argv, so these do not upset the count.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s RUNTIME_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    output.mkpath(QStringLiteral("."));
    // Deletes the folder with everything in it when main() returns, so each run starts without an
    // account.
    QTemporaryDir home;
    // Comes before the app is built, so that the account and vault files are looked for in the
    // temporary folder from the start.
    tollivar::setHomeFolderOverride(home.path().toStdString());

    // Turns true only after the last picture, so a throw anywhere before leaves the exit code at
    // 1.
    bool taken = false;
    try {
        // Lives inside the try block, so the app is gone before the home folder override is lifted
        // and the temporary folder is deleted.
        TollivarApp app(QString::fromLocal8Bit(argv[1]));
        Screen_Manager* root = app.build();
        app.show();
        auto* login = qobject_cast<LoginWindow*>(root->get_screen(QStringLiteral("login")));
        // Waits until ready holds, lets the window come to rest, then saves what it shows as
        // name.png and prints the path. A condition not met within five seconds counts as a
        // failure just like a picture that cannot be saved.
        auto shoot = [&](const char* name, const std::function<bool()>& ready) {
            const bool shown = waitFor(ready);
            settle();
            const QString path = output.filePath(QString::fromLatin1(name) + ".png");
            if (!shown || !app.window().grabWindow().save(path)) {
                // What follows builds on this picture's state.
                throw std::runtime_error(std::string("could not take ") + name);
            }
            std::printf("%s\n", qPrintable(path));
        };
        // Builds a condition for shoot(): a dialog is open and the topmost one bears this title.
        // The closure keeps the bare pointer, so title must outlive it; the string literals passed
        // here do.
        auto top = [&](const char* title) {
            return [root, title] {
                return root->topDialog() != nullptr &&
                       root->topDialog()->look().title == QString::fromUtf8(title);
            };
        };

        // The welcome dialog has an empty title, so that is what tells it from the others.
        shoot("welcome", [root] {
            return root->topDialog() != nullptr && root->topDialog()->look().title.isEmpty();
        });
        root->topDialog()->dismiss();
        shoot("signup", top("Sign-Up Screen"));

        // Kept while the failure notice opens and closes above it: the sign-up dialog stays
        // underneath, and the same form is filled in again afterwards.
        auto* form = qobject_cast<SignUp_Pop*>(root->topDialog()->content());
        type(widget(form, "user"), "short");
        type(widget(form, "p1"), "secret");
        // Differs from the first password, so the sign-up is refused and the notice appears.
        type(widget(form, "p2"), "different");
        press(widget(form, "signup"));
        shoot("signup-failed", top("Sign-Up Failed"));
        root->topDialog()->dismiss();

        type(widget(form, "user"), "river otter");
        type(widget(form, "p1"), "correct horse battery");
        // Taken before the second password is corrected, as the picture is about the hint for the
        // first one. The title was already on top, so only the settling time gives the hint room
        // to appear.
        shoot("signup-strength", top("Sign-Up Screen"));
        type(widget(form, "p2"), "correct horse battery");
        press(widget(form, "signup"));
        shoot("success", top("Success!"));
        root->topDialog()->dismiss();
        // Closing it signs in: the empty list, then a sign-out to the remembered name.
        shoot("signed-up", [root, login] {
            return root->current() == QStringLiteral("PassDisp") && root->topDialog() == nullptr &&
                   !login->isVisible();
        });
        QMetaObject::invokeMethod(root->get_screen(QStringLiteral("Main")), "sign_out");
        root->setCurrent(QStringLiteral("login"));

        // The screen being left stays visible while it fades, so its visibility is tested and not
        // just the current screen's name.
        shoot("signin", [root] {
            return root->topDialog() == nullptr &&
                   !root->get_screen(QStringLiteral("PassDisp"))->isVisible();
        });
        press(widget(login, "welcome"));
        shoot("about", [root] {
            return root->topDialog() != nullptr && root->topDialog()->look().title.isEmpty();
        });
        root->topDialog()->dismiss();
        // The next picture has no condition of its own, so the dialog must be gone before going
        // on.
        waitFor([root] { return root->topDialog() == nullptr; });

        type(widget(login, "username"), "river otter");
        type(widget(login, "p"), "wrong password");
        press(widget(login, "signin"));
        // A wrong password opens no dialog to wait for. The condition is simply true, and the 150
        // ms of settle() are all the time the message gets.
        shoot("signin-wrong", [] { return true; });

        // The account exists by now, so asking for another sign-up brings up an error instead of
        // the form.
        press(widget(login, "signup"));
        shoot("user-error", top("User Error Encountered!"));
        root->topDialog()->dismiss();

        press(widget(login, "help"));
        shoot("help", top("Help"));
        root->topDialog()->dismiss();

        // The report of a failure that no handler catches.
        tollivar::ui::reportFailure(
            root, tollivar::VaultError("The file \"Data3.dat\" could not be read: Input/output "
                                       "error."));
        shoot("result", top("Something Went Wrong"));
        root->topDialog()->dismiss();

        type(widget(login, "username"), "river otter");
        type(widget(login, "p"), "correct horse battery");
        press(widget(login, "signin"));
        // The sign-in itself leads to the list. Switching to Main before it has arrived there
        // could be undone by the sign-in's own change of screen.
        waitFor([root] { return root->current() == QStringLiteral("PassDisp"); });
        root->setCurrent(QStringLiteral("Main"));
        shoot("main", [root, login] {
            return root->current() == QStringLiteral("Main") && !login->isVisible();
        });

        auto* mainScreen = root->get_screen(QStringLiteral("Main"));
        // Each row holds description, username, password and notes, in the order of the fields.
        // Mail and Library are named again in the share steps, so renaming them here breaks those.
        // Two rows use the same password, pebble.
        const char* entries[][4] = {{"River Bank", "otter", "fish-and-stones", "checking account"},
                                    {"Mail", "otter@river.example", "pebble", ""},
                                    {"Library", "otter", "quiet please", "card 0042"},
                                    {"Work Mail", "otter.works", "pebble", ""}};
        for (const auto& entry : entries) {
            type(widget(mainScreen, "description"), entry[0]);
            type(widget(mainScreen, "username"), entry[1]);
            type(widget(mainScreen, "passw"), entry[2]);
            type(widget(mainScreen, "notes"), entry[3]);
            press(widget(mainScreen, "add"));
            // Each dialog that opens is saved under the same name, so the last one remains. It is
            // dismissed before the next row is typed.
            if (root->topDialog() != nullptr) {
                shoot("entry-added", top("New Entry Added!"));
                root->topDialog()->dismiss();
            }
        }
        type(widget(mainScreen, "n"), "20");
        press(widget(mainScreen, "generate"));
        shoot("main-generated", [] { return true; });
        // As an add leaves it: masked, with its Show button.
        widget(mainScreen, "passwgen")->setProperty("masked", true);
        shoot("main-generated-masked", [] { return true; });
        // Undone at once, so the following pictures show the generated password in clear again.
        widget(mainScreen, "passwgen")->setProperty("masked", false);

        // The strength hints while a new entry is typed.
        type(widget(mainScreen, "description"), "Garden Club");
        type(widget(mainScreen, "username"), "otter");
        type(widget(mainScreen, "passw"), "otter1987");
        shoot("main-strength", [] { return true; });
        // Empties the fields without adding the entry; the list keeps the four rows from above.
        for (const char* input : {"description", "username", "passw"}) {
            type(widget(mainScreen, input), "");
        }

        // Five is refused as a length where 20 was accepted before.
        type(widget(mainScreen, "n"), "5");
        press(widget(mainScreen, "generate"));
        shoot("entry-error", top("Entry Error!"));
        root->topDialog()->dismiss();

        press(widget(mainScreen, "entries"));
        auto* list = qobject_cast<Password_Screen*>(root->get_screen(QStringLiteral("PassDisp")));
        // The panel must exist before the next step calls openMenu on it, so the condition asks
        // for it as well.
        shoot("list", [root, list, mainScreen] {
            return root->current() == QStringLiteral("PassDisp") && !mainScreen->isVisible() &&
                   list->listPanel() != nullptr;
        });
        // The second row's menu, as a right click on it opens it.
        QMetaObject::invokeMethod(list->listPanel(), "openMenu", Q_ARG(QVariant, 1),
                                  Q_ARG(QVariant, 120), Q_ARG(QVariant, 24), Q_ARG(QVariant, true));
        // Looked up anew on each call, since the menu object exists only while the menu is there;
        // a kept pointer would dangle after closing.
        const auto rowMenu = [list] {
            return list->listPanel()->findChild<QObject*>(QStringLiteral("rowmenu"));
        };
        // The opened property of a Qt Quick popup turns true once its opening transition is over,
        // so the menu is not caught half faded in.
        shoot("list-menu",
              [rowMenu] { return rowMenu() != nullptr && rowMenu()->property("opened").toBool(); });
        QMetaObject::invokeMethod(rowMenu(), "close");
        waitFor([rowMenu] { return rowMenu() == nullptr; });
        press(widget(list, "health"));
        shoot("health", top("Password Health"));
        root->topDialog()->dismiss();
        waitFor([root] { return root->topDialog() == nullptr; });

        // Opens the first row's entry. The dialog is on the stack when the call returns, as the
        // next statement already reaches into it.
        list->poppassword(0);
        // Notes as an import brings them, over several lines.
        widget(root->topDialog()->content(), "notes")
            ->setProperty("text", QStringLiteral("checking account\nopened 2019\n"
                                                 "branch: Riverside, by the old mill"));
        shoot("entry", top("Entry Information"));
        press(widget(root->topDialog()->content(), "copypassword"));
        shoot("entry-copied", top("Entry Information"));
        // The notice stays its few seconds; the next shots show their dialogs alone.
        if (QQuickItem* notice = widget(app.window().contentItem(), "copynotice")) {
            notice->parentItem()->setVisible(false);
        }
        // The same entry with a one-time code in its notes, then with one that cannot be read.
        if (auto* entry = qobject_cast<tollivar::ui::EntryPopup*>(root->topDialog()->content())) {
            // The fields as stored, kept so that the entry can be put back after the trial values
            // below. Those go to the popup through setFields() and only change what it shows until
            // then.
            const tollivar::FieldList opened = entry->stored();
            tollivar::FieldList withCode = opened;
            // Field 3 is the notes, and \x1F stands between their two lines. The literal is split
            // there on purpose: in one piece the b of branch would be read as another hex digit of
            // the escape.
            withCode.at(3) = "TOTP: JBSWY3DPEHPK3PXP\x1F"
                             "branch: Riverside, by the old mill";
            entry->setFields(withCode);
            shoot("entry-code", top("Entry Information"));
            // Show reveals the secret's line with the password.
            entry->setProperty("mask", false);
            shoot("entry-code-shown", top("Entry Information"));
            entry->setProperty("mask", true);
            // The same secret with one letter replaced by an asterisk, which the Base32 alphabet
            // does not have.
            withCode.at(3) = "TOTP: JBSWY3DP*HPK3PXP";
            entry->setFields(withCode);
            shoot("entry-code-unreadable", top("Entry Information"));
            // Notes too long to lay out at once, as an import may bring them: shown in part.
            tollivar::FieldList longNotes = opened;
            // One line of 100,000 characters without a break or a space, the hardest case for the
            // text layout.
            longNotes.at(3) = std::string(100000, 'x');
            entry->setFields(longNotes);
            shoot("entry-long-notes", top("Entry Information"));
            // Puts the real fields back before the edit and delete steps use the popup.
            entry->setFields(opened);
        }
        // Editing, with the button that generates a password.
        widget(root->topDialog()->content(), "edittoggle")->setProperty("checked", true);
        shoot("entry-editing", top("Entry Information"));
        // Leaves edit mode again, so that the delete button is pressed on the entry as it was
        // opened.
        widget(root->topDialog()->content(), "edittoggle")->setProperty("checked", false);
        press(widget(root->topDialog()->content(), "delete"));
        shoot("delete-confirmation", top("Delete Confirmation"));
        // Two dialogs are open: the first call closes the confirmation without agreeing, so the
        // entry stays, and the second closes the entry under it.
        root->topDialog()->dismiss();
        root->topDialog()->dismiss();

        type(widget(list, "searchbar"), "nothing here");
        press(widget(list, "search"));
        shoot("search-failed", top("Search result"));
        root->topDialog()->dismiss();

        // Also takes down a dialog that a dismissal opens. The loop handles no events itself, so
        // it counts on dismiss() having changed topDialog() by the time it returns.
        auto dismissAll = [root] {
            while (root->topDialog() != nullptr) {
                root->topDialog()->dismiss();
            }
        };
        // Fills in the authentication prompt, which must be the top dialog. After a wrong password
        // the prompt stays open, so a second call can simply try again.
        auto signInAgain = [root](const char* password) {
            QObject* content = root->topDialog()->content();
            type(widget(content, "username"), "river otter");
            type(widget(content, "p"), password);
            press(widget(content, "authenticate"));
        };
        press(widget(list, "share"));
        shoot("share-signin", top("Authentication Prompt"));
        signInAgain("wrong password");
        shoot("share-signin-failed", [] { return true; });
        signInAgain("correct horse battery");
        shoot("share-choose", top("Choose Entries to Share"));
        // Outlives the notices below: each refusal opens above the chooser, and dismissing just
        // that one leads back to it with its other fields as they were.
        QObject* chooser = root->topDialog()->content();
        type(widget(chooser, "target_username"), "lake heron");
        type(widget(chooser, "ChosenEntries"), "Mail,Library");
        shoot("share-ticked", top("Choose Entries to Share"));
        type(widget(chooser, "commonpassw"), "too short");
        press(widget(chooser, "export_selected"));
        shoot("share-refused", top("Share Failed!"));
        root->topDialog()->dismiss();
        // Addressed to the signed-in user, because the same account imports the file further down.
        type(widget(chooser, "target_username"), "river otter");
        type(widget(chooser, "commonpassw"), "a long common password");
        // Nosuch is the title of none of the entries added above, so the whole share is refused
        // and the titles are corrected below.
        type(widget(chooser, "ChosenEntries"), "mail,Library,Nosuch");
        press(widget(chooser, "export_selected"));
        shoot("share-unknown-title", top("Share Failed!"));
        root->topDialog()->dismiss();
        type(widget(chooser, "ChosenEntries"), "Mail,Library");
        press(widget(chooser, "export_selected"));
        shoot("share-done", top("Share File Successfully Created!"));
        dismissAll();

        const QString exchange = QString::fromStdString(tollivar::exchangeFolder());
        // Plays the part of handing the file over: what was exported is laid where the import
        // looks for it.
        QFile::copy(exchange + "/Export/ShareFile.dat", exchange + "/Import/ShareFile.dat");
        // The wrong common password comes first, then the one the file was made with. Both passes
        // go through the sign-in, so its pictures are written twice under the same names.
        for (const char* common : {"a wrong common password", "a long common password"}) {
            press(widget(list, "import"));
            signInAgain("wrong password");
            shoot("import-signin-failed", [] { return true; });
            signInAgain("correct horse battery");
            shoot("import-common-password", top("Common Password Required!"));
            type(widget(root->topDialog()->content(), "commonpassw"), common);
            press(widget(root->topDialog()->content(), "submit"));
            // Tells the passes apart by the third character: "a wrong common password" has w
            // there, "a long common password" has l.
            if (common[2] == 'w') {
                shoot("import-failed", top("Share Failed!"));
            } else {
                shoot("import-done", top("Imported Successfully"));
            }
            dismissAll();
        }

        press(widget(list, "backup"));
        shoot("backup", top("Backup Your Data"));
        // Stays valid while the notices come and go above the backup dialog, up to the
        // dismissAll() that closes it.
        QObject* backup = root->topDialog()->content();
        press(widget(backup, "backup"));
        shoot("backup-made", top("Backup Created!"));
        root->topDialog()->dismiss();
        press(widget(backup, "import_backup"));
        shoot("restore-confirmation", top("Restore Confirmation"));
        press(widget(root->topDialog()->content(), "yes"));
        shoot("restore-done", top("Imported Successfully"));
        dismissAll();

        // An entry deleted since the backup comes back; a second merge finds nothing new.
        tollivar::ui::vault().remove(
            tollivar::splitFields(tollivar::ui::vault().records().front()));
        press(widget(list, "mergebackup"));
        shoot("merge-backup", top("Merged From Backup"));
        dismissAll();
        // The first merge has already brought the deleted entry back.
        press(widget(list, "mergebackup"));
        shoot("merge-backup-nothing", top("Nothing Merged"));
        dismissAll();

        // A sync tool's copy of the entries file, as the sign-in finds it, then merged.
        std::filesystem::copy_file(
            FileHandling::HomeDir("Data3.dat"),
            std::filesystem::path(tollivar::ui::vault().paths().dataFolder()) /
                "Data3.sync-conflict-20261214-101010-ABCDEFG.dat");
        // Looks for copies now instead of waiting for the next sign-in. The one just made equals
        // the current entries file byte for byte.
        tollivar::ui::offerConflictCopies(root);
        shoot("conflict-copies", top("Conflict Copies Found"));
        press(widget(root->topDialog()->content(), "yes"));
        shoot("conflict-copies-merged", top("Conflict Copies Merged"));
        dismissAll();

        // The browser extension's questions, and what was allowed.
        tollivar::ui::BrowserServer browsers(*root, app.window());
        // The answer is thrown away: the questions are only shown, and then dismissed without one.
        browsers.askAssociation("Chromium", "520095", [](bool) {});
        shoot("browser-association", top("Allow Browser?"));
        dismissAll();
        browsers.askFill("github.com", "GitHub", "octo", [](bool) {});
        shoot("browser-fill", top("Allow Site?"));
        dismissAll();
        press(widget(list, "browsers"));
        shoot("browser-connections", top("Browser Connections"));
        dismissAll();

        // A change of master password, refused then done; the backup made before it then asks
        // for the old one.
        press(widget(list, "changemaster"));
        shoot("change-master", top("Change Master Password"));
        QObject* change = root->topDialog()->content();
        type(widget(change, "current"), "correct horse battery");
        type(widget(change, "p1"), "otter2027");
        // The two new passwords differ in their last digit, so the change is refused. The dialog
        // stays on top with the same title, hence the same condition as before.
        type(widget(change, "p2"), "otter2028");
        press(widget(change, "change"));
        shoot("change-master-refused", top("Change Master Password"));
        type(widget(change, "p1"), "slow river under a winter moon");
        type(widget(change, "p2"), "slow river under a winter moon");
        shoot("change-master-strength", top("Change Master Password"));
        press(widget(change, "change"));
        shoot("change-master-done", top("Master Password Changed"));
        dismissAll();
        press(widget(list, "backup"));
        // Fetched again, since the earlier backup dialog was closed and its content went with it.
        backup = root->topDialog()->content();
        press(widget(backup, "import_backup"));
        press(widget(root->topDialog()->content(), "yes"));
        shoot("restore-backup-password", top("Backup Password"));
        // The new master password does not open a backup made under the old one, so the dialog
        // asks again; the old password then succeeds.
        type(widget(root->topDialog()->content(), "p"), "slow river under a winter moon");
        press(widget(root->topDialog()->content(), "restore"));
        shoot("restore-backup-password-wrong", top("Backup Password"));
        type(widget(root->topDialog()->content(), "p"), "correct horse battery");
        press(widget(root->topDialog()->content(), "restore"));
        shoot("restore-backup-password-done", top("Imported Successfully"));
        // Closes the success notice alone, because the backup dialog below it is used once more.
        root->topDialog()->dismiss();
        // With one of the backup's files gone, the next restore has to fail.
        QFile::remove(QString::fromStdString(tollivar::backupPath("Data2_backup.dat")));
        press(widget(backup, "import_backup"));
        press(widget(root->topDialog()->content(), "yes"));
        shoot("restore-failed", top("Backup Not Restored!"));
        dismissAll();

        // An entries file changed outside the program: the notice, then the files accepted.
        QFile entriesFile(QString::fromStdString(FileHandling::HomeDir("Data3.dat")));
        entriesFile.open(QIODevice::ReadOnly);
        const QByteArray good = entriesFile.readAll();
        entriesFile.close();
        QByteArray flipped = good;
        // Changes one bit in the middle and keeps the size: of 300 bytes, byte 150 would go from
        // 0x41 to 0x40.
        flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 1);
        // Writes straight to the file without going through the vault, as another program would.
        auto putEntries = [&entriesFile](const QByteArray& bytes) {
            entriesFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
            entriesFile.write(bytes);
            entriesFile.close();
        };
        putEntries(flipped);
        // Read while the changed bytes are in place, since front() needs at least one sentence.
        // The text is kept for the second opening below, when the good bytes are back.
        const QString told =
            QString::fromStdString(tollivar::ui::vault().verify().sentences.front());
        tollivar::ui::openFilesChanged(*root, told);
        shoot("files-changed", top("Vault Files Changed"));
        root->topDialog()->dismiss();
        // Comes before the files are accepted, so that it is the intact entries file that gets
        // accepted.
        putEntries(good);
        tollivar::ui::openFilesChanged(*root, told);
        press(widget(root->topDialog()->content(), "yes"));
        shoot("files-accepted", top("Files Accepted"));
        dismissAll();
        // A vault without its check file: said, with the same way to accept the files.
        const std::string checkFile = tollivar::VaultPaths::current().checkFile();
        // Kept in memory, so that the check file can be written back once the picture of its
        // absence is taken.
        const std::string checks = tollivar::readWholeFile(checkFile);
        std::remove(checkFile.c_str());
        tollivar::ui::openFilesChanged(
            *root, QString::fromStdString(tollivar::ui::vault().verify().sentences.front()));
        shoot("files-check-missing", top("Vault Files Changed"));
        dismissAll();
        tollivar::writeFileAtomically(checkFile, checks);
        // An entry that no longer opens: the repair says what it keeps and asks the password.
        QByteArray unreadable = good;
        // Starts from the good bytes and flips the top bit of the fourth one, near the start of
        // the file.
        unreadable[3] = static_cast<char>(unreadable[3] ^ 0x80);
        putEntries(unreadable);
        // The notices told meanwhile open at the next frames; the repair is shot alone.
        QElapsedTimer settle;
        settle.start();
        waitFor([&settle] { return settle.elapsed() > 200; });
        dismissAll();
        Repair_Vault::open(*root);
        // Its own read tells the damage once more, in a notice over it.
        settle.restart();
        waitFor([&settle] { return settle.elapsed() > 200; });
        // Removes only what lies above the repair dialog. Should that dialog be missing, the loop
        // ends with an empty stack and the picture below fails after its wait.
        while (root->topDialog() != nullptr &&
               root->topDialog()->look().title != QStringLiteral("Repair Vault")) {
            root->topDialog()->dismiss();
        }
        shoot("repair-vault", top("Repair Vault"));
        dismissAll();
        // The vault is whole again before the program locks and shows the sign-in screen.
        putEntries(good);

        app.autoLock()->lockFor(tollivar::ui::AutoLock::Reason::Idle);
        // Once the fade to the sign-in screen is over.
        shoot("signin-signed-out", [root] {
            return root->topDialog() == nullptr &&
                   !root->get_screen(QStringLiteral("PassDisp"))->isVisible();
        });

        // Vault files without the credentials file: no sign-up is offered over them.
        QFile::remove(QString::fromStdString(FileHandling::HomeDir("Data1.dat")));
        // Called directly, without the button. The other vault files are still in the folder,
        // which is what this refusal is about.
        login->signup_pop();
        shoot("signup-refused-files", top("Sign-Up Failed"));
        dismissAll();
        taken = true;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
    }
    tollivar::setHomeFolderOverride(std::nullopt);
    return taken ? 0 : 1;
}
