/*
 * Turns what is typed on the main screen into vault entries, generates passwords, and empties
 * everything again at sign-out. The slots run their work inside guarded and fetch their widgets
 * through need, under the names the layout binds. A generated password lands in passwgen and moves
 * on to passw or the clipboard only on request. Add_New_Password gathers the inputs into one field
 * list, offers it to the vault and empties the inputs only after the vault took it. sign_out drops
 * the vault first, then wipes dialogs, entry list, inputs and clipboard in that order.
 */
#include "ui/screens/MainWindow.h"

#include "entries/Entry.h"
#include "entries/Rules.h"
#include "modules/PassGen.h"
#include "platform/Crypto.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/MainContents.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/Password_Screen.h"
#include "ui/widgets/QuickInputLook.h"
#include "ui/widgets/Widgets.h"

#include <QQmlEngine>

namespace looks = tollivar::ui::looks;
using tollivar::ui::Dialog;

namespace {

constexpr const char* Owner = "MainWindow";
constexpr const char* AddedLabelName = "added_label";

} // namespace

// Serves the generator's size rule as well as a refused entry; the sentence shown comes from the
// verdict alone. With a null fault the dialog is told of no input to return the keyboard to.
void MainWindow::p_size_popup(const tollivar::rules::Verdict& verdict, QQuickItem* fault) {
    auto* refusal = requireManager().create<Password_Size_Popup>();
    refusal->setReason(QString::fromStdString(tollivar::rules::message(verdict)));
    Dialog* dialog = Dialog::open(refusal, looks::EntryError);
    dialog->connectClose();
    if (fault != nullptr) {
        dialog->returnFocusTo(fault);
    }
}

void MainWindow::random_password() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& n = need(n_, Owner, "n");
        QQuickItem& passwgen = need(passwgen_, Owner, "passwgen");
        int size = 0;
        // sizeRule judges the text as typed and hands the number back through size. The generator
        // is reached only with an ok verdict, so a refused size leaves the former password
        // standing in passwgen.
        if (const tollivar::rules::Verdict verdict =
                tollivar::rules::sizeRule(utf8(textOf(n)), &size);
            !verdict.ok()) {
            p_size_popup(verdict, &n);
            colorChange(n, true, QStringLiteral("Invalid\nSize"));
            return;
        }
        colorChange(n, false, QStringLiteral("Password\nSize"));
        std::string generated = PassGen::PasswordGen(size);
        setTextOf(passwgen, QString::fromStdString(generated));
        // The input got its own QString, so this string is one more copy of the password and is
        // overwritten before it goes out of scope.
        tollivar::crypto::wipe(generated);
        writeProperty(passwgen, "masked", false);
        // Remembered only after a password was made, so a refused size does not become the length
        // that startSize offers.
        rememberGeneratorLength(size);
    });
}

void MainWindow::generateEntryPassword() {
    using namespace tollivar::ui;
    // Only passw is handed over: the size field and passwgen are neither read nor changed here.
    guarded(this, [this] { generateInto(need(passw_, Owner, "passw")); });
}

void MainWindow::on_enter() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        // A size already typed stays. The field is empty after refresh, for one, and then gets the
        // remembered length on the way back.
        if (textOf(need(n_, Owner, "n")).isEmpty()) {
            startSize();
        }
    });
}

void MainWindow::startSize() {
    using namespace tollivar::ui;
    QQuickItem& n = need(n_, Owner, "n");
    setTextOf(n, signedInVault() ? QString::number(generatorLength()) : QString());
}

void MainWindow::sendgenpass() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        setTextOf(need(passw_, Owner, "passw"), textOf(need(passwgen_, Owner, "passwgen")));
    });
}

void MainWindow::copytoclip() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        Clipboard::instance().copy(textOf(need(passwgen_, Owner, "passwgen")),
                                   QStringLiteral("Generated password"));
    });
}

void MainWindow::clear() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        setTextOf(need(passwgen_, Owner, "passwgen"), QString());
        // The size goes back to the remembered length instead of staying empty like the password.
        startSize();
    });
}

// Covers the three inputs whose looks a refusal in random_password or Add_New_Password changes. An
// input that gets a new refusal look needs its line here too, or it keeps that look after an add.
void MainWindow::resetLooks() {
    using namespace tollivar::ui;
    colorChange(need(description_, Owner, "description"), false, QStringLiteral("Entry Title"));
    colorChange(need(n_, Owner, "n"), false, QStringLiteral("Password\nSize"));
    colorChange(need(passw_, Owner, "passw"), false, QStringLiteral("Password"));
}

void MainWindow::Add_New_Password() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        QQuickItem& description = need(description_, Owner, "description");
        QQuickItem& username = need(username_, Owner, "username");
        QQuickItem& passw = need(passw_, Owner, "passw");
        QQuickItem& notes = need(notes_, Owner, "notes");
        QQuickItem& n = need(n_, Owner, "n");

        // The order is that of a stored entry: 0 title, 1 user name, 2 password, 3 notes. The
        // entry list picks fields by these positions.
        tollivar::FieldList entry{utf8(textOf(description)), utf8(textOf(username)),
                                  utf8(textOf(passw)), utf8(textOf(notes))};
        // The destructor wipes the plain texts on each way out of the lambda: the early returns,
        // the normal end and an exception.
        struct Wipe {
            tollivar::FieldList& fields;
            ~Wipe() { tollivar::crypto::wipe(fields); }
        } wipeAtEnd{entry};

        tollivar::AddResult result;
        if (!vaultCall(this, [&] { result = vault().add(entry); })) {
            return;
        }
        // Tested before added(), because this refusal has a report of its own and leaves the looks
        // of the inputs alone.
        if (result.verdict.reason == tollivar::rules::Reason::NotStorable) {
            reportNotStorable(this, result.verdict);
            return;
        }
        if (!result.added()) {
            const bool aboutThePassword =
                result.verdict.reason == tollivar::rules::Reason::PasswordEmpty;
            // An empty password sends the keyboard back to passw, any other refusal to the title,
            // although both inputs are marked.
            p_size_popup(result.verdict, aboutThePassword ? &passw : &description);
            colorChange(description, true, QStringLiteral("Invalid Add"));
            colorChange(passw, true, QStringLiteral("Invalid Add"));
            return;
        }
        // The next entry starts at its title, also once the dialog below closes.
        description.forceActiveFocus(Qt::OtherFocusReason);
        // Told only now that the entry is on disk.
        if (result.first) {
            Dialog::open(requireManager().create<Password_Added>(), looks::EntryAdded)
                ->connectClose();
        }
        QQuickItem* label = makeAddedLabel();
        // The removal is scheduled before the label shows, so a failure in between leaves no label
        // in sight. Each add makes its own label: two adds one second apart show two, each for its
        // own three seconds.
        requireManager().clock().once(
            label, [this, label] { clear_message(label); }, AddedLabelSeconds);
        label->setVisible(true);
        resetLooks();
        // Reached only after a successful add; the returns above leave the typed entry to be
        // corrected. The size is emptied with the rest and filled again by startSize.
        for (QQuickItem* input : {&description, &n, &passw, &username, &notes}) {
            clearSecret(*input);
        }
        startSize();
        // The generated password may be the one just stored: it shows again only when asked.
        writeProperty(need(passwgen_, Owner, "passwgen"), "masked", true);
    });
}

QQuickItem* MainWindow::makeAddedLabel() {
    // qmlEngine gives null for an object that no QML engine created, and without an engine the
    // label's file cannot be loaded.
    QQmlEngine* engine = qmlEngine(this);
    if (engine == nullptr) {
        throw tollivar::ui::LayoutError("The main screen was not made by the layout file.");
    }
    QQuickItem* label =
        tollivar::ui::createItem(*engine, "AddedLabel.qml", *this, {}, "The confirmation label");
    // addedLabels finds the labels by this name.
    label->setObjectName(QString::fromLatin1(AddedLabelName));
    label->setVisible(false);
    return label;
}

void MainWindow::clear_message(QQuickItem* label) {
    tollivar::ui::setTextOf(*label, QString());
    label->deleteLater();
}

QList<QQuickItem*> MainWindow::addedLabels() const {
    return findChildren<QQuickItem*>(QString::fromLatin1(AddedLabelName),
                                     Qt::FindDirectChildrenOnly);
}

void MainWindow::refresh() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        resetLooks();
        auto* list =
            qobject_cast<Password_Screen*>(requireManager().get_screen(QStringLiteral("PassDisp")));
        // The cast gives null for a missing screen and for one of another class, so both end in
        // this error.
        if (list == nullptr) {
            throw LayoutError("The layout file has no entry list screen \"PassDisp\".");
        }
        // While the entry list is not yet the current screen, this also drops its filter and
        // starts it at the top.
        list->showlist();
        // A half-typed entry waits for the way back; only the generator starts afresh.
        clearGenerator();
    });
}

void MainWindow::clearGenerator() {
    for (QQuickItem* input : {passwgen_, n_}) {
        tollivar::ui::clearSecret(tollivar::ui::need(input, Owner, "input"));
    }
}

void MainWindow::clearInputs() {
    clearGenerator();
    for (QQuickItem* input : {description_, passw_, username_, notes_}) {
        tollivar::ui::clearSecret(tollivar::ui::need(input, Owner, "input"));
    }
}

void MainWindow::sign_out() {
    using namespace tollivar::ui;
    // The key first; then each part on its own, so that a broken widget stops no other wipe.
    forgetSignedIn();
    guarded(this, [this] {
        Screen_Manager& shell = requireManager();
        // Closing dialogs too: Qt deletes a closed dialog only later.
        for (Dialog* dialog : shell.findChildren<Dialog*>(Qt::FindDirectChildrenOnly)) {
            // A guard for each dialog: one whose wipe throws is still dismissed, and those after
            // it are still wiped. The vault is already gone here, so the entry list's handler for
            // a closing backup dialog rebuilds nothing.
            guarded(dialog->content(), [dialog] { dialog->content()->wipeSecrets(); });
            dialog->dismiss();
        }
        // Unlike in refresh, a missing list is no error: the sign-out goes on without it.
        if (auto* list =
                qobject_cast<Password_Screen*>(shell.get_screen(QStringLiteral("PassDisp")))) {
            guarded(list, [list] { list->forget(); });
        }
    });
    guarded(this, [this] {
        resetLooks();
        clearInputs();
    });
    // Last: the copy it keeps is overwritten only once no input holds the same text.
    Clipboard::instance().clearIfOurs();
}
