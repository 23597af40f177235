// What a screen reader finds on every screen and in every dialog: each input and each button
// has a role and a name to speak.
#include "DialogWalk.h"
#include "SignedIn.h"

#include <QAccessible>
#include <QQuickItem>

using namespace tollivar;
using tollivar::testing::SignedIn;

namespace {

bool isControl(QAccessible::Role role) {
    return role == QAccessible::EditableText || role == QAccessible::Button ||
           role == QAccessible::CheckBox;
}

// Every input and button in sight under item, and those of them that a screen reader would
// not find, or find without a role or a name.
void walk(QQuickItem* item, QStringList& controls, QStringList& silent) {
    if (!item->isVisible() || item->opacity() == 0) {
        return;
    }
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput")) {
        const QString label = !item->objectName().isEmpty()
                                  ? item->objectName()
                                  : QString::fromLatin1(item->metaObject()->className());
        controls << label;
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(item);
        if (spoken == nullptr || !isControl(spoken->role()) ||
            spoken->text(QAccessible::Name).trimmed().isEmpty()) {
            silent << label;
        }
    }
    for (QQuickItem* child : item->childItems()) {
        walk(child, controls, silent);
    }
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QAccessible::setActive(true); }

    void everyControlOfEveryScreenHasANameAndARole_data() {
        QTest::addColumn<QString>("screen");
        QTest::newRow("sign-in") << "login";
        QTest::newRow("main") << "Main";
        QTest::newRow("entry list") << "PassDisp";
    }
    void everyControlOfEveryScreenHasANameAndARole() {
        QFETCH(QString, screen);
        SignedIn ui;
        QVERIFY(ui.showMain());
        SignedIn::store({"Bank", "otter", "p", ""});
        ui.main->refresh();
        ui.root->setCurrent(screen);
        QTest::qWait(4 * ui::Clock::FrameMilliseconds);
        QStringList controls, silent;
        walk(ui.window().contentItem(), controls, silent);
        QVERIFY2(controls.size() >= 3, qPrintable(controls.join(", ")));
        QVERIFY2(silent.isEmpty(), qPrintable(silent.join(", ")));
    }

    void everyControlOfEveryDialogHasANameAndARole() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        tollivar::testing::walkEveryDialog(ui, [&](const QString& what, ui::Dialog* dialog) {
            QStringList controls, silent;
            walk(tollivar::testing::popupItem(dialog), controls, silent);
            QVERIFY2(!controls.isEmpty(), qPrintable(what));
            QVERIFY2(silent.isEmpty(), qPrintable(what + QStringLiteral(": ") + silent.join(", ")));
        });
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
