// The start of the desktop program: a layout that does not compile stops it with the QML
// errors on standard error and status 1, never a process without a usable window.
#include "ui/app/InterfaceCheck.h"
#include "ui/app/QmlTypes.h"
#include "ui/app/TollivarApp.h"
#include "ui/widgets/Widgets.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// A copy of the built run-time folder whose layout file is edited by change.
class RuntimeCopy {
public:
    // The change gets the whole layout and returns what to write. A null QByteArray means that no
    // layout file is written at all, while an empty one that is not null would give an empty file.
    explicit RuntimeCopy(const std::function<QByteArray(QByteArray)>& change) {
        const QDir built(QStringLiteral(TOLLIVAR_RUNTIME_DIR));
        // Only the files directly in these two folders are copied; entryList with QDir::Files
        // leaves out deeper folders.
        for (const QString& sub : {QStringLiteral("UI"), QStringLiteral("Fonts")}) {
            QDir(folder_.path()).mkdir(sub);
            for (const QString& name : QDir(built.filePath(sub)).entryList(QDir::Files)) {
                QFile::copy(built.filePath(sub + '/' + name), folder_.filePath(sub + '/' + name));
            }
        }
        QFile original(built.filePath(QStringLiteral("tollivarGUI.qml")));
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray layout = change(original.readAll());
        if (!layout.isNull()) {
            // This QFile closes at the end of the block, so the layout is fully on disk before a
            // program can be started on it.
            QFile copy(folder_.filePath(QStringLiteral("tollivarGUI.qml")));
            QVERIFY(copy.open(QIODevice::WriteOnly));
            copy.write(layout);
        }
    }
    QString path() const { return folder_.path(); }

private:
    // The folder is deleted together with this object, so a RuntimeCopy has to live until the
    // program started in it has ended.
    QTemporaryDir folder_;
};

// The defaults stand for a program that could not be started: not finished, status -1 and no
// errors.
struct Run {
    bool finished = false;
    int status = -1;
    QString errors;
};

// Starts the program in folder with a home of its own; gives what it did within the wait.
Run start(const QString& folder, int waitMs) {
    // Declared before the process, so it is destroyed after it and the home folder outlasts the
    // program that uses it.
    QTemporaryDir home;
    QProcess program;
    // Begins with the current environment, since the program still needs settings such as the
    // display and library paths; only HOME is replaced, to keep it out of the user's own files.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(environment);
    // The program looks for its layout in the working folder first, so this is what makes it use
    // the copy.
    program.setWorkingDirectory(folder);
    program.start(QStringLiteral(TOLLIVAR_PROGRAM), {});
    Run run;
    if (!program.waitForStarted()) {
        return run;
    }
    // False means that the time ran out with the program still running. The value is kept before
    // the program is ended below, so finished tells only of an end of its own accord.
    run.finished = program.waitForFinished(waitMs);
    if (!run.finished) {
        program.terminate();
        program.waitForFinished();
    }
    // The status has a meaning only when finished is true; otherwise the program was told to stop.
    run.status = program.exitCode();
    run.errors = QString::fromUtf8(program.readAllStandardError());
    return run;
}

} // namespace

// The first two tests start the real program as a process of its own and judge it by its status
// and error output. The other two call the functions behind the start directly.
class StartTest : public QObject {
    Q_OBJECT

private slots:
    void aLayoutThatDoesNotCompileStopsTheStart_data() {
        QTest::addColumn<QByteArray>("find");
        QTest::addColumn<QByteArray>("replace");
        QTest::addColumn<QString>("said");
        // The doubled brace breaks the grammar, so the error has to name the file and a line.
        QTest::newRow("syntax error") << QByteArray("ContentLayout {")
                                      << QByteArray("ContentLayout {{") << "tollivarGUI.qml, line ";
        QTest::newRow("missing module")
            << QByteArray("import Tollivar\n")
            << QByteArray("import Tollivar\nimport QtQuick.NoSuchModule\n")
            << "module \"QtQuick.NoSuchModule\" is not installed";
        // The empty find text marks the case without a layout file.
        QTest::newRow("missing layout file") << QByteArray() << QByteArray() << "tollivarGUI.qml";
    }
    void aLayoutThatDoesNotCompileStopsTheStart() {
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replace);
        QFETCH(QString, said);
        const RuntimeCopy runtime([&](QByteArray layout) {
            // QByteArray() is null, so RuntimeCopy writes no layout. If the text to find were not
            // in the layout, it would stay unchanged, the program would keep running, and the
            // check of run.finished would fail.
            return find.isEmpty() ? QByteArray() : layout.replace(find, replace);
        });
        // Generous: a start that hangs is the fault, however slow the machine.
        const Run run = start(runtime.path(), 60000);
        QVERIFY2(run.finished, "the program kept running without its interface");
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(QStringLiteral("Tollivar could not start")),
                 qPrintable(run.errors));
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
    }

    void theRealLayoutStartsAndKeepsRunning() {
        const RuntimeCopy runtime([](QByteArray layout) { return layout; });
        const Run run = start(runtime.path(), 3000);
        // Here the time running out is the success: after 3000 milliseconds the program must still
        // be running. If it ended early, its errors are printed.
        QVERIFY2(!run.finished, qPrintable(run.errors));
        QVERIFY2(!run.errors.contains(QStringLiteral("could not start")), qPrintable(run.errors));
    }

    // Installed, the files sit in ../share/tollivar beside the program; a working folder that
    // holds a layout file still wins, as scripts/run.sh and the tests rely on.
    void theFilesComeFromTheWorkingFolderFirst_data() {
        QTest::addColumn<bool>("inWorkingFolder");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("both") << true << true << "work";
        QTest::newRow("only installed") << false << true << "prefix/share/tollivar";
        // With no layout in either place the working folder is still the answer.
        QTest::newRow("neither") << false << false << "work";
    }
    void theFilesComeFromTheWorkingFolderFirst() {
        QFETCH(bool, inWorkingFolder);
        QFETCH(bool, installed);
        QFETCH(QString, chosen);
        QTemporaryDir top;
        const QDir root(top.path());
        // All three folders exist in every row, so only the presence of the layout file can decide
        // the choice.
        for (const char* folder : {"work", "prefix/bin", "prefix/share/tollivar"}) {
            QVERIFY(root.mkpath(QString::fromLatin1(folder)));
        }
        const auto layoutIn = [&](const char* folder) {
            QFile layout(root.filePath(QString::fromLatin1(folder) + "/tollivarGUI.qml"));
            // Opening for writing creates an empty file, which is enough because only its
            // existence counts here.
            QVERIFY(layout.open(QIODevice::WriteOnly));
        };
        if (inWorkingFolder) {
            layoutIn("work");
        }
        if (installed) {
            layoutIn("prefix/share/tollivar");
        }
        // The second argument is the program's folder. From prefix/bin the answer must read
        // prefix/share/tollivar, with no ".." left in it, because the paths are compared as text.
        QCOMPARE(TollivarApp::filesFolder(root.filePath(QStringLiteral("work")),
                                          root.filePath(QStringLiteral("prefix/bin"))),
                 root.filePath(chosen));
    }

    // The code's own components load only when a screen or dialog needs them; the start
    // compiles them all, so a module one of them lacks is found there too.
    void everyComponentOfTheCodeIsCompiledAtStart() {
        const QList<QUrl> components = tollivar::ui::interfaceComponents(
            QStringLiteral(TOLLIVAR_RUNTIME_DIR "/tollivarGUI.qml"));
        for (const char* own : {"DialogFrame.qml", "EntryListScreen.qml", "EntryListPanel.qml",
                                "ExplanatoryLabel.qml", "AddedLabel.qml"}) {
            QVERIFY2(
                components.contains(QUrl(QStringLiteral("qrc:/tollivar/") + QLatin1String(own))),
                own);
        }
        // QML resolves type names while it compiles, so the types have to be registered before the
        // components are compiled.
        tollivar::ui::registerQmlTypes();
        QQmlEngine engine;
        // This pass over the intact components has to succeed; a LayoutError thrown here would
        // leave the slot and fail the test.
        tollivar::ui::compileComponents(engine, components);

        QTemporaryDir folder;
        QFile broken(folder.filePath(QStringLiteral("Broken.qml")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("import QtQuick\n"
                     "import QtQuick.NoSuchModule\nItem {}\n");
        // Closed before compiling, so that the buffered text has reached the disk when the engine
        // reads the file.
        broken.close();
        try {
            tollivar::ui::compileComponents(
                engine, components + QList<QUrl>{QUrl::fromLocalFile(broken.fileName())});
            // Reached only if nothing was thrown, so a compile that silently skips the broken
            // component fails the test.
            QFAIL("a component importing a missing module was let through");
        } catch (const tollivar::ui::LayoutError& error) {
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains(QStringLiteral("Broken.qml, line 2")), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("QtQuick.NoSuchModule")), qPrintable(message));
        }
    }
};

QTEST_MAIN(StartTest)
#include "StartTest.moc"
