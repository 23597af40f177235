/*
 * Exports vault entries to a share file and imports such a file. Both ways begin with a second
 * sign-in, Login_Popup::check(); acceptance opens the chooser for an export or the common-password
 * dialog for an import. The chooser keeps its tick list and titles input in step, and share()
 * reads the inputs, applies the rules and calls the vault. An import moves the typed texts into a
 * holder, closes the common-password dialog and calls the vault after a short delay. Either way
 * ends in a result dialog.
 */
#include "ui/dialogs/ShareContents.h"

#include "account/Account.h"
#include "cipher/Alphabet.h"
#include "entries/Entry.h"
#include "entries/Rules.h"
#include "entries/ShareRules.h"
#include "platform/Crypto.h"
#include "platform/Errors.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Markup.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/Widgets.h"
#include "vault/Vault.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <unordered_set>

namespace looks = tollivar::ui::looks;
using tollivar::ui::Dialog;

namespace {

const QString SharedChosen = QStringLiteral(
    "The password entries choosen from [color=00abae]your data[/color] have been exported to a "
    "share file in [color=ffcc00]Desktop/Tollivar Files directory[/color]\nYou can now share "
    "this file with the intended users.");
const QString SharedAll = QStringLiteral(
    "All password entries from [color=00abae]your data[/color] have been exported to a share "
    "file in [color=ffcc00]Desktop/Tollivar Files directory[/color]\nYou can now share this "
    "file with the intended users.");
const QString RefusedAll =
    QStringLiteral("Share File could not be created.\n\u2022Common Password must be atleast "
                   "[color=c30101]%1 characters long.[/color]\n\u2022Enter atleast "
                   "[color=c30101]one username[/color] to share with.")
        .arg(tollivar::rules::CommonPasswordMinimum);
// Has to stay below RefusedAll: objects at namespace scope in one file are initialised in the
// order they are defined, and this one copies the finished text.
const QString RefusedChosen =
    RefusedAll + QStringLiteral("\nEnter atleast one title of an entry to share.");
const QString Imported = QStringLiteral(
    "All password entries from the [color=00abae]imported password file[/color] have been "
    "imported here.\nThese entries can be found in the [color=00abae]view passwords "
    "screens.[/color]");
const QString ImportFailed = QStringLiteral(
    "The import process has [color=c30101]failed.[/color]\n\u2022 The import file maybe "
    "corrupted\n\u2022 Your [color=c30101]username/common-password[/color] has failed to "
    "authenticate.");

// Where the import sign-in dialog's status label goes after a refusal: its centre at these
// fractions of the content's width and height, counted from the bottom-left corner as the
// explanatory label's top is.
constexpr double MovedLabelX = 0.75;
constexpr double MovedLabelY = 0.72;

// Where the import finds the texts typed, which it holds once their dialogs are gone.
constexpr std::size_t HeldCommonPassword = 0;
// These positions must match the order in which import_process() fills the holder.
constexpr std::size_t HeldUsername = 1;

// A widget the layout has not set is null and is passed over, so a wipe can run on a half-built
// content.
void clearEach(std::initializer_list<QQuickItem*> inputs) {
    for (QQuickItem* input : inputs) {
        if (input != nullptr) {
            tollivar::ui::clearSecret(*input);
        }
    }
}

QString fromUtf8(std::string_view text) {
    // A string view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

namespace tollivar::ui {

ShareTickModel::~ShareTickModel() {
    for (Row& row : rows_) {
        wipe(row.title);
        wipe(row.userName);
    }
}

void ShareTickModel::reset(const std::vector<std::string>& records) {
    // Built aside before the model is touched, so a failure while reading the records leaves the
    // old rows standing.
    std::vector<Row> rows;
    rows.reserve(records.size());
    for (const std::string_view record : records) {
        const std::string_view title = titleOf(record);
        // A title that fills the whole record has no separator after it. Skipping one regardless
        // would start substr past the end, which throws, so such a record gets an empty user name.
        const std::string_view rest = title.size() < record.size()
                                          ? record.substr(title.size() + FieldSeparator.size())
                                          : std::string_view();
        // The user name is the field after the title, so the same cut applied to the rest of the
        // record finds it.
        rows.push_back({fromUtf8(title), fromUtf8(titleOf(rest)), false});
    }
    beginResetModel();
    rows_.swap(rows);
    // Comes after the swap, because shown_ holds positions in rows_ and the old ones may lie
    // beyond the new end.
    narrow();
    endResetModel();
    // After the swap this holds the old rows. They are wiped only once the reset has ended and the
    // views have been told to drop them.
    for (Row& row : rows) {
        wipe(row.title);
        wipe(row.userName);
    }
}

void ShareTickModel::setFilter(const QString& text) {
    if (text == filter_) {
        return;
    }
    beginResetModel();
    filter_ = text;
    narrow();
    endResetModel();
}

// Rebuilds the map from shown rows to places in rows_. With the titles Bank, Mail and Blog, and no
// b in the user names, the filter "b" gives {0, 2}, so shown row 1 is rows_[2]. An empty filter
// keeps each row. Callers run this between beginResetModel() and endResetModel(), as the row count
// may change.
void ShareTickModel::narrow() {
    shown_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Stored texts are ASCII, so folding every letter is folding the ASCII ones.
        if (rows_[i].title.contains(filter_, Qt::CaseInsensitive) ||
            rows_[i].userName.contains(filter_, Qt::CaseInsensitive)) {
            shown_.push_back(i);
        }
    }
}

void ShareTickModel::setTicked(int row, bool ticked) {
    // The row counts shown rows, not stored ones, so it is checked against the filtered count and
    // then mapped through shown_.
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows_[shown_[static_cast<std::size_t>(row)]].ticked = ticked;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {TickedRole});
}

void ShareTickModel::tickNamed(const QString& text) {
    const std::vector<std::string> named = sharing::cutAtCommas(utf8(text));
    const std::unordered_set<std::string> names(named.begin(), named.end());
    // Goes through the hidden rows as well, so a title left out of the text loses its tick even
    // when the filter hides it. Titles must match whole and in the same letter case, unlike in the
    // filter.
    for (Row& row : rows_) {
        row.ticked = names.contains(utf8(row.title));
    }
    // With nothing shown the last row would be -1, which makes no valid index; the ticks have
    // changed all the same.
    if (!shown_.empty()) {
        emit dataChanged(index(0), index(rowCount() - 1), {TickedRole});
    }
}

std::vector<std::string> ShareTickModel::tickedTitles() const {
    std::vector<std::string> titles;
    // Reads rows_ rather than shown_, so a ticked entry counts even while the filter hides it.
    for (const Row& row : rows_) {
        if (row.ticked) {
            titles.push_back(utf8(row.title));
        }
    }
    return titles;
}

QString ShareTickModel::tickedText() const {
    return QString::fromStdString(sharing::joinedAtCommas(tickedTitles()));
}

int ShareTickModel::rowCount(const QModelIndex& parent) const {
    // A flat list: no row has children, so a valid parent has none to report.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant ShareTickModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = rows_[shown_[static_cast<std::size_t>(index.row())]];
    switch (role) {
    case TitleRole:
        return row.title;
    case UserNameRole:
        return row.userName;
    case TickedRole:
        return row.ticked;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShareTickModel::roleNames() const {
    return {{TitleRole, QByteArrayLiteral("title")},
            {UserNameRole, QByteArrayLiteral("userName")},
            {TickedRole, QByteArrayLiteral("ticked")}};
}

} // namespace tollivar::ui

void Login_Popup::wipeSecrets() {
    clearEach({username_, p_});
}

void Choose_Export::wipeSecrets() {
    clearEach({target_username_, ChosenEntries_, commonpassw_});
    // A reset with no records empties the list and wipes the titles and user names it held.
    entries_.reset({});
}

void Choose_Export::loadEntries() {
    // The records hold passwords too: wiped once their titles and user names are taken.
    tollivar::crypto::WipedTexts records;
    tollivar::Vault& signedIn = tollivar::ui::vault();
    // A vault without an entries file leaves the records empty, and the chooser then opens with no
    // rows.
    if (signedIn.hasEntriesFile()) {
        records.texts = signedIn.records();
    }
    entries_.reset(records.texts);
}

void Choose_Export::tick(int row, bool ticked) {
    using namespace tollivar::ui;
    guarded(this, [this, row, ticked] {
        entries_.setTicked(row, ticked);
        // Written after the tick is set, so if the change of text calls titles_typed(), it finds
        // the text equal to tickedText() and leaves the ticks alone.
        setTextOf(need(ChosenEntries_, "Choose_Export", "ChosenEntries"), entries_.tickedText());
    });
}

void Choose_Export::titles_typed(const QString& text) {
    // The text the ticks wrote names them already, commas inside titles and all.
    if (text != entries_.tickedText()) {
        entries_.tickNamed(text);
    }
}

void Choose_Export::filter_entries(const QString& text) {
    entries_.setFilter(text);
}

void Common_Password_Required::wipeSecrets() {
    clearEach({commonpassw_});
}

QQuickItem& Login_Popup::statusLabel() const {
    // The meta-object is that of the actual subclass, so a missing widget is reported under the
    // class the layout describes.
    return tollivar::ui::need(label_, metaObject()->className(), "label");
}

Login_Popup::Check Login_Popup::check() {
    using namespace tollivar::ui;
    const char* owner = metaObject()->className();
    QQuickItem& user = need(username_, owner, "username");
    QQuickItem& password = need(p_, owner, "p");
    QQuickItem& status = statusLabel();
    // Without an account there is nothing to compare with: the inputs and the status label stay as
    // they are.
    if (!tollivar::account::exists()) {
        return Check::NoAccount;
    }
    const std::string name = utf8(textOf(user));
    std::string typed = utf8(textOf(password));
    tollivar::crypto::WipeOnExit wipeTyped(typed);
    tollivar::Vault& signedIn = vault();
    bool accepted = false;
    try {
        accepted = signedIn.credentialsMatch(name, typed);
    } catch (const std::exception&) {
        // Any failure, a busy vault among them, counts as a refusal.
        accepted = false;
    }
    // The master password has served its one use, the comparison, either way.
    clearSecret(password);
    // The user name is left in its input on acceptance, as import_process() reads it later; the
    // export clears it itself.
    if (accepted) {
        return Check::Accepted;
    }
    setTextOf(status, Failed);
    setColorOf(status, theme::ErrorText);
    return Check::Refused;
}

void Login_Popup_export::authenticate() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        if (check() != Check::Accepted) {
            return;
        }
        // Replaces the error red that an earlier refusal may have left on the label.
        setColorOf(statusLabel(), theme::Accent);
        // The pointer can be used unchecked here, since check() has already insisted on this
        // widget.
        setTextOf(*username(), QString());
        auto* chooser = requireManager().create<Choose_Export>();
        // A vault that cannot be read says so in its own dialog, and no chooser opens.
        if (!vaultCall(chooser, [chooser] { chooser->loadEntries(); })) {
            // No dialog holds the chooser yet, so it has to be deleted by hand.
            delete chooser;
            return;
        }
        Dialog::open(chooser, looks::ChooseEntries)->connectClose();
    });
}

void Login_Popup_import::authenticate() {
    using namespace tollivar::ui;
    guarded(this, [this] {
        switch (check()) {
        case Check::NoAccount:
            return;
        case Check::Refused: {
            QQuickItem& status = statusLabel();
            status.setX(width() * MovedLabelX - status.width() / 2);
            // Item positions run down from the top-left corner, so the fraction from the bottom is
            // turned round. In a content 500 high the centre lies at 500 × 0.28 = 140, and a label
            // 40 high gets y = 120.
            status.setY(height() * (1 - MovedLabelY) - status.height() / 2);
            return;
        }
        case Check::Accepted:
            break;
        }
        auto* design = requireManager().create<Common_Password_Required>();
        QQuickItem* submit = design->submit();
        if (submit == nullptr) {
            // Deleted before the throw, because no dialog has taken the content yet.
            delete design;
            throw LayoutError("The layout file gives Common_Password_Required no widget "
                              "\"submit\".");
        }
        Dialog* win = Dialog::open(design, looks::CommonPasswordRequired);
        win->connectClose();
        // The sign-in content may be gone when submit is pressed; the guarded pointer is then null
        // and the press does nothing.
        onPress(*submit, design, [self = QPointer<Login_Popup_import>(this), design, win] {
            if (self) {
                self->import_process(design, win);
            }
        });
    });
}

void Login_Popup_import::import_process(Common_Password_Required* design, Dialog* win) {
    using namespace tollivar::ui;
    // The content goes with its dialog, so what the import needs is taken before it closes;
    // a sign-out meanwhile wipes it, and the import does not run.
    QQuickItem& common = need(design->commonpassw(), "Common_Password_Required", "commonpassw");
    QQuickItem& user = need(username(), "Login_Popup_import", "username");
    // Both texts are copied before either input is emptied, the common password first, as the Held
    // positions expect.
    auto* request = new HeldTexts({utf8(textOf(common)), utf8(textOf(user))});
    clearSecret(common);
    // Taken: the prompt keeps nothing typed once it has served.
    clearSecret(user);
    Screen_Manager& shell = requireManager();
    win->dismiss();
    // The clock is the manager's: while the call can run, the manager is there.
    shell.clock().once(
        request,
        [&shell, request] {
            // Deletion waits for the event loop, so the texts outlast the import, which sees them
            // only as views. Asking for it first also frees the holder if the import throws.
            request->deleteLater();
            Common_Password_Required::import_shared(shell, vault(),
                                                    request->texts.at(HeldCommonPassword),
                                                    request->texts.at(HeldUsername));
        },
        ImportDelaySeconds);
}

void Common_Password_Required::import_shared(Screen_Manager& shell, tollivar::Vault& vault,
                                             std::string_view commonPassword,
                                             std::string_view username) {
    tollivar::ImportResult result;
    try {
        result = vault.importShare(commonPassword, username);
    } catch (const std::exception&) {
        // An exception is treated like a file not meant for this user: both end in the same
        // failure dialog.
        result.addressed = false;
    }
    if (!result.addressed) {
        tollivar::ui::openResultDialog(shell, looks::ImportFailed, ImportFailed);
        return;
    }
    const std::string count =
        tollivar::sharing::importedCount(result.added, result.skipped, result.unstorable);
    // The message is rendered as markup, so the count text is escaped while the fixed text keeps
    // its colour tags.
    tollivar::ui::openResultDialog(shell, looks::ImportDone,
                                   Imported + QLatin1Char('\n') +
                                       tollivar::ui::markup::escape(QString::fromUtf8(count)));
}

void Choose_Export::export_selected() {
    tollivar::ui::guarded(this, [this] { share(true); });
}

void Choose_Export::export_all() {
    tollivar::ui::guarded(this, [this] { share(false); });
}

void Choose_Export::share(bool chosen) {
    using namespace tollivar::ui;
    namespace sharing = tollivar::sharing;
    const QString recipients = textOf(need(target_username_, "Choose_Export", "target_username"));
    const QString titles = textOf(need(ChosenEntries_, "Choose_Export", "ChosenEntries"));
    std::string common = utf8(textOf(need(commonpassw_, "Choose_Export", "commonpassw")));
    tollivar::crypto::WipeOnExit wipeCommon(common);
    Screen_Manager& shell = requireManager();

    // Checked before the vault is called. Titles are required only when sharing chosen entries,
    // and the refusal lists the rules together instead of naming the broken one.
    if (recipients.isEmpty() || (chosen && titles.isEmpty()) ||
        !tollivar::rules::commonPasswordRule(common).ok()) {
        openResultDialog(shell, looks::ShareRefused, chosen ? RefusedChosen : RefusedAll);
        return;
    }
    const std::vector<std::string> names = sharing::cutAtCommas(utf8(recipients));
    // Ticked rows give their titles as they are: one holding a comma cannot be typed.
    const std::vector<std::string> asked = titles == entries_.tickedText()
                                               ? entries_.tickedTitles()
                                               : sharing::cutAtCommas(utf8(titles));
    tollivar::ShareResult shared;
    // Only the program's own errors are told here; anything else passes up to guarded() in the
    // calling method.
    try {
        shared =
            chosen ? vault().shareChosen(names, common, asked) : vault().shareAll(names, common);
    } catch (const tollivar::Error& failure) {
        // A title no entry has, a name the cipher cannot store, a missing Export folder, a
        // vault that will not open.
        openFailureDialog(shell, looks::ShareRefused,
                          QStringLiteral("Share File could not be created.\n"), failure);
        return;
    }
    // Neither this nor a refusal closes the chooser or empties its inputs, so another share can
    // start from what was typed.
    openResultDialog(
        shell, looks::ShareDone,
        (chosen ? SharedChosen : SharedAll) + QLatin1Char('\n') +
            QString::fromStdString(sharing::sharedCount(shared.entries, shared.recipients)));
}
