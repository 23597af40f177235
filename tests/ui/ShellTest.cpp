/*
 * Runs the application's shell inside a UiSession and checks the window, the start sequence, the
 * dialogs, the frame clock, the markup conversion and the way failures are shown. The tests act as
 * a user would, clicking named widgets, then read the result back from the topmost dialog or from
 * QML properties. Tests that need a bare sign-in screen first show the window and close the
 * first-start dialogs, because an open dialog keeps clicks from what lies below it. Timers run on
 * a clock that the tests can move forward themselves, so delays are checked without waiting for
 * them.
 */
#include "UiSession.h"
#include "modules/LoginScreenResponse.h"

#include "account/Account.h"
#include "cipher/Sealing.h"
#include "platform/Errors.h"
#include "ui/app/FirstFrames.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/SignInContents.h"
#include "ui/dialogs/SignUp_Pop.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/widgets/Markup.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace tollivar;
using tollivar::testing::colour;
using tollivar::testing::text;
using tollivar::testing::UiSession;
using tollivar::ui::Dialog;

// The ways to bring up a dialog, used as a test data column. Being a metatype lets the value
// travel through QVariant from the data function to QFETCH.
enum class Opener { WelcomeAgain, SignUp, UserError, Help, Success, SignUpFailed };
Q_DECLARE_METATYPE(Opener)

namespace {

// Expects a shown session with no dialog open, and leaves the wanted dialog on top. A QVERIFY that
// fails in here returns from this helper only, so the caller goes on and has to check for itself
// that a dialog is there.
void open(UiSession& ui, Opener opener) {
    switch (opener) {
    case Opener::WelcomeAgain:
        ui.click(UiSession::widget(ui.login, "welcome"));
        break;
    case Opener::SignUp:
        ui.click(UiSession::widget(ui.login, "signup"));
        break;
    case Opener::UserError:
        // The account has to exist before the click: the same button that opens the sign-up form
        // then leads to the user error dialog instead.
        QVERIFY(account::signUp("existing user", "master password", "master password"));
        ui.click(UiSession::widget(ui.login, "signup"));
        break;
    case Opener::Help:
        ui.click(UiSession::widget(ui.login, "help"));
        break;
    case Opener::Success:
        SignUp_Pop::successpop(*ui.root);
        break;
    case Opener::SignUpFailed:
        ui.click(UiSession::widget(ui.login, "signup"));
        // Empty texts break the sign-up rules.
        ui.click(UiSession::widget(ui.topContent<SignUp_Pop>(), "signup"));
        break;
    }
}

// Closes the dialogs of a first start: the welcome, then the sign-up dialog it leads to.
void closeFirstStartDialogs(UiSession& ui) {
    // The timers run first because the welcome is not yet open right after the window is shown.
    // The loop asks for the top dialog afresh each round, since dismissing the welcome opens the
    // sign-up dialog; it ends once a dismissal leaves nothing open.
    ui.runTimers();
    while (ui.top() != nullptr) {
        ui.top()->dismiss();
    }
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowIsFixedInSizeAndThemed() {
        UiSession ui;
        QVERIFY(ui.show());
        QQuickWindow& window = ui.window();
        QCOMPARE(window.size(), QSize(800, 600));
        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(window.minimumSize(), QSize(800, 600));
        QCOMPARE(window.maximumSize(), QSize(800, 600));
        QCOMPARE(ui.root->size(), QSizeF(800, 600));
        QCOMPARE(window.color(), QColor(30, 30, 30));
        QVERIFY(!window.icon().isNull());
        // The font files may be absent from the runtime folder, so the expected result follows
        // from whether the file is there. The test holds in both cases, and the family is compared
        // only when the font could be loaded.
        const bool fontsFetched =
            QFile::exists(QStringLiteral(TOLLIVAR_RUNTIME_DIR "/Fonts/Montserrat-Regular.ttf"));
        QCOMPARE(ui.app().montserratLoaded(), fontsFetched);
        if (fontsFetched) {
            QCOMPARE(QGuiApplication::font().family(), QStringLiteral("Montserrat"));
        }
    }

    void withoutTheFontFilesTheProgramStillStarts() {
        // A runtime folder with the QML file and the images but no Fonts folder. It is declared
        // before the session so that it outlives it, as the folder is deleted with this object.
        QTemporaryDir runtime;
        QDir built(QStringLiteral(TOLLIVAR_RUNTIME_DIR));
        // QFile::copy does not create folders, so UI has to exist before the images are copied
        // into it.
        QDir(runtime.path()).mkdir(QStringLiteral("UI"));
        QVERIFY(QFile::copy(built.filePath(QStringLiteral("tollivarGUI.qml")),
                            runtime.filePath(QStringLiteral("tollivarGUI.qml"))));
        for (const QString& image :
             QDir(built.filePath(QStringLiteral("UI"))).entryList(QDir::Files)) {
            QVERIFY(QFile::copy(built.filePath(QStringLiteral("UI/") + image),
                                runtime.filePath(QStringLiteral("UI/") + image)));
        }
        UiSession ui(runtime.path());
        QVERIFY(!ui.app().montserratLoaded());
        QVERIFY(ui.show());
        // No timers are run by hand here; the macro keeps the event loop going until the welcome
        // opens or the time is up.
        QTRY_VERIFY(ui.topContent<Welcome>() != nullptr);
    }

    // What the start benchmark times: the first frame of each screen, said once.
    void eachScreenSaysItsFirstFrameOnce() {
        UiSession ui;
        QStringList shown;
        // Set up before the window is shown, so that the first frame of the login screen cannot go
        // by unseen. The callback writes to the list above, which therefore has to outlive this
        // object.
        const ui::FirstFrames frames(ui.window(), *ui.root,
                                     [&](const QString& screen) { shown << screen; });
        QVERIFY(ui.show());
        QTRY_COMPARE(shown, QStringList{QStringLiteral("login")});
        // Asks for a further frame of the same screen and gives it 100 ms to be drawn; the list
        // must still hold a single entry.
        ui.window().update();
        QTest::qWait(100);
        QCOMPARE(shown, QStringList{QStringLiteral("login")});
        ui.root->setCurrent(QStringLiteral("Main"));
        QTRY_COMPARE(shown, (QStringList{QStringLiteral("login"), QStringLiteral("Main")}));
    }

    void startingDropsTheMasterKey() {
        // Both values are global and outlive a session, so they are filled before the session is
        // built. Its construction has to clear them, or one run's key would carry over into the
        // next.
        Master_Password = "left over";
        ui::signedInVault() = Vault::forKey(DeriveKey("left over"));
        UiSession ui;
        QVERIFY(Master_Password.empty());
        QVERIFY(!ui::signedInVault());
    }

    void markupBecomesStyledText_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain") << "plain words"
                               << "plain words";
        // The colour comes out in lower case with a leading number sign: 00ABAE becomes #00abae.
        QTest::newRow("colour") << "in [color=00ABAE]your data[/color]"
                                << "in <font color=\"#00abae\">your data</font>";
        // The messages' dark red is drawn readable; the message text stays as written.
        QTest::newRow("dark red drawn readable") << "[color=C30101]failed.[/color]"
                                                 << "<font color=\"#ff7575\">failed.</font>";
        QTest::newRow("bold and underline") << "[b]x[/b] [u]y[/u]"
                                            << "<b>x</b> <u>y</u>";
        QTest::newRow("line break") << "one\ntwo"
                                    << "one<br>two";
        QTest::newRow("html stays text") << "<i>x</i> & \"y\""
                                         << "&lt;i&gt;x&lt;/i&gt; &amp; &quot;y&quot;";
        QTest::newRow("bad colour stays text") << "[color=00abzz]x[/color]"
                                               << "[color=00abzz]x[/color]";
        QTest::newRow("unknown tag stays text") << "[i]x[/i]"
                                                << "[i]x[/i]";
        QTest::newRow("stray closing tag stays text") << "x[/b]"
                                                      << "x[/b]";
        QTest::newRow("unclosed tag is closed") << "[b]x"
                                                << "<b>x</b>";
        // Closing b while u is still open inside it first closes u, then b, then opens u again for
        // the rest. So z stays underlined and the HTML is properly nested.
        QTest::newRow("crossed tags nest") << "[b]x[u]y[/b]z[/u]"
                                           << "<b>x<u>y</u></b><u>z</u>";
        // HTML folds a run of spaces into one. Of the three spaces here the middle one becomes
        // non-breaking, which keeps the width and still lets the line wrap.
        QTest::newRow("runs of spaces kept") << "a   b"
                                             << "a &nbsp; b";
        // The source goes through escape first, so brackets typed by a user do not turn into tags.
        // The typed ampersand is escaped too, so text that looks like an escape itself comes out
        // unchanged.
        QTest::newRow("escaped user text shows as typed")
            << ui::markup::escape("[b]me[/b] &bl;") << "[b]me[/b] &amp;bl;";
    }

    void markupBecomesStyledText() {
        QFETCH(QString, source);
        QFETCH(QString, html);
        QCOMPARE(ui::markup::toHtml(source), html);
    }

    // An empty title means that the heading is hidden. The background's file name need not match
    // the dialog's size: help is 250 high and success 200, yet both use the 400x400 image.
    void dialogsFollowTheirSpecs_data() {
        QTest::addColumn<Opener>("opener");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("background");
        QTest::addColumn<bool>("autoDismiss");
        QTest::addColumn<bool>("separator");
        QTest::newRow("welcome") << Opener::WelcomeAgain << "" << false << QSize(400, 500)
                                 << "Welcome.png" << true << false;
        QTest::newRow("sign-up") << Opener::SignUp << "Sign-Up Screen" << true << QSize(400, 450)
                                 << "popup400x450.png" << true << true;
        QTest::newRow("user error") << Opener::UserError << "User Error Encountered!" << true
                                    << QSize(400, 200) << "popup400x200.png" << false << true;
        QTest::newRow("help") << Opener::Help << "Help" << false << QSize(400, 250)
                              << "popup400x400.png" << false << true;
        QTest::newRow("success") << Opener::Success << "Success!" << false << QSize(400, 200)
                                 << "popup400x400.png" << false << true;
        QTest::newRow("sign-up failed") << Opener::SignUpFailed << "Sign-Up Failed" << false
                                        << QSize(400, 250) << "popup400x250.png" << true << true;
    }

    void dialogsFollowTheirSpecs() {
        QFETCH(Opener, opener);
        QFETCH(QString, title);
        QFETCH(bool, centred);
        QFETCH(QSize, size);
        QFETCH(QString, background);
        QFETCH(bool, autoDismiss);
        QFETCH(bool, separator);

        UiSession ui;
        QVERIFY(ui.show());
        closeFirstStartDialogs(ui);
        open(ui, opener);
        Dialog* dialog = ui.top();
        QVERIFY(dialog != nullptr);
        QObject* frame = dialog->frame();
        QCOMPARE(frame->property("title").toString(), title);
        QCOMPARE(QSizeF(frame->property("width").toDouble(), frame->property("height").toDouble()),
                 QSizeF(size));
        // Dialogs sit in the middle of the 800x600 window: the welcome, at 400x500, is placed at x
        // 200 and y 50.
        QCOMPARE(QPointF(frame->property("x").toDouble(), frame->property("y").toDouble()),
                 QPointF((800 - size.width()) / 2.0, (600 - size.height()) / 2.0));
        QVERIFY(frame->property("modal").toBool());

        auto* heading = frame->findChild<QQuickItem*>(QStringLiteral("title"));
        QCOMPARE(heading->isVisible(), !title.isEmpty());
        QCOMPARE(heading->property("horizontalAlignment").toInt(),
                 int(centred ? Qt::AlignHCenter : Qt::AlignLeft));
        auto* line = frame->findChild<QQuickItem*>(QStringLiteral("separator"));
        QCOMPARE(line->isVisible(), separator);
        QCOMPARE(colour(line, "color"), colour(0, 171 / 255.0, 174 / 255.0));
        const QString image = frame->property("backgroundSource").toUrl().toLocalFile();
        QCOMPARE(image, QStringLiteral(TOLLIVAR_RUNTIME_DIR "/UI/") + background);
        QVERIFY(QFile::exists(image));

        // The spy is attached before the click outside, so that it counts that dismissal too. A
        // dialog with autoDismiss gives one signal at once; the others must give none until their
        // close button is clicked.
        QSignalSpy dismissed(dialog, &Dialog::dismissed);
        ui.clickOutside();
        QCOMPARE(dismissed.count(), autoDismiss ? 1 : 0);
        if (!autoDismiss) {
            ui.click(&dialog->content()->closeButton());
            QCOMPARE(dismissed.count(), 1);
        }
        // Read through the pointer taken before the dismissal, so the dialog object has to outlive
        // its own closing.
        QVERIFY(!dialog->isOpen());
    }

    void onlyTheNewestDialogTakesInput() {
        UiSession ui;
        QVERIFY(ui.show());
        closeFirstStartDialogs(ui);
        ui.click(UiSession::widget(ui.login, "signup"));
        QVERIFY(ui.topIs("Sign-Up Screen"));
        // Fetched while the sign-up dialog is on top, because topContent looks only at the newest
        // dialog and could not reach this button once help is open.
        QQuickItem* submit = UiSession::widget(ui.topContent<SignUp_Pop>(), "signup");
        // Called directly, as the help button on the screen takes no clicks while the sign-up
        // dialog is open.
        ui.login->help1();
        QVERIFY(ui.topIs("Help"));

        // Neither the screen below nor the older dialog takes a click, even where the newest
        // dialog does not cover them.
        ui.click(UiSession::widget(ui.login, "help"));
        ui.click(submit);
        QVERIFY(ui.topIs("Help"));
        // The title alone would not reveal a second help dialog opened by the first click. The
        // count does: two dialogs, sign-up and help.
        QCOMPARE(ui.root->openDialogs().size(), 2);

        ui.click(UiSession::widget(ui.topContent<QQuickItem>(), "close"));
        // The same click on the same button now works, which shows that the help dialog had
        // blocked it and not a wrong position. The form is empty, so the sign-up fails.
        ui.click(submit);
        QVERIFY(ui.topIs("Sign-Up Failed"));

        // A click outside closes only the newest.
        ui.clickOutside();
        QVERIFY(ui.topIs("Sign-Up Screen"));
        QCOMPARE(ui.root->openDialogs().size(), 1);
    }

    void timersRunByFrameInScheduledOrder() {
        UiSession ui;
        ui::Clock& clock = ui.root->clock();
        QObject context;
        QStringList order;
        QList<std::uint64_t> frames;
        // The name is captured by copy because the parameter refers to a temporary that is gone by
        // the time the timer runs. The rest is captured by reference and lives as long as the
        // test.
        auto record = [&](const QString& name) {
            return [&, name] {
                order << name;
                frames << clock.frame();
            };
        };
        clock.once(&context, record("delayed"), 0.05);
        clock.once(&context, record("first"));
        clock.once(&context, [&] {
            record("second")();
            clock.once(&context, record("scheduled by second"));
        });
        // A frame that comes past the delay, as after a held event loop: all three are due.
        ui::Clock::advance(0.1);
        ui.runTimers();
        // Callbacks due in the same frame run in the order they were scheduled, not by their
        // delay: "delayed" comes first though it asked for 0.05 s. The one scheduled from within
        // "second" has to wait for a later frame.
        QCOMPARE(order, QStringList({"delayed", "first", "second", "scheduled by second"}));
        QCOMPARE(frames[0], frames[2]);
        QVERIFY(frames[3] > frames[2]);
    }

    void timersWaitTheirDelay() {
        UiSession ui;
        ui::Clock& clock = ui.root->clock();
        QObject context;
        const qint64 since = clock.now();
        qint64 ranAfter = -1;
        clock.once(
            &context, [&] { ranAfter = clock.now() - since; }, 0.2);
        // Delays are in seconds while now() counts milliseconds. After 199 ms the callback must
        // not have run; one more millisecond reaches the 200 it waits for, and advancing the clock
        // is enough to make it run.
        ui::Clock::advance(0.199);
        QCOMPARE(ranAfter, -1);
        ui::Clock::advance(0.001);
        // Checked apart from the next line so that a callback that never ran, still at -1, is told
        // from one that ran too early.
        QVERIFY(ranAfter >= 0);
        QVERIFY(ranAfter >= 200);
    }

    void timersSkipGoneContextsAndReportFailures() {
        UiSession ui;
        ui::Clock& clock = ui.root->clock();
        bool ranForGone = false;
        bool ranAfterFailure = false;
        auto* gone = new QObject;
        clock.once(gone, [&] { ranForGone = true; });
        // The context is deleted before a frame has run, so its callback must be dropped, not
        // called.
        delete gone;
        // The exception must not escape from the frame or stop the callbacks after it: it becomes
        // a dialog with the error's text, and the callback scheduled next still runs.
        clock.once(ui.root, [] { throw Error("The timer's call failed."); });
        QObject alive;
        clock.once(&alive, [&] { ranAfterFailure = true; });
        ui.runTimers();
        QVERIFY(!ranForGone);
        QVERIFY(ranAfterFailure);
        QVERIFY(ui.topIs("Something Went Wrong"));
        QCOMPARE(text(ui.topContent<resultpop>()->info()),
                 QStringLiteral("The timer's call failed."));
    }

    // Failures that the engine raises in a handler: the program goes on and says why.
    void uncaughtFailuresOpenAResultDialog_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("desktopIsAFile");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("saying");
        // The two rows take different ways: a password refused by a sign-up rule gives the form's
        // own error dialog, while an error thrown during the work ends in the general one.
        QTest::newRow("character outside the cipher alphabet, refused as a rule")
            << QStringLiteral("p\u00e4ssword") << false << "Sign-Up Failed"
            << "cannot be stored";
        QTest::newRow("folder that cannot be created")
            << QStringLiteral("password") << true << "Something Went Wrong"
            << "could not be created";
    }

    void uncaughtFailuresOpenAResultDialog() {
        QFETCH(QString, password);
        QFETCH(bool, desktopIsAFile);
        QFETCH(QString, title);
        QFETCH(QString, saying);

        UiSession ui;
        if (desktopIsAFile) {
            // An empty file takes the name Desktop in the session's home, so no folder can be
            // created there. The file is closed at the end of the block but stays on disk.
            QFile desktop(ui.home() + QStringLiteral("/Desktop"));
            QVERIFY(desktop.open(QIODevice::WriteOnly));
        }
        QVERIFY(ui.show());
        closeFirstStartDialogs(ui);
        ui.click(UiSession::widget(ui.login, "signup"));
        auto* form = ui.topContent<SignUp_Pop>();
        UiSession::widget(form, "user")->setProperty("text", "new user");
        UiSession::widget(form, "p1")->setProperty("text", password);
        // Both password fields get the same text, so a mismatch cannot be the reason for the
        // failure.
        UiSession::widget(form, "p2")->setProperty("text", password);
        ui.click(UiSession::widget(form, "signup"));

        QVERIFY(ui.topIs(qPrintable(title)));
        // topContent gives null when the top dialog holds another type, which tells the two
        // dialogs apart. Each keeps its message in a different place.
        const QString said = ui.topContent<resultpop>() != nullptr
                                 ? text(ui.topContent<resultpop>()->info())
                                 : ui.topContent<signup_error>()->reason();
        QVERIFY2(said.contains(saying), qPrintable(said));
        // A failed sign-up must not leave the program believing that a user exists.
        QVERIFY(!LoginScreenResponse::CheckUser());
        // The sign-up dialog stays for another try.
        ui.click(UiSession::widget(ui.top()->content(), "close"));
        QVERIFY(ui.topIs("Sign-Up Screen"));
    }

    void messagesShowForeignTextAsTyped() {
        UiSession ui;
        ui::reportFailure(ui.root, Error("[u]not markup[/u] <b>nor HTML</b>"));
        auto* result = ui.topContent<resultpop>();
        QVERIFY(result != nullptr);
        // The raw text property holds the HTML that was produced. Square brackets stay as they are
        // and angle brackets become entities, so neither kind of markup in an error's text takes
        // effect.
        const QQuickItem* shown = result->info()->childItems().value(0);
        QCOMPARE(shown->property("text").toString(),
                 QStringLiteral("[u]not markup[/u] &lt;b&gt;nor HTML&lt;/b&gt;"));
    }
};

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
