// The entry dialog with texts longer than its inputs: each shows its start, and the whole text
// is a hover or a focus away, but never a masked password.
#include "SignedIn.h"

#include "ui/dialogs/EntryPopup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

using namespace tollivar;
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
};

QTEST_MAIN(EntryDialogTest)
#include "EntryDialogTest.moc"
