// The entry list screen on large vaults, offscreen: rebuilding the list (the vault read
// included), scrolling it from top to bottom, a keystroke in its filter, and opening an entry
// whose notes are a megabyte long.
#include "../VaultFixture.h"

#include "ui/app/TollivarApp.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/screens/Password_Screen.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

using tollivar::bench::Vault;

// One window for the whole run, as in the program.
struct Shell {
    TollivarApp app{QStringLiteral(TOLLIVAR_RUNTIME_DIR)};
    Screen_Manager* root = nullptr;
    Password_Screen* list = nullptr;

    Shell() {
        root = app.build();
        app.show();
        // The screens take the window's size only once it is exposed.
        QElapsedTimer waited;
        waited.start();
        while (!app.window().isExposed() && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        root->setTransitionDuration(0.0);
        root->setCurrent(QStringLiteral("PassDisp"));
        list = qobject_cast<Password_Screen*>(root->get_screen(QStringLiteral("PassDisp")));
    }

    static Shell& get() { return *current; }
    // Made in main, inside the application's lifetime.
    static inline std::unique_ptr<Shell> current;

    QQuickItem* view() const {
        return list->listPanel()->findChild<QQuickItem*>(QStringLiteral("entrylist"));
    }
};

// Rows are made as the view lays out, so each measured step ends with that layout done, as a
// frame would end it: the screen's row layout polished, which sizes the panel.
void layOut(Password_Screen& list, QQuickItem* view) {
    list.mainlayout()->ensurePolished();
    QMetaObject::invokeMethod(view, "forceLayout");
    // Rows that left the view go as the event loop would let them go between frames.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ShowList(benchmark::State& state) {
    Vault& vault = Vault::of(static_cast<int>(state.range(0)));
    tollivar::ui::signedInVault() = tollivar::Vault::forKey(vault.key());
    Shell& shell = Shell::get();
    for (auto _ : state) {
        shell.list->showlist();
        layOut(*shell.list, shell.view());
    }
    if (shell.view()->property("count").toInt() != state.range(0)) {
        state.SkipWithError("the list does not hold every entry");
    }
}
BENCHMARK(BM_ShowList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Page by page from the top to the last row, as a user flicking through the list would: each
// step shows the next screenful of rows, made as they come into sight.
void BM_ScrollList(benchmark::State& state) {
    Vault& vault = Vault::of(static_cast<int>(state.range(0)));
    tollivar::ui::signedInVault() = tollivar::Vault::forKey(vault.key());
    Shell& shell = Shell::get();
    shell.list->showlist();
    QQuickItem* view = shell.view();
    layOut(*shell.list, view);
    const int count = view->property("count").toInt();
    // A row is 40 pixels and the spacing 4; ListView.Beginning puts the row at the top.
    const int rowsPerPage = static_cast<int>(view->height() / 44);
    if (rowsPerPage < 2) {
        state.SkipWithError("the list is not laid out at the window's height");
        return;
    }
    constexpr int Beginning = 1;
    int pages = 0;
    for (auto _ : state) {
        pages = 0;
        for (int row = 0; row < count; row += rowsPerPage, ++pages) {
            QMetaObject::invokeMethod(view, "positionViewAtIndex", Q_ARG(int, row),
                                      Q_ARG(int, Beginning));
            layOut(*shell.list, view);
        }
    }
    if (view->property("contentY").toDouble() <
        view->property("contentHeight").toDouble() - 2 * view->height()) {
        state.SkipWithError("the list did not reach its last row");
    }
    state.counters["rows per page"] = rowsPerPage;
    state.counters["pages"] = pages;
    state.counters["per page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScrollList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A keystroke in the filter, through to the view laid out with the rows it leaves: a "9"
// typed after "site-0", which every title holds, and taken back again, in turns, so that each
// step goes over every entry and narrows the list to a tenth or widens it to all.
void BM_FilterList(benchmark::State& state) {
    Vault& vault = Vault::of(static_cast<int>(state.range(0)));
    tollivar::ui::signedInVault() = tollivar::Vault::forKey(vault.key());
    Shell& shell = Shell::get();
    shell.list->showlist();
    QQuickItem* view = shell.view();
    auto* filter = shell.list->listPanel()->findChild<QQuickItem*>(QStringLiteral("filter"));
    filter->setProperty("text", QStringLiteral("site-0"));
    filter->forceActiveFocus();
    layOut(*shell.list, view);
    if (shell.app.window().activeFocusItem() != filter) {
        state.SkipWithError("the filter does not have the keyboard");
        return;
    }
    const auto press = [&](Qt::Key key, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&shell.app.window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&shell.app.window(), &up);
    };
    bool typed = false;
    int narrowed = 0;
    for (auto _ : state) {
        if (typed) {
            press(Qt::Key_Backspace, QString());
        } else {
            press(Qt::Key_9, QStringLiteral("9"));
        }
        typed = !typed;
        layOut(*shell.list, view);
        if (typed) {
            narrowed = view->property("count").toInt();
        }
    }
    if (narrowed == 0 || narrowed >= state.range(0)) {
        state.SkipWithError("the keystroke did not narrow the list");
    }
    state.counters["rows left"] = narrowed;
    filter->setProperty("text", QString());
}
BENCHMARK(BM_FilterList)->Arg(10000)->Unit(benchmark::kMillisecond);

// One entry whose notes are a megabyte without a line break, as a CSV or share import may
// bring: the dialog opens and is drawn at once, showing the notes' start.
tollivar::FieldList longNotes(int i) {
    tollivar::FieldList made = tollivar::bench::entry(i);
    made[3] = std::string(std::size_t{1} << 20, 'x');
    return made;
}

void BM_OpenEntryWithLongNotes(benchmark::State& state) {
    Vault& vault = Vault::of(1, longNotes);
    tollivar::ui::signedInVault() = tollivar::Vault::forKey(vault.key());
    Shell& shell = Shell::get();
    shell.list->showlist();
    layOut(*shell.list, shell.view());
    for (auto _ : state) {
        shell.list->poppassword(0);
        tollivar::ui::Dialog* dialog = shell.root->topDialog();
        if (dialog == nullptr) {
            state.SkipWithError("no entry dialog opened");
            return;
        }
        // Drawn, as the next frame would draw it.
        benchmark::DoNotOptimize(shell.app.window().grabWindow());
        dialog->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_OpenEntryWithLongNotes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    Shell::current = std::make_unique<Shell>();
    benchmark::RunSpecifiedBenchmarks();
    Shell::current.reset();
    benchmark::Shutdown();
    tollivar::ui::signedInVault().reset();
    return 0;
}
