// Every screen and every dialog of the catalogue, walked automatically so that new ones are
// covered: each visible item the layout or the code places lies inside its window or dialog,
// and no text runs out of its box.
#include "DialogWalk.h"
#include "SignedIn.h"

#include <QQuickItem>

#include <algorithm>

using namespace tollivar;
using tollivar::testing::popupItem;
using tollivar::testing::SignedIn;
using tollivar::testing::widget;

namespace {

// Names an item for a failure message by its object name, or by its class name when it has none,
// followed by its position and size in scene coordinates. Those are the coordinates the checks
// compare, so the printed numbers can be held directly against the bounds in the same message.
QString describe(const QQuickItem* item) {
    QString name = item->objectName();
    if (name.isEmpty()) {
        name = QString::fromLatin1(item->metaObject()->className());
    }
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(name)
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
}

// What lies outside bounds, or runs out of its own box, under root.
void check(const QQuickItem* item, const QRectF& bounds, QStringList& faults) {
    // Returning here prunes the whole subtree, so the children of a hidden or fully transparent
    // item are not measured either.
    if (!item->isVisible() || item->opacity() == 0) {
        return;
    }
    const QRectF placed = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    constexpr double Slack = 1.0; // rounding of fractional layouts
    // An item without width or height is not measured itself, but its children are still walked
    // below, since they may have a size of their own. With bounds 800 wide, a right edge at 800.6
    // passes and one at 801.4 is reported.
    if (placed.width() > 0 && placed.height() > 0 &&
        !bounds.adjusted(-Slack, -Slack, Slack, Slack).contains(placed)) {
        faults << describe(item) + QStringLiteral(" leaves ") +
                      QStringLiteral("%1,%2 %3x%4")
                          .arg(bounds.x())
                          .arg(bounds.y())
                          .arg(bounds.width())
                          .arg(bounds.height());
    }
    const QVariant contentHeight = item->property("contentHeight");
    const QVariant contentWidth = item->property("contentWidth");
    const bool isText = item->inherits("QQuickText");
    if (isText && item->property("elide").toInt() == 0 &&
        !item->property("text").toString().isEmpty()) {
        if (contentHeight.toDouble() > item->height() + Slack ||
            contentWidth.toDouble() > item->width() + Slack) {
            faults << describe(item) + QStringLiteral(" holds text of %1x%2")
                                           .arg(contentWidth.toDouble())
                                           .arg(contentHeight.toDouble());
        }
    }
    // What a clipping item cuts, such as the rows of a list scrolled away, is its own affair.
    if (item->clip()) {
        // The clipping item's own placement has already been checked above; only its descendants
        // are left out. The tests that care about list rows therefore fetch and measure them
        // themselves.
        return;
    }
    for (const QQuickItem* child : item->childItems()) {
        // The bounds are handed down unchanged, so a descendant is measured against the outermost
        // window or dialog and may stick out of its direct parent without a fault.
        check(child, bounds, faults);
    }
}

} // namespace

// Qt Test runs a slot once for each row of the slot named the same with _data at its end. Each run
// builds its own session, so stored entries don't carry over in the session object. Faults are
// gathered in a list and verified at the end, so one failure names all the items found.
class GeometryTest : public QObject {
    Q_OBJECT

private slots:
    void everyScreenLiesInsideTheWindow_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<int>("entries");
        QTest::newRow("sign-in") << "login" << 0;
        QTest::newRow("main") << "Main" << 0;
        QTest::newRow("entry list, empty") << "PassDisp" << 0;
        QTest::newRow("entry list, scrolled to its end") << "PassDisp" << 40;
    }
    void everyScreenLiesInsideTheWindow() {
        QFETCH(QString, screen);
        QFETCH(int, entries);
        SignedIn ui;
        QVERIFY(ui.showMain());
        for (int i = 0; i < entries; ++i) {
            SignedIn::store({"Entry " + std::to_string(i), "", "p", ""});
        }
        ui.main->refresh();
        ui.root->setCurrent(screen);
        // Waiting runs the event loop, which lets bindings, layout and frame-driven work settle
        // before positions are read.
        QTest::qWait(4 * ui::Clock::FrameMilliseconds);
        if (entries > 0) {
            QQuickItem* view = widget(ui.list->listPanel(), "entrylist");
            QMetaObject::invokeMethod(view, "positionViewAtEnd");
            // A list view creates its rows as they come near the visible part, so after the jump
            // it needs more frames before the last row can be asked for.
            QTest::qWait(4 * ui::Clock::FrameMilliseconds);
            // The last row is whole in sight.
            QQuickItem* last = nullptr;
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, last),
                                      Q_ARG(int, entries - 1));
            // itemAtIndex gives null for a row that has not been created. With 40 entries the
            // index asked for is 39.
            QVERIFY(last != nullptr);
            const QRectF row = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
            QVERIFY2(row.bottom() <= ui.window().height(), qPrintable(describe(last)));
        }
        QStringList faults;
        // The bounds are fixed numbers and do not follow the window, so a different window size
        // has to be entered here too.
        check(ui.root->get_screen(screen), QRectF(0, 0, 800, 600), faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // The scroll bar stands beside the rows, never over their right ends; without it the
    // rows take the list's whole width.
    void theListsScrollBarStandsBesideItsRows_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("a short list") << 3 << QString() << false;
        QTest::newRow("a long list") << 40 << QString() << true;
        // The titles run from Entry 0 to Entry 39, and the filter text occurs in just one of them:
        // Entry 17 does not contain "Entry 7". A filter such as "Entry 3" would also occur in
        // Entry 30 to Entry 39.
        QTest::newRow("a long list filtered to one row") << 40 << "Entry 7" << false;
    }
    void theListsScrollBarStandsBesideItsRows() {
        QFETCH(int, entries);
        QFETCH(QString, filter);
        QFETCH(bool, scrolls);
        SignedIn ui;
        QVERIFY(ui.showMain());
        for (int i = 0; i < entries; ++i) {
            SignedIn::store({"Entry " + std::to_string(i), "", "p", ""});
        }
        ui.press(widget(ui.main, "entries"));
        QQuickItem* panel = ui.list->listPanel();
        QVERIFY(panel != nullptr);
        if (!filter.isEmpty()) {
            widget(panel, "filter")->setProperty("text", filter);
        }
        QTest::qWait(4 * ui::Clock::FrameMilliseconds);
        QQuickItem* view = widget(panel, "entrylist");
        QQuickItem* bar = widget(view, "scrollbar");
        QCOMPARE(bar->isVisible(), scrolls);
        const auto placed = [](const QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF list = placed(view);
        // This holds for the hidden bar too: even when nothing scrolls, it must keep a place
        // within the list.
        QVERIFY2(list.contains(placed(bar)), qPrintable(describe(bar)));
        const int count = view->property("count").toInt();
        int seen = 0;
        for (int i = 0; i < count; ++i) {
            QQuickItem* row = nullptr;
            QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                      Q_ARG(int, i));
            // Rows not created yet, and rows kept ready outside the visible part, have no
            // meaningful place beside the bar and are passed over.
            if (row == nullptr || !row->isVisible() || !placed(row).intersects(list)) {
                continue;
            }
            ++seen;
            QCOMPARE(placed(row).left(), list.left());
            if (scrolls) {
                // The comparison is strict, so a row that ends exactly where the bar begins fails
                // as well.
                QVERIFY2(placed(row).right() < placed(bar).left(),
                         qPrintable(describe(row) + " under " + describe(bar)));
            } else {
                QCOMPARE(placed(row).right(), list.right());
            }
        }
        // Guards against a loop that skipped its rows and so compared nothing: a list of 3 must
        // show all 3, one of 40 at least 5, and one filtered to a single row that row.
        QVERIFY(seen >= std::min(count, 5));
    }

    void everyDialogLiesInsideItsFrame() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        int walked = 0;
        tollivar::testing::walkEveryDialog(ui, [&](const QString& what, ui::Dialog* dialog) {
            QQuickItem* frame = popupItem(dialog);
            // A failing check inside the lambda returns from the lambda only, and that dialog is
            // then missing from the count verified after the walk.
            QVERIFY2(frame != nullptr, qPrintable(what));
            const QRectF bounds =
                frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
            QCOMPARE(bounds.size(), QSizeF(dialog->look().size));
            QStringList faults;
            // The walk starts at the children because the bounds are the frame's own rectangle.
            for (const QQuickItem* child : frame->childItems()) {
                check(child, bounds, faults);
            }
            QVERIFY2(faults.isEmpty(),
                     qPrintable(what + QStringLiteral(":\n") + faults.join('\n')));
            ++walked;
        });
        // A floor rather than an exact count: added dialogs need no change here, while a walk that
        // opens too few cannot pass unnoticed.
        QVERIFY(walked >= 25);
    }

    // The sign-in dialogs in front of a share and an import carry a label the code adds, in the
    // band from 5 % to 15 % below the content's top; the form's own widgets, the status label
    // moved by a refused import among them, stay clear of its text.
    void theSignInDialogsWithTheirExplanationLieInside_data() {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<bool>("refused");
        QTest::newRow("share") << QByteArray("share") << false;
        QTest::newRow("import") << QByteArray("import") << false;
        QTest::newRow("import, refused") << QByteArray("import") << true;
    }
    void theSignInDialogsWithTheirExplanationLieInside() {
        QFETCH(QByteArray, button);
        QFETCH(bool, refused);
        SignedIn ui;
        QVERIFY(ui.showMain());
        ui.press(widget(ui.main, button.constData()));
        QVERIFY(ui.topIs("Authentication Prompt"));
        ui::Content* content = ui.top()->content();
        if (refused) {
            widget(content, "username")->setProperty("text", QStringLiteral("someone else"));
            // No password is entered before the press. The content pointer stays in use
            // afterwards, so the test relies on the refusal leaving this dialog open.
            ui.press(widget(content, "authenticate"));
            QCOMPARE(widget(content, "label")->property("text").toString(),
                     QStringLiteral("Authentication Failed!"));
        }
        QTest::qWait(4 * ui::Clock::FrameMilliseconds);
        QQuickItem* explanation = widget(content, "explanation");
        QVERIFY(explanation != nullptr);
        // For a content 400 high the band starts at 20 and is 40 high, ending at 60, which is 15 %
        // of the height.
        QCOMPARE(explanation->y(), content->height() * 0.05);
        QCOMPARE(explanation->height(), content->height() * 0.1);

        QQuickItem* frame = popupItem(ui.top());
        QStringList faults;
        for (const QQuickItem* child : frame->childItems()) {
            check(child, frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height())),
                  faults);
        }
        const QQuickItem* shown = widget(content, "explanationText");
        // The text fits its band.
        QVERIFY2(shown->property("contentHeight").toDouble() <= explanation->height(),
                 qPrintable(QStringLiteral("%1 in %2")
                                .arg(shown->property("contentHeight").toDouble())
                                .arg(explanation->height())));
        // Built from the size of the text itself and not from the label's box, so a widget may
        // reach into an empty part of the band without counting as a fault.
        const QRectF said =
            shown->mapRectToScene(QRectF(0, 0, shown->property("contentWidth").toDouble(),
                                         shown->property("contentHeight").toDouble()));
        const QQuickItem* status = widget(content, "label");
        const QRectF statusPlaced =
            status->mapRectToScene(QRectF(0, 0, status->width(), status->height()));
        for (const char* name :
             {"instruction", "username", "p", "label", "close", "authenticate"}) {
            const QQuickItem* item = widget(content, name);
            QVERIFY2(item != nullptr, name);
            const QRectF placed = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            if (placed.intersects(said)) {
                faults << describe(item) + QStringLiteral(" lies under the explanation");
            }
            // The status label is in the list of names to be held against the explanation, and
            // must be left out here because it would intersect itself.
            if (item != status && placed.intersects(statusPlaced)) {
                faults << describe(item) + QStringLiteral(" lies under the status label");
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }
};

// The class is defined in a source file, so its generated meta-object code has to be included
// after it for the slots to be found and linked.
QTEST_MAIN(GeometryTest)
#include "GeometryTest.moc"
