#pragma once

#include "entries/Rules.h"
#include "ui/screens/SignedInScreen.h"

// The main screen, "Main", where a signed-in user lands: adds entries and generates passwords.
class MainWindow : public tollivar::ui::SignedInScreen {
    Q_OBJECT
    Q_PROPERTY(QQuickItem* description MEMBER description_)
    Q_PROPERTY(QQuickItem* username MEMBER username_)
    Q_PROPERTY(QQuickItem* passw MEMBER passw_)
    Q_PROPERTY(QQuickItem* notes MEMBER notes_)
    Q_PROPERTY(QQuickItem* n MEMBER n_)
    Q_PROPERTY(QQuickItem* passwgen MEMBER passwgen_)
public:
    static constexpr double AddedLabelSeconds = 3.0;

    using SignedInScreen::SignedInScreen;

    Q_INVOKABLE void random_password();
    // Ctrl+G and the button beside the password input: a fresh password of the generator's
    // options on this computer in the new entry's password input.
    Q_INVOKABLE void generateEntryPassword();
    Q_INVOKABLE void sendgenpass();
    Q_INVOKABLE void copytoclip();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void Add_New_Password();
    // On the way to the entry list: the list read anew, the generator emptied; the new entry's
    // texts stay until it is added or the user signs out.
    Q_INVOKABLE void refresh();
    // Leaves no key, no typed text, no copied text and no entry text behind: the vault goes,
    // every dialog is wiped and closed, the inputs and the entry list are emptied, and the
    // clipboard's copy is wiped. The layout then shows the sign-in screen.
    Q_INVOKABLE void sign_out();

    // "Entry Error!", saying which rule refused; when it closes, the keyboard goes to the
    // input at fault.
    void p_size_popup(const tollivar::rules::Verdict& verdict, QQuickItem* fault = nullptr);
    void clear_message(QQuickItem* label);

    // The size field starts at the length this computer remembers.
    void on_enter() override;

    // The "Password Added!" labels on the screen, still showing or emptied but not yet gone.
    QList<QQuickItem*> addedLabels() const;

private:
    QQuickItem* makeAddedLabel();
    void resetLooks();
    // Puts the remembered length in the size field; empties it while nobody is signed in.
    void startSize();
    // Empties the generated password and its size, wiping what they held.
    void clearGenerator();
    // Empties the six inputs, wiping what they held.
    void clearInputs();

    QQuickItem* description_ = nullptr;
    QQuickItem* username_ = nullptr;
    QQuickItem* passw_ = nullptr;
    QQuickItem* notes_ = nullptr;
    QQuickItem* n_ = nullptr;
    QQuickItem* passwgen_ = nullptr;
};
