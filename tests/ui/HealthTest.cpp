// Password health in the interface: the strength hints of the main screen, and the Password
// Health dialog of the entry list, which lists what tollivar-cli audit lists and opens each
// entry it names.
#include "CliBeside.h"
#include "DialogWalk.h"
#include "SignedIn.h"

#include "entries/Strength.h"
#include "ui/dialogs/EntryPopup.h"
#include "ui/dialogs/HealthContents.h"
#include "ui/widgets/Theme.h"

#include <QQuickItem>

using namespace tollivar;
using tollivar::testing::colour;
using tollivar::testing::SignedIn;
using tollivar::testing::text;
using tollivar::testing::widget;

namespace {

// Checks the strength hints and the Password Health dialog against two references: the strength
// code itself, asked through wordFor, and the output of the command-line audit run on the same
// home. The tests store entries through SignedIn, open the dialog from the list and read it both
// as a model, through rowLines, and as drawn items, through healthRow and textsShown. Entries is
// shared by the larger tests, and its order matters, since a row leads back to its entry by
// position. This password stands in three of those entries, which makes it a reused one.
constexpr const char* Shared = "Vb4&nR8@pT1!sW6%";

// Reuse across three entries, two entries of one title, a password that is its entry's
// title, one that is its user name, an empty one and a strong one.
const std::vector<FieldList> Entries = {
    {"Bank", "otter", Shared, ""},
    {"Mail", "otter", "sunshine", ""},
    {"Shop", "", Shared, "notes"},
    {"Forum", "river.otter", "River.Otter", ""},
    {"Riverbank", "", "riverbank", ""},
    {"Mail", "heron", "pebble77", ""},
    {"Work", "otter", Shared, ""},
    {"Old", "", "", ""},
    {"Library", "otter", "Xk9#mP2!vQ7@zL4$", ""},
};

// Expected words come from the same estimate the hints should show, so a change of scoring needs
// no new text here. The views point into words, which outlives the call; the result is read up to
// its terminating null.
QString wordFor(const QString& password, const std::vector<std::string>& words = {}) {
    const std::string typed = password.toStdString();
    const std::vector<std::string_view> views(words.begin(), words.end());
    return QString::fromUtf8(strength::word(strength::estimate(typed, views).score).data());
}

// What a hint says, or "<hidden>".
QString hintSays(QQuickItem* hint) {
    // isVisible is also false when a parent is hidden, so this tells something about the hint only
    // while the main screen is showing.
    return hint->isVisible() ? text(widget(hint, "strengthword")) : QStringLiteral("<hidden>");
}

// The bar must have at least one child, and its first child is taken as the first step. Callers
// compare the result with names in HexArgb form, alpha included.
QString firstStepColour(QQuickItem* hint) {
    QQuickItem* bar = widget(hint, "strengthbar");
    return colour(bar->childItems().at(0), "color");
}

// Where every widget of the main screen that the hints must leave alone stands.
QStringList placesOnMain(MainWindow* main) {
    QStringList places;
    for (const char* name : {"description", "username", "passw", "notes", "add", "n", "generate",
                             "passwgen", "use", "copy", "clear", "share", "import", "entries"}) {
        QQuickItem* item = widget(main, name);
        // Scene coordinates also reveal a shift caused by a parent, which the item's own x and y
        // would miss. The name goes into each string so that a mismatch says which widget moved.
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        places << QStringLiteral("%1 %2,%3 %4x%5")
                      .arg(QString::fromLatin1(name))
                      .arg(r.x())
                      .arg(r.y())
                      .arg(r.width())
                      .arg(r.height());
    }
    return places;
}

// The dialog's rows as the command prints them: the title in quotes, then the verdict.
QStringList rowLines(Password_Health* health) {
    QStringList lines;
    QAbstractItemModel* rows = health->entries();
    for (int i = 0; i < rows->rowCount(); ++i) {
        // Reading the model's roles covers every row, including those the view has not drawn.
        const QModelIndex at = rows->index(i, 0);
        lines << '"' + at.data(ui::HealthModel::TitleRole).toString() + "\" " +
                     at.data(ui::HealthModel::VerdictRole).toString();
    }
    return lines;
}

// Every text the dialog shows, its rows in sight included.
QStringList textsShown(QQuickItem* item) {
    // Walks the item tree depth first and keeps visible text items. Rows that the view has not
    // created are not in the tree, so callers that want them all must bring each into sight first.
    QStringList texts;
    if (item->inherits("QQuickText") && item->isVisible()) {
        texts << text(item);
    }
    for (QQuickItem* child : item->childItems()) {
        texts << textsShown(child);
    }
    return texts;
}

// A list view creates items only around the part in sight, so the row is scrolled to before it is
// asked for. The result can still be null until the view has caught up, which is why callers wait
// with QTRY_VERIFY, and it should not be kept across further scrolling.
QQuickItem* healthRow(Password_Health* health, int row) {
    QQuickItem* view = widget(health, "healthlist");
    QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, row),
                              Q_ARG(int, 0 /* Beginning */));
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                              Q_ARG(int, row));
    return item;
}

} // namespace

class HealthTest : public QObject {
    Q_OBJECT

private slots:
    void theHintsFollowTypingAndMoveNothing() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QQuickItem* hint = widget(ui.main, "passwstrength");
        QQuickItem* generatedHint = widget(ui.main, "passwgenstrength");
        QCOMPARE(hintSays(hint), QStringLiteral("<hidden>"));
        QCOMPARE(hintSays(generatedHint), QStringLiteral("<hidden>"));
        const QStringList places = placesOnMain(ui.main);

        ui.type(widget(ui.main, "description"), QStringLiteral("Riverbank"));
        ui.type(widget(ui.main, "username"), QStringLiteral("river.otter.1987"));
        const QString password = QStringLiteral("Xk9#mP2!vQ7@zL4$");
        QString typed;
        // Typing nothing leaves the input empty but with the focus, which the key clicks below
        // need because they are sent to the window and not to the input.
        ui.type(widget(ui.main, "passw"), QString());
        for (const QChar c : password) {
            typed += c;
            QTest::keyClick(&ui.window(), static_cast<char>(c.unicode()));
            // Checked after each of the 16 characters, with the title and user name as words that
            // count against the password.
            QCOMPARE(hintSays(hint),
                     "Password strength: " + wordFor(typed, {"Riverbank", "river.otter.1987"}));
        }
        QCOMPARE(firstStepColour(hint), ui::theme::Accent.name(QColor::HexArgb));
        // The user name typed is what an attacker tries first; fair on its own.
        widget(ui.main, "passw")->setProperty("text", QStringLiteral("river.otter.1987"));
        QCOMPARE(hintSays(hint), QStringLiteral("Password strength: very weak"));
        QCOMPARE(firstStepColour(hint), ui::theme::ErrorRed.name(QColor::HexArgb));
        // Only the user name changes here, yet the rating of the untouched password must move from
        // very weak to fair: the hint has to follow the other inputs too.
        widget(ui.main, "username")->setProperty("text", QString());
        QCOMPARE(hintSays(hint), QStringLiteral("Password strength: fair"));
        QTest::keyClick(&ui.window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&ui.window(), Qt::Key_Backspace);
        QCOMPARE(text(widget(ui.main, "passw")), QString());
        QCOMPARE(hintSays(hint), QStringLiteral("<hidden>"));

        QCOMPARE(text(widget(ui.main, "n")), QStringLiteral("20")); // the length it starts at
        ui.click(widget(ui.main, "generate"));
        const QString generated = text(widget(ui.main, "passwgen"));
        QCOMPARE(generated.size(), 20);
        QCOMPARE(hintSays(generatedHint), "Strength: " + wordFor(generated));
        // The hint rates the generated password and must not spell it out.
        QVERIFY(!hintSays(generatedHint).contains(generated));
        ui.click(widget(ui.main, "use"));
        // The same password is now rated with the entry's words: the title is still there and the
        // user name was emptied above. The generator's own hint was rated without any.
        QCOMPARE(hintSays(hint), "Password strength: " + wordFor(generated, {"Riverbank", ""}));

        // Both hints are showing now, while the first places were taken with both hidden, so equal
        // lists mean that their appearance shifted nothing.
        QCOMPARE(placesOnMain(ui.main), places);
        ui.click(widget(ui.main, "clear"));
        QCOMPARE(hintSays(generatedHint), QStringLiteral("<hidden>"));
    }

    void theDialogListsWhatTheCommandListsAndNoPassword() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        for (const FieldList& entry : Entries) {
            SignedIn::store(entry);
        }
        ui.press(widget(ui.main, "entries"));
        ui.press(widget(ui.list, "health"));
        QVERIFY(ui.topIs("Password Health"));
        auto* health = ui.topContent<Password_Health>();
        QVERIFY(health != nullptr);

        // The command reads the user name and master password from its input, one per line, and
        // audits the vault the dialog has open.
        const tollivar::testing::CliResult cli =
            tollivar::testing::runCli(ui.home(), {QStringLiteral("audit")},
                                      QStringLiteral("%1\n%2\n")
                                          .arg(QString::fromLatin1(testing::SignedInUser),
                                               QString::fromLatin1(testing::SignedInPassword)));
        QCOMPARE(cli.status, 3);
        QStringList cliLines = cli.out.split('\n', Qt::SkipEmptyParts);
        // Taking off the closing count here and the master password's line next leaves just the
        // entry lines, which are then compared in order as well as in content. Of the nine entries
        // only Library, strong and not reused, goes unlisted.
        QCOMPARE(cliLines.takeLast(), QStringLiteral("Entries needing attention: 8 of 9."));
        // The fixture's master password is a weak one: both name it first, in the same words.
        QCOMPARE(cliLines.takeFirst(),
                 health->masterVerdict() + QStringLiteral(" tollivar-cli passwd changes it."));
        QCOMPARE(rowLines(health), cliLines);
        QCOMPARE(health->count(), 8);
        QCOMPARE(text(widget(health, "summary")),
                 QStringLiteral("8 of 9 entries need attention, worst first. Choose one to "
                                "open it."));

        // Only a password that is its entry's own title shows, as that title.
        QStringList shown;
        // Each row is scrolled to and read in turn, since no single moment need have all eight
        // rows in the item tree.
        for (int row = 0; row < health->count(); ++row) {
            QTRY_VERIFY(healthRow(health, row) != nullptr);
            shown << textsShown(healthRow(health, row));
        }
        shown << textsShown(tollivar::testing::popupItem(ui.top()));
        // Proves that texts were really collected; with an empty list the search for passwords
        // below would pass without checking anything.
        QVERIFY(shown.contains(QStringLiteral("Riverbank")));
        for (const FieldList& entry : Entries) {
            const QString password = QString::fromStdString(entry[2]);
            // Field 2 is the password and field 0 the title. An empty password is contained in
            // every text, and one equal to its title may rightly appear as that title, so neither
            // can be searched for.
            if (password.isEmpty() ||
                password.compare(QString::fromStdString(entry[0]), Qt::CaseInsensitive) == 0) {
                continue;
            }
            for (const QString& said : shown) {
                QVERIFY2(!said.contains(password), qPrintable(said));
            }
        }
    }

    // Rows name entries by their place in the vault, so each opens its very entry though
    // titles repeat, also after a delete made from the dialog it opened.
    void aChosenRowOpensThatVeryEntryAndTheListFollowsADelete() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        for (const FieldList& entry : Entries) {
            SignedIn::store(entry);
        }
        ui.main->refresh();
        ui.list->Password_Health();
        auto* health = ui.topContent<Password_Health>();
        QVERIFY(health != nullptr);
        // position turns a row, sorted worst first, into an index in the vault. Comparing all the
        // fields tells the two "Mail" entries apart. A failing check returns from the lambda only,
        // so the test is marked failed but carries on after the call.
        const auto checkEveryRow = [&](const std::vector<FieldList>& stored) {
            for (int row = 0; row < health->count(); ++row) {
                QTRY_VERIFY(healthRow(health, row) != nullptr);
                ui.press(healthRow(health, row));
                QVERIFY(ui.topIs("Entry Information"));
                auto* entry = ui.topContent<passwordpopup>();
                QCOMPARE(entry->stored(),
                         stored.at(static_cast<std::size_t>(health->position(row))));
                ui.press(widget(entry, "close"));
                QVERIFY(ui.topIs("Password Health"));
            }
        };
        checkEveryRow(Entries);

        // The first "Mail", from its row.
        int firstMail = -1;
        for (int row = 0; row < health->count(); ++row) {
            // Index 1 is the "Mail" with the password "sunshine"; the other "Mail" is at index 5,
            // so a search by title could not tell which row is meant.
            if (health->position(row) == 1) {
                firstMail = row;
            }
        }
        QVERIFY(firstMail >= 0);
        ui.press(healthRow(health, firstMail));
        ui.press(widget(ui.top()->content(), "delete"));
        ui.press(widget(ui.top()->content(), "yes"));
        ui.runTimers();
        std::vector<FieldList> left = Entries;
        // Entries behind the deleted one move down by one, the second "Mail" from 5 to 4. The open
        // dialog must take up these new positions, or the second round of checks would open the
        // wrong entries.
        left.erase(left.begin() + 1);
        QCOMPARE(SignedIn::stored(), left);
        QVERIFY(ui.topIs("Password Health"));
        QCOMPARE(health->count(), 7);
        checkEveryRow(left);
    }

    // Qt Test pairs this with the slot of the same name without the suffix and runs that slot once
    // for each row added here.
    void withNothingToChangeTheDialogSaysSo_data() {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("said");
        QTest::newRow("one strong entry") << false << QStringLiteral("No entry needs attention");
        QTest::newRow("no entries") << true
                                    << QStringLiteral("There is nothing to check yet: the vault "
                                                      "holds no entries.");
    }
    void withNothingToChangeTheDialogSaysSo() {
        QFETCH(bool, empty);
        QFETCH(QString, said);
        SignedIn ui;
        QVERIFY(ui.showMain());
        if (!empty) {
            SignedIn::store({"Library", "otter", "Xk9#mP2!vQ7@zL4$", ""});
        }
        ui.main->refresh();
        ui.list->Password_Health();
        auto* health = ui.topContent<Password_Health>();
        QVERIFY(health != nullptr);
        // The count covers entries only: the fixture's weak master password adds no row.
        QCOMPARE(health->count(), 0);
        QVERIFY2(text(widget(health, "summary")).startsWith(said),
                 qPrintable(text(widget(health, "summary"))));
        ui.clickOutside();
        QVERIFY(ui.top() == nullptr);
    }

    // A password shared by many entries names every one of them, the last on demand: the row
    // grows to hold the whole verdict.
    void aRowShowsEveryEntryThatSharesItsPassword() {
        SignedIn ui;
        QVERIFY(ui.showMain());
        QStringList titles;
        // Runs from A to L, twelve entries, so each shares its password with eleven others: ten
        // are named and one is left for the button. Titles of 30 letters make the full verdict
        // wrap over several lines.
        for (char c = 'A'; c < 'M'; ++c) {
            titles << QString(30, QChar::fromLatin1(c));
            SignedIn::store({titles.back().toStdString(), "", Shared, ""});
        }
        ui.main->refresh();
        ui.list->Password_Health();
        auto* health = ui.topContent<Password_Health>();
        QVERIFY(health != nullptr);
        QTRY_VERIFY(healthRow(health, 0) != nullptr);
        QQuickItem* row = healthRow(health, 0);
        QQuickItem* verdict = widget(row, "healthverdict");
        // Ten at first, and a button for the rest.
        QVERIFY2(text(verdict).endsWith("and 1 more"), qPrintable(text(verdict)));
        QQuickItem* showAll = widget(row, "showall");
        QVERIFY(showAll->isVisible());
        QCOMPARE(text(showAll), QStringLiteral("Name the 1 more"));
        ui.click(showAll);
        QVERIFY(ui.topIs("Password Health"));
        // The row is laid out again after the click, so the button's disappearance is waited for
        // before the verdict is read.
        QTRY_VERIFY(!showAll->isVisible());
        // Row 0 belongs to the first title, and its verdict names the others, so that title is
        // left out.
        for (const QString& title : titles.mid(1)) {
            QVERIFY2(text(verdict).contains(title), qPrintable(text(verdict)));
        }
        QVERIFY(verdict->property("lineCount").toInt() > 2);
        QVERIFY(!verdict->property("truncated").toBool());
        // Uses the height of the text as laid out, not that of its item, because text can run past
        // its item. Mapped into the row, its bottom edge must not lie below the row's own.
        const QRectF inRow = verdict->mapRectToItem(
            row, QRectF(0, 0, verdict->width(), verdict->property("contentHeight").toDouble()));
        QVERIFY2(inRow.bottom() <= row->height(),
                 qPrintable(QStringLiteral("%1 in %2").arg(inRow.bottom()).arg(row->height())));
    }
};

QTEST_MAIN(HealthTest)
#include "HealthTest.moc"
