/*
 * Holds one entry as four inputs beside stored_, the entry as last opened or saved, and keeps the
 * hidden TOTP line, the one-time code and the status in step with them. setFields fills the
 * inputs, then runs readSecret and maskNotes; editEntry goes the other way, reading the inputs
 * through fields, saving them and making the saved texts the new stored_. The code comes from
 * stored_, not from what is being typed, and refreshCode renews it through clock_. Keys reach
 * copyKey through an event filter on the window the dialog is in.
 */
#include "ui/dialogs/EntryPopup.h"

#include "entries/Totp.h"
#include "platform/Crypto.h"
#include "ui/dialogs/VaultAccess.h"
#include "ui/frame/Clipboard.h"
#include "ui/frame/Dialog.h"
#include "ui/frame/Guard.h"
#include "ui/widgets/Widgets.h"

#include <QKeyEvent>

#include <algorithm>

namespace tollivar::ui {

namespace {

constexpr const char* Owner = "entry dialog";
// Notes longer than this are shown in part: one long line without a break would take the
// text layout most of a minute at a megabyte.
constexpr qsizetype NotesShownMost = 20000;
// What the line of the notes that holds a TOTP secret shows while masked.
const QString MaskedSecretLine = QStringLiteral("TOTP: ") + QString(6, QChar(0x2022));

// Rounds down where C++ division rounds towards zero, so with a positive b the remainder stays
// within 0 to b - 1 for negative times too: floorDiv(-1, 1000) is -1, which leaves 999, while -1 /
// 1000 is 0. b must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

QString groupedCode(const std::string& digits) {
    QString all = QString::fromStdString(digits);
    if (all.size() < 6) {
        return all;
    }
    // Three first, so that seven digits read "123 4567"; eight split evenly.
    const qsizetype first = all.size() >= 8 ? all.size() / 2 : 3;
    QString grouped = all.left(first) + QLatin1Char(' ') + all.mid(first);
    wipe(all);
    return grouped;
}

void copyOneTimeCode(const totp::Secret& secret) {
    const std::int64_t wall = Clock::wallMilliseconds();
    // The code and the time left come from the one reading of the wall clock, so they cannot fall
    // on different sides of a period's end.
    const totp::Code now = totp::codeAt(secret, floorDiv(wall, 1000));
    const std::int64_t periodMs = static_cast<std::int64_t>(secret.period) * 1000;
    // Between 1 and periodMs: with a period of 30 s and wall at 59000, the period began at 30000
    // and 1000 ms are left. At the very start of a period it is the whole period.
    const std::int64_t leftMs = periodMs - (wall - floorDiv(wall, periodMs) * periodMs);
    Clipboard& clipboard = Clipboard::instance();
    QString text = QString::fromStdString(now.digits);
    clipboard.copy(text, QStringLiteral("One-time code"),
                   std::min(clipboard.lifetime(), static_cast<double>(leftMs) / 1000.0));
    wipe(text);
}

EntryPopup::EntryPopup(QQuickItem* parent) : Content(parent) {
    // maskNotes decides from these three states together, so a change of any one runs it again.
    for (auto changed :
         {&EntryPopup::maskChanged, &EntryPopup::viewingChanged, &EntryPopup::foundChanged}) {
        connect(this, changed, this, [this] { guarded(this, [this] { maskNotes(); }); });
    }
}

EntryPopup::~EntryPopup() {
    crypto::wipe(stored_);
    wipe(code_);
    wipe(unmaskedNotes_);
}

QString EntryPopup::notesText() const {
    // While masked, the input holds the dots; reading it then would save them in place of the
    // secret.
    return notesMasked_ ? unmaskedNotes_ : textOf(need(notes_, Owner, "notes"));
}

void EntryPopup::maskNotes() {
    if (notes_ == nullptr) {
        return;
    }
    const bool masked = mask_ && viewing_ && found_;
    if (!masked) {
        unmaskNotes();
        return;
    }
    // A second pass would take the already hidden text for the real notes and lose the secret.
    if (notesMasked_) {
        return;
    }
    QString notes = textOf(*notes_);
    std::string shown = utf8(notes);
    crypto::WipeOnExit wipeShown(shown);
    // The engine's reading of which line holds a secret, as the command line's show hides it.
    if (!totp::holdsSecret(shown)) {
        wipe(notes);
        return;
    }
    // The real notes are set aside before the input changes, so that notesText answers correctly
    // for whoever reacts to the new text.
    unmaskedNotes_ = std::move(notes);
    notesMasked_ = true;
    std::string hidden = totp::hideSecret(shown, utf8(MaskedSecretLine));
    crypto::WipeOnExit wipeHidden(hidden);
    setTextOf(*notes_, QString::fromStdString(hidden));
    writeProperty(*notes_, "cursorPosition", 0);
}

void EntryPopup::unmaskNotes() {
    if (!notesMasked_) {
        return;
    }
    notesMasked_ = false;
    if (notes_ != nullptr) {
        setTextOf(*notes_, unmaskedNotes_);
        writeProperty(*notes_, "cursorPosition", 0);
    }
    wipe(unmaskedNotes_);
}

void EntryPopup::copyCode() {
    guarded(this, [this] {
        if (secret_) {
            copyOneTimeCode(*secret_);
        }
    });
}

// Three results are possible: no secret line, a secret that gives a code, or hasSecret_ with an
// empty secret_ and the reason in codeError_.
void EntryPopup::readSecret() {
    secret_.reset();
    codeError_.clear();
    const std::string_view notes =
        stored_.size() > 3 ? std::string_view(stored_[3]) : std::string_view();
    hasSecret_ = found_ && totp::holdsSecret(notes);
    if (hasSecret_) {
        try {
            secret_ = totp::secretInNotes(notes);
        } catch (const totp::TotpError& unreadable) {
            codeError_ = QString::fromUtf8(unreadable.what());
        }
    }
    // Raised before refreshCode captures it, so a tick still waiting for the earlier secret finds
    // another number and ends there. Without this, each save would leave one more chain of ticks
    // running.
    ++generation_;
    refreshCode();
}

// Arms its own next run while there is a secret. The delay is what remains of the current second:
// at a wall time of 5678 ms, 1000 - 678 gives 322 ms, so the seconds change with the clock.
// Without a secret it empties the code, tells the layout and arms nothing.
void EntryPopup::refreshCode() {
    wipe(code_);
    secondsLeft_ = 0;
    if (secret_) {
        const std::int64_t wall = Clock::wallMilliseconds();
        const totp::Code now = totp::codeAt(*secret_, floorDiv(wall, 1000));
        code_ = groupedCode(now.digits);
        secondsLeft_ = static_cast<int>(now.secondsLeft);
        // Every second for the seconds left; each reads the wall time again, so a machine
        // that slept shows the right code within a second of waking.
        const std::uint64_t mine = generation_;
        clock_.watch(
            this,
            [this, mine] {
                if (mine == generation_) {
                    refreshCode();
                }
            },
            static_cast<double>(1000 - (wall - floorDiv(wall, 1000) * 1000)) / 1000.0);
    }
    emit codeChanged();
}

void EntryPopup::forgetCode() {
    secret_.reset();
    hasSecret_ = false;
    codeError_.clear();
    ++generation_;
    refreshCode();
}

void EntryPopup::copytoclip1() {
    guarded(this, [this] {
        // Copies the input's text as it stands, with typing not yet saved.
        Clipboard::instance().copy(textOf(need(username_, Owner, "username")),
                                   QStringLiteral("User name"));
    });
}

void EntryPopup::copytoclip2() {
    guarded(this, [this] {
        Clipboard::instance().copy(textOf(need(password_, Owner, "password")),
                                   QStringLiteral("Password"));
    });
}

void EntryPopup::generatePassword() {
    // A password is written only into an entry open for editing, not into one being viewed or into
    // the message of a failed search.
    if (viewing_ || !found_) {
        return;
    }
    guarded(this, [this] { generateInto(need(password_, Owner, "password")); });
}

FieldList EntryPopup::fields() const {
    // The order is fixed: title, user name, password, notes; the code here finds the notes at
    // index 3. Notes shown in part come from stored_, since saving the input would cut off the
    // rest.
    return {utf8(textOf(need(title_, Owner, "title"))),
            utf8(textOf(need(username_, Owner, "username"))),
            utf8(textOf(need(password_, Owner, "password"))),
            notesCut_ && stored_.size() > 3 ? stored_[3] : notesStored(utf8(notesText()))};
}

// Masking follows through foundChanged, but the one-time code reads found_ only in readSecret, so
// call this before setFields.
void EntryPopup::setFound(bool found) {
    if (found != found_) {
        found_ = found;
        emit foundChanged();
    }
}

void EntryPopup::setStatus(const QString& status) {
    if (status != status_) {
        status_ = status;
        emit statusChanged();
    }
}

void EntryPopup::setFields(const FieldList& entry) {
    // The caller may pass the reference stored() gave out; wiping first would then destroy the
    // entry about to be shown.
    if (&entry != &stored_) {
        crypto::wipe(stored_);
        stored_ = entry;
    }
    QQuickItem* inputs[] = {&need(title_, Owner, "title"), &need(username_, Owner, "username"),
                            &need(password_, Owner, "password"), &need(notes_, Owner, "notes")};
    // The new notes are masked afresh below.
    notesMasked_ = false;
    wipe(unmaskedNotes_);
    QString cutSaid; // what is said of notes shown in part
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
        std::string shown = i >= entry.size() ? std::string()
                            : i == 3          ? notesShown(entry[i])
                                              : entry[i];
        crypto::WipeOnExit wipeShown(shown);
        QString text = QString::fromStdString(shown);
        if (i == 3 && text.size() > NotesShownMost) {
            // A character outside the basic plane takes two units. When unit 19999 is the first of
            // such a pair, the cut falls before it, so that no half character is shown.
            const qsizetype end =
                text.at(NotesShownMost - 1).isHighSurrogate() ? NotesShownMost - 1 : NotesShownMost;
            cutSaid = QStringLiteral("The first %L1 of %L2 characters are shown.")
                          .arg(end)
                          .arg(text.size());
            text.truncate(end);
        }
        setTextOf(*inputs[i], text);
        // A long text shows from its start.
        writeProperty(*inputs[i], "cursorPosition", 0);
    }
    // True just when the state changes: nothing was cut now but was before, or the reverse.
    if (cutSaid.isEmpty() == notesCut_) {
        notesCut_ = !cutSaid.isEmpty();
        emit notesCutChanged();
    }
    setStatus(cutSaid);
    // Reads the whole stored notes, so a secret beyond the cut still gives its code. maskNotes
    // comes after the inputs are filled, as it works on the text shown.
    readSecret();
    maskNotes();
}

void EntryPopup::setTitle(const QString& title) {
    setTextOf(need(title_, Owner, "title"), title);
}

std::size_t EntryPopup::secretLineBreaks(const FieldList& typed) const {
    return typed.size() > 3 && stored_.size() > 3 ? totp::secretLineBreaks(typed[3], stored_[3])
                                                  : 0;
}

FieldList EntryPopup::storableBaseline(const FieldList& typed) const {
    FieldList allowed = stored_;
    if (allowed.size() > 3) {
        // Adds as many breaks as the engine counts for the secret, so they are not held against
        // the user as typing of their own.
        allowed[3].append(secretLineBreaks(typed), StoredLineBreak);
    }
    return allowed;
}

Password_Read_Write::EditOutcome EntryPopup::editEntry() {
    writeProperty(need(edittoggle_, Owner, "edittoggle"), "checked", false);
    crypto::WipedTexts saved{fields()};
    // stored_ tells the vault which entry to replace. It moves on to the saved texts only after
    // Edited; after another outcome it stays, and so does the typing, so the save can be tried
    // again.
    const auto outcome = vault().edit(stored_, saved.texts, secretLineBreaks(saved.texts));
    if (outcome == Password_Read_Write::EditOutcome::Edited) {
        crypto::wipe(stored_);
        stored_ = saved.texts;
        readSecret();
    }
    return outcome;
}

bool EntryPopup::stillTitled() const {
    if (stored_.empty()) {
        return false;
    }
    const std::vector<std::string> titles = vault().titles();
    return std::find(titles.begin(), titles.end(), stored_.front()) != titles.end();
}

// Inputs the layout has not set are skipped. The masked state is dropped without unmaskNotes,
// which would show the real notes once more before they are cleared.
void EntryPopup::wipeSecrets() {
    crypto::wipe(stored_);
    stored_.clear();
    notesMasked_ = false;
    wipe(unmaskedNotes_);
    for (QQuickItem* input : {title_, username_, password_, notes_}) {
        if (input != nullptr) {
            clearSecret(*input);
        }
    }
    setStatus(QString());
    forgetCode();
}

bool EntryPopup::copyKey(int key, QQuickItem* focused) {
    if (!found_) {
        return false;
    }
    switch (key) {
    case Qt::Key_B:
        copytoclip1();
        return true;
    case Qt::Key_C: {
        // A masked password gives nothing away as a selection: the key copies it as without one.
        const bool masked = focused != nullptr && focused->property("echoMode").toInt() != 0;
        // An echoMode of 0 is plain text, and an input without that property reads as 0 too, so a
        // selection in the notes is left to the input's own copy.
        if (focused != nullptr && !masked &&
            !focused->property("selectedText").toString().isEmpty()) {
            return false;
        }
        copytoclip2();
        return true;
    }
    case Qt::Key_T:
        // Without a readable secret the key goes on to the focused control.
        if (!secret_) {
            return false;
        }
        copyCode();
        return true;
    default:
        return false;
    }
}

bool EntryPopup::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::KeyPress) {
        return Content::eventFilter(watched, event);
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Ctrl alone counts: Ctrl+Shift+C passes through, while the keypad flag is ignored.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) {
        return false;
    }
    // Only the newest dialog takes keys: not under a question opened over this one.
    DialogStack* stack = dialogStack();
    Dialog* top = stack != nullptr ? stack->takingInput() : nullptr;
    if (top == nullptr || top->content() != this) {
        return false;
    }
    return copyKey(key->key(), window_->activeFocusItem());
}

void EntryPopup::itemChange(ItemChange change, const ItemChangeData& value) {
    // The filter moves with the dialog from window to window, so the one it left no longer sends
    // it keys. window_ becomes null by itself when its window is destroyed.
    if (change == ItemSceneChange && value.window != window_) {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = value.window;
        if (window_) {
            window_->installEventFilter(this);
        }
    }
    Content::itemChange(change, value);
}

QQuickItem& EntryPopup::deleteButton() const {
    return need(delete_, Owner, "deleteButton");
}

QQuickItem& EntryPopup::editButton() const {
    return need(edit_, Owner, "edit");
}

} // namespace tollivar::ui
