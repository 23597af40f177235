// The one-time code of an entry whose notes hold a TOTP secret, through the real layout file:
// shown grouped in the entry dialog and refreshed as the held clock passes each period's edge,
// copied by its button and by Ctrl+T there and on the list, and gone once the dialog closes.
#include "SignedIn.h"

#include "entries/Totp.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/frame/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace tollivar;
using tollivar::testing::key;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::widget;

namespace {

// RFC 6238's SHA1 key, "12345678901234567890"; its 8-digit code at 59 s is 94287082.
const std::string Base32Key = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
const std::string KeyLine = "TOTP: " + Base32Key;
const std::string Unreadable = "TOTP: not*base32!";
// A secret's line while the dialog masks it.
const QString Masked = QStringLiteral("TOTP: \u2022\u2022\u2022\u2022\u2022\u2022");

void holdWallAt(double unixSeconds) {
    ui::Clock::setWallTime(static_cast<std::int64_t>(unixSeconds * 1000.0));
}

// The list's entry dialog of the one entry stored, with these notes.
passwordpopup* openWith(SignedIn& ui, const std::string& notes) {
    if (!ui.showMain()) {
        return nullptr;
    }
    SignedIn::store({"Site", "otter", "fish123", notes});
    ui.main->refresh();
    ui.root->setCurrent(QStringLiteral("PassDisp"));
    ui.list->poppassword(0);
    return ui.topContent<passwordpopup>();
}

QString expectedCode(const std::string& notes, std::int64_t unixSeconds) {
    return ui::groupedCode(totp::codeAt(*totp::secretInNotes(notes), unixSeconds).digits);
}

QString sentenceOf(const std::string& notes) {
    try {
        totp::secretInNotes(notes);
    } catch (const totp::TotpError& unreadable) {
        return QString::fromUtf8(unreadable.what());
    }
    return {};
}

} // namespace

class OneTimeCodeTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }

    // The digits as the RFC gives them at 59 s, grouped; the next period's code at its edge.
    void theCodeShowsGroupedAndChangesAtThePeriodsEdge_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("bare base32, 6 digits")
            << QString::fromStdString(KeyLine) << QStringLiteral("287 082");
        QTest::newRow("URI, 7 digits")
            << QStringLiteral("TOTP: otpauth://totp/Site?secret=%1&digits=7")
                   .arg(QString::fromStdString(Base32Key))
            << QStringLiteral("428 7082");
        QTest::newRow("URI on a line of its own, 8 digits")
            << QStringLiteral("bank login\x1Fotpauth://totp/Site?secret=%1&digits=8")
                   .arg(QString::fromStdString(Base32Key))
            << QStringLiteral("9428 7082");
    }
    void theCodeShowsGroupedAndChangesAtThePeriodsEdge() {
        QFETCH(QString, notes);
        QFETCH(QString, grouped);
        const std::string stored = notes.toStdString();
        SignedIn ui;
        holdWallAt(59.0);
        auto* popup = openWith(ui, stored);
        QVERIFY(popup != nullptr);
        QQuickItem* shown = widget(popup, "code");
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(text(shown), grouped);
        QCOMPARE(popup->secondsLeft(), 1);
        QVERIFY(widget(popup, "copycode")->isVisible());

        ui::Clock::advance(0.5);
        QCOMPARE(text(shown), grouped);
        ui::Clock::advance(0.5);
        QCOMPARE(text(shown), expectedCode(stored, 60));
        QVERIFY(text(shown) != grouped);
        QCOMPARE(popup->secondsLeft(), 30);
        // The bar is full at the start of a period, and shrinks with each second.
        QQuickItem* left = widget(popup, "codeleft");
        QCOMPARE(left->width(), left->parentItem()->width());
        ui::Clock::advance(15.0);
        QCOMPARE(popup->secondsLeft(), 15);
        QCOMPARE(left->width(), left->parentItem()->width() / 2);
        QCOMPARE(text(shown), expectedCode(stored, 60));
    }

    // The clipboard goes at the code's period end or after the set lifetime, whichever is
    // first; the copy holds the digits alone.
    void theCopyClearsAtThePeriodsEndWhenThatComesFirst_data() {
        QTest::addColumn<double>("wall");
        QTest::addColumn<double>("lifetime");
        QTest::addColumn<double>("clearsAfter");
        QTest::newRow("period ends first") << 50.0 << 30.0 << 10.0;
        QTest::newRow("mid-second") << 45.5 << 30.0 << 14.5;
        QTest::newRow("lifetime first") << 30.0 << 12.0 << 12.0;
    }
    void theCopyClearsAtThePeriodsEndWhenThatComesFirst() {
        QFETCH(double, wall);
        QFETCH(double, lifetime);
        QFETCH(double, clearsAfter);
        SignedIn ui;
        holdWallAt(wall);
        ui::Clipboard& clipboard = ui::Clipboard::instance();
        const double before = clipboard.lifetime();
        clipboard.setLifetime(lifetime);
        auto* popup = openWith(ui, KeyLine);
        QVERIFY(popup != nullptr);
        QSignalSpy spy(&clipboard, &ui::Clipboard::copied);
        ui.press(widget(popup, "copycode"));
        clipboard.setLifetime(before);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("One-time code"));
        QCOMPARE(spy.at(0).at(1).toDouble(), clearsAfter);
        const QString digits = expectedCode(KeyLine, static_cast<std::int64_t>(wall));
        QCOMPARE(clipboard.text(), QString(digits).remove(QLatin1Char(' ')));

        ui::Clock::advance(clearsAfter - 0.1);
        QVERIFY(!clipboard.text().isEmpty());
        ui::Clock::advance(0.1);
        QCOMPARE(clipboard.text(), QString());
    }

    // The dialog's Ctrl+T copies its code; the list's copies the current row's and tells what
    // stands in the way; behind an open dialog the list's does nothing.
    void ctrlTCopiesTheCodeInTheDialog() {
        SignedIn ui;
        holdWallAt(59.0);
        auto* popup = openWith(ui, KeyLine);
        QVERIFY(popup != nullptr);
        QTRY_VERIFY(widget(popup, "copycode")->isVisible());
        QSignalSpy spy(&ui::Clipboard::instance(), &ui::Clipboard::copied);
        key(ui, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("One-time code"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("287082"));
        QVERIFY(ui.topIs("Entry Information"));
    }

    void ctrlTOnTheListCopiesTheCurrentRowsCode_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("told");
        QTest::newRow("secret") << QString::fromStdString(KeyLine) << "287082" << QString();
        QTest::newRow("no secret") << "just notes" << QString() << "no line of its notes";
        QTest::newRow("unreadable")
            << QString::fromStdString(Unreadable) << QString() << sentenceOf(Unreadable);
    }
    void ctrlTOnTheListCopiesTheCurrentRowsCode() {
        QFETCH(QString, notes);
        QFETCH(QString, copied);
        QFETCH(QString, told);
        SignedIn ui;
        holdWallAt(59.0);
        QVERIFY(ui.showMain());
        SignedIn::store({"Site", "otter", "fish123", notes.toStdString()});
        ui.press(widget(ui.main, "entries"));
        QTRY_VERIFY(ui.list->listView() != nullptr);
        ui.list->listView()->forceActiveFocus();
        key(ui, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        if (told.isEmpty()) {
            QCOMPARE(ui.top(), nullptr);
            return;
        }
        QTRY_VERIFY(ui.topIs("Something Went Wrong"));
        QVERIFY2(text(ui.topContent<resultpop>()->info()).contains(told),
                 qPrintable(text(ui.topContent<resultpop>()->info())));
        ui.top()->dismiss();
        QTRY_COMPARE(ui.top(), nullptr);

        // An entry dialog without a code leaves Ctrl+T alone; the list's is blocked behind it.
        ui.list->poppassword(0);
        QTRY_VERIFY(ui.topIs("Entry Information"));
        key(ui, Qt::Key_T, Qt::ControlModifier);
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QVERIFY(ui.topIs("Entry Information"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // A secret that cannot be read shows the engine's sentence in the code's place; an entry
    // without one shows no code row; either way the rest of the dialog stands where it did.
    void whatTheCodeRowShows_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("sentence");
        // The notes as the masked dialog shows them: the secret's line, readable or not, masked.
        QTest::addColumn<QString>("shown");
        QTest::newRow("secret") << QString::fromStdString(KeyLine) << true << QString() << Masked;
        QTest::newRow("unreadable")
            << QString::fromStdString(Unreadable) << true << sentenceOf(Unreadable) << Masked;
        QTest::newRow("no secret")
            << "TOTP is on my phone" << false << QString() << "TOTP is on my phone";
    }
    void whatTheCodeRowShows() {
        QFETCH(QString, notes);
        QFETCH(bool, row);
        QFETCH(QString, sentence);
        QFETCH(QString, shown);
        QVERIFY(!sentenceOf(Unreadable).isEmpty());
        SignedIn ui;
        holdWallAt(59.0);
        auto* popup = openWith(ui, notes.toStdString());
        QVERIFY(popup != nullptr);
        QTest::qWait(2 * ui::Clock::FrameMilliseconds);
        QCOMPARE(widget(popup, "coderow")->isVisible(), row);
        QCOMPARE(popup->hasSecret(), row);
        QCOMPARE(widget(popup, "copycode")->isVisible(), row && sentence.isEmpty());
        QCOMPARE(text(widget(popup, "codeerror")), sentence);
        QCOMPARE(widget(popup, "codeerror")->isVisible(), row && !sentence.isEmpty());
        QCOMPARE(text(widget(popup, "notes")), shown);
        // Below the code row the notes are shorter by as much: the status line, under the
        // notes, stands where it does without one (three rows of 40 and notes of 124, 8 apart).
        QCOMPARE(widget(popup, "status")->y(), 3 * 48.0 + 124.0 + 8.0);
    }

    // The notes are where a secret goes: once the edit that adds it is saved, the code shows.
    // Under notes already there, the secret's own line brings the one line break that typed
    // notes may gain.
    void aSavedEditThatAddsASecretShowsItsCode_data() {
        QTest::addColumn<QString>("before");
        QTest::newRow("empty notes") << QString();
        QTest::newRow("under notes") << QStringLiteral("checking account");
    }
    void aSavedEditThatAddsASecretShowsItsCode() {
        QFETCH(QString, before);
        SignedIn ui;
        holdWallAt(59.0);
        auto* popup = openWith(ui, before.toStdString());
        QVERIFY(popup != nullptr);
        QVERIFY(!widget(popup, "coderow")->isVisible());
        ui.press(widget(popup, "edittoggle"));
        const QString line = QString::fromStdString(KeyLine);
        widget(popup, "notes")->setProperty("text", before.isEmpty() ? line : before + '\n' + line);
        // Not before it is saved.
        QVERIFY(!popup->hasSecret());
        ui.press(widget(popup, "edit"));
        QTRY_VERIFY(ui.topIs("Edit Confirmation"));
        ui.press(widget(ui.top()->content(), "yes"));
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QTRY_VERIFY(widget(popup, "code")->isVisible());
        QCOMPARE(text(widget(popup, "code")), QStringLiteral("287 082"));
        ui::Clock::advance(1.0);
        QCOMPARE(text(widget(popup, "code")), expectedCode(KeyLine, 60));
    }

    // The secret in the notes is masked like the password, whether a "TOTP:" line or an
    // otpauth:// one: Show and Edit show it, and the dialog's texts, which a save or a delete
    // acts on, keep it whole while it is masked.
    void theSecretInTheNotesIsMaskedUntilShownOrEdited_data() {
        QTest::addColumn<QString>("secretLine");
        QTest::newRow("TOTP line") << QString::fromStdString(KeyLine);
        QTest::newRow("otpauth line")
            << QString::fromStdString("otpauth://totp/Site:otter?secret=" + Base32Key);
    }
    void theSecretInTheNotesIsMaskedUntilShownOrEdited() {
        QFETCH(QString, secretLine);
        SignedIn ui;
        holdWallAt(59.0);
        const std::string line = secretLine.toStdString();
        const std::string stored =
            "account 12" + std::string(1, StoredLineBreak) + line + StoredLineBreak + "ask Ann";
        auto* popup = openWith(ui, stored);
        QVERIFY(popup != nullptr);
        QQuickItem* notes = widget(popup, "notes");
        const QString real = "account 12\n" + secretLine + "\nask Ann";
        const QString masked = "account 12\n" + Masked + "\nask Ann";
        QCOMPARE(text(notes), masked);
        QCOMPARE(text(widget(popup, "code")), QStringLiteral("287 082"));
        QCOMPARE(popup->fields().at(3), stored);

        ui.press(widget(popup, "reveal"));
        QCOMPARE(text(notes), real);
        ui.press(widget(popup, "reveal"));
        QCOMPARE(text(notes), masked);

        ui.press(widget(popup, "edittoggle"));
        QCOMPARE(text(notes), real);
        const QString edited = "account 13\n" + secretLine + "\nask Ann";
        notes->setProperty("text", edited);
        ui.press(widget(popup, "edit"));
        QTRY_VERIFY(ui.topIs("Edit Confirmation"));
        ui.press(widget(ui.top()->content(), "yes"));
        QTRY_VERIFY(ui.topIs("Entry Information"));
        QCOMPARE(text(widget(popup, "status")), QStringLiteral("Entry saved."));
        const std::string saved =
            "account 13" + std::string(1, StoredLineBreak) + line + StoredLineBreak + "ask Ann";
        QCOMPARE(SignedIn::stored(), (std::vector<FieldList>{{"Site", "otter", "fish123", saved}}));
        // Viewing again, masked again, and the code still from the whole secret.
        QCOMPARE(text(notes), "account 13\n" + Masked + "\nask Ann");
        QCOMPARE(text(widget(popup, "code")), QStringLiteral("287 082"));
    }

    // The code goes when the dialog closes and at sign-out, and no refresh brings it back.
    void theCodeIsWiped_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("dialog closed") << false;
        QTest::newRow("signed out") << true;
    }
    void theCodeIsWiped() {
        QFETCH(bool, signOut);
        SignedIn ui;
        holdWallAt(59.0);
        QPointer<passwordpopup> popup = openWith(ui, KeyLine);
        QVERIFY(popup != nullptr);
        QVERIFY(!popup->code().isEmpty());
        if (signOut) {
            ui.main->sign_out();
        } else {
            ui.press(widget(popup, "close"));
        }
        QTRY_COMPARE(ui.top(), nullptr);
        if (popup) {
            QCOMPARE(popup->code(), QString());
            QVERIFY(!popup->hasSecret());
            ui::Clock::advance(1.0);
            QCOMPARE(popup->code(), QString());
        }
    }
};

QTEST_MAIN(OneTimeCodeTest)
#include "OneTimeCodeTest.moc"
