// The entry dialog with texts longer than its inputs: each shows its start, and the whole text
// is a hover or a focus away, but never a masked password. Its keys copy its user name,
// password and one-time code from every input, viewing or editing, as the list's keys do.
#include "SignedIn.h"

#include "ui/app/TollivarApp.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/CopyNotice.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>

using namespace tollivar;
using tollivar::testing::key;
using tollivar::testing::SignedIn;
using tollivar::testing::widget;

namespace {

const std::string LongUser = "first.part.of.a.name@" + std::string(29, 'u');
const std::string LongPassword = "Start" + std::string(40, 'p') + "Ended";

QVariant evaluate(QQuickItem* item, const char* expression) {
    QQmlExpression expr(qmlContext(item), item, QString::fromLatin1(expression));
    const QVariant value = expr.evaluate();
    if (expr.hasError()) {
        return expr.error().toString();
    }
    return value;
}

// The character at the left edge of what the input shows: 0 when its start is in sight.
int firstShown(QQuickItem* input) {
    return evaluate(input, "positionAt(leftPadding + 1, height / 2)").toInt();
}

// The tooltip's text while it shows, else "<none>".
QString tooltip(QQuickItem* input) {
    return evaluate(input, "ToolTip.visible").toBool() ? evaluate(input, "ToolTip.text").toString()
                                                       : QStringLiteral("<none>");
}

// RFC 6238's SHA1 key; its 6-digit code at 59 s is 287082.
const FieldList WithCode{"Site", "otter", "fish123",
                         "TOTP: GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ\x1F"
                         "backup codes in the safe"};

// The list's entry dialog of the one entry stored.
passwordpopup* openEntry(SignedIn& ui, const FieldList& stored) {
    if (!ui.showMain()) {
        return nullptr;
    }
    SignedIn::store(stored);
    ui.main->refresh();
    ui.root->setCurrent(QStringLiteral("PassDisp"));
    ui.list->poppassword(0);
    return ui.topContent<passwordpopup>();
}

// The list's entry dialog of WithCode, the clock held at 59 s; editing when asked.
passwordpopup* openWithCode(SignedIn& ui, bool editing) {
    ui::Clock::setWallTime(59000);
    auto* entry = openEntry(ui, WithCode);
    if (entry != nullptr && editing) {
        ui.press(widget(entry, "edittoggle"));
    }
    return entry;
}

const char* const Inputs[] = {"title", "username", "password", "notes"};

} // namespace

class EntryDialogTest : public QObject {
    Q_OBJECT

private slots:
    void aLongTextShowsItsStartAndTheWholeOnFocus_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("whole");
        QTest::newRow("user name")
            << QByteArray("username") << false << QString::fromStdString(LongUser);
        QTest::newRow("password, masked")
            << QByteArray("password") << false << QStringLiteral("<none>");
        QTest::newRow("password, shown")
            << QByteArray("password") << true << QString::fromStdString(LongPassword);
    }
    void aLongTextShowsItsStartAndTheWholeOnFocus() {
        QFETCH(QByteArray, field);
        QFETCH(bool, shown);
        QFETCH(QString, whole);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store({"Bank", LongUser, LongPassword, ""});
        ui.main->refresh();
        ui.root->setCurrent(QStringLiteral("PassDisp"));
        ui.list->poppassword(0);
        auto* entry = ui.topContent<passwordpopup>();
        QVERIFY(entry != nullptr);
        QQuickItem* input = widget(entry, field.constData());
        if (shown) {
            ui.press(widget(entry, "reveal"));
            QVERIFY(!entry->property("mask").toBool());
        }
        QTest::qWait(4 * ui::Clock::FrameMilliseconds);
        QCOMPARE(firstShown(input), 0);
        QCOMPARE(tooltip(input), QStringLiteral("<none>"));

        input->forceActiveFocus();
        QTRY_COMPARE(tooltip(input), whole);
        QCOMPARE(firstShown(input), 0);
    }

    // A short text needs no tooltip.
    void aTextThatFitsHasNoTooltip() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store({"Bank", "otter", "fish", ""});
        ui.main->refresh();
        ui.root->setCurrent(QStringLiteral("PassDisp"));
        ui.list->poppassword(0);
        auto* entry = ui.topContent<passwordpopup>();
        QQuickItem* input = widget(entry, "username");
        input->forceActiveFocus();
        QTest::qWait(600);
        QCOMPARE(tooltip(input), QStringLiteral("<none>"));
    }

    // Ctrl+B, Ctrl+C and Ctrl+T from each input, viewing and editing, copy as the Copy buttons
    // do: the notice names what, the clipboard clears, the dialog stays as it was.
    void theCopyKeysWorkInEveryInput_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("keyPressed");
        QTest::addColumn<QString>("copied");
        QTest::addColumn<QString>("what");
        const struct {
            Qt::Key key;
            const char* name;
            const char* copied;
            const char* what;
        } keys[] = {{Qt::Key_B, "Ctrl+B", "otter", "User name"},
                    {Qt::Key_C, "Ctrl+C", "fish123", "Password"},
                    {Qt::Key_T, "Ctrl+T", "287082", "One-time code"}};
        for (const char* input : Inputs) {
            for (const bool editing : {false, true}) {
                for (const auto& k : keys) {
                    QTest::addRow("%s in %s, %s", k.name, input, editing ? "editing" : "viewing")
                        << QByteArray(input) << editing << int(k.key) << k.copied << k.what;
                }
            }
        }
    }
    void theCopyKeysWorkInEveryInput() {
        QFETCH(QByteArray, input);
        QFETCH(bool, editing);
        QFETCH(int, keyPressed);
        QFETCH(QString, copied);
        QFETCH(QString, what);
        SignedIn ui;
        auto* entry = openWithCode(ui, editing);
        QVERIFY(entry != nullptr);
        widget(entry, input.constData())->forceActiveFocus();
        QCOMPARE(tollivar::testing::focusedName(ui), QString::fromLatin1(input));
        QGuiApplication::clipboard()->clear();
        ui::Clipboard& clipboard = ui::Clipboard::instance();
        key(ui, static_cast<Qt::Key>(keyPressed), Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        QVERIFY2(ui.app().copyNotice()->text().startsWith(what + QStringLiteral(" copied.")),
                 qPrintable(ui.app().copyNotice()->text()));
        QVERIFY(ui.topIs("Entry Information"));
        QCOMPARE(entry->fields(), WithCode); // nothing typed into the input
        QCOMPARE(widget(entry, "edittoggle")->property("checked").toBool(), editing);
        ui::Clock::advance(clipboard.lifetime());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // Where an input has a selection, Ctrl+C copies it as any text field does, viewing and
    // editing; not a masked password, which a text field never gives away, so the key copies
    // it as it does without one.
    void ctrlCWithASelectionCopiesTheSelection_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<QString>("copied");
        for (const bool editing : {false, true}) {
            const char* how = editing ? "editing" : "viewing";
            QTest::addRow("title, %s", how) << QByteArray("title") << editing << false << "Site";
            QTest::addRow("user name, %s", how)
                << QByteArray("username") << editing << false << "otter";
            QTest::addRow("notes, %s", how)
                << QByteArray("notes") << editing << false << "TOTP: GEZDGNBVGY3TQOJQ";
            QTest::addRow("password shown, %s", how)
                << QByteArray("password") << editing << false << "fish123";
            QTest::addRow("password masked, %s", how)
                << QByteArray("password") << editing << true << "fish123";
        }
    }
    void ctrlCWithASelectionCopiesTheSelection() {
        QFETCH(QByteArray, input);
        QFETCH(bool, editing);
        QFETCH(bool, masked);
        QFETCH(QString, copied);
        SignedIn ui;
        auto* entry = openWithCode(ui, editing);
        QVERIFY(entry != nullptr);
        if (!masked) {
            entry->setProperty("mask", false);
        }
        QQuickItem* field = widget(entry, input.constData());
        field->forceActiveFocus();
        QMetaObject::invokeMethod(field, "select", Q_ARG(int, 0), Q_ARG(int, copied.size()));
        QGuiApplication::clipboard()->clear();
        QSignalSpy ours(&ui::Clipboard::instance(), &ui::Clipboard::copied);
        key(ui, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), copied);
        // A selection is the user's own copy: no notice, no clearing.
        QCOMPARE(ours.size(), masked ? 1 : 0);
        QVERIFY(ui.topIs("Entry Information"));
        QCOMPARE(entry->fields(), WithCode);
    }

    // Notes longer than their area show a scroll bar, so that the rest is seen to be there;
    // notes that fit show none.
    void notesThatOverflowShowTheirScrollBar_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("bar");
        QTest::newRow("one line") << 1 << false;
        QTest::newRow("twelve lines") << 12 << true;
    }
    void notesThatOverflowShowTheirScrollBar() {
        QFETCH(int, lines);
        QFETCH(bool, bar);
        std::string notes = "line 1";
        for (int i = 2; i <= lines; ++i) {
            notes += StoredLineBreak + ("line " + std::to_string(i));
        }
        SignedIn ui;
        auto* entry = openEntry(ui, {"Site", "otter", "fish123", notes});
        QVERIFY(entry != nullptr);
        QQuickItem* scroll = widget(entry, "notesscroll");
        QTRY_COMPARE(scroll->isVisible(), bar);
        // Standing, not only while the notes are scrolled.
        QCOMPARE(evaluate(scroll, "policy === ScrollBar.AlwaysOn").toBool(), bar);
    }
};

QTEST_MAIN(EntryDialogTest)
#include "EntryDialogTest.moc"
