#pragma once

#include "ui/dialogs/Confirmations.h"
#include "ui/frame/Content.h"
#include "ui/frame/Dialog.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Screen_Manager;

namespace tollivar::link {
class Browsers;
}

// A question the browser extension's request puts to the user: `info` asks it, `yes`
// ("Allow") allows, `close` ("Deny"), Escape and a click outside deny.
class Browser_Question : public InfoConfirmation {
    Q_OBJECT
public:
    using InfoConfirmation::InfoConfirmation;
};

// The browsers allowed to ask for logins and the entries allowed to fill sites, each with a
// Revoke; what serves the extension, in `status`.
class Browser_Connections : public tollivar::ui::Content {
    Q_OBJECT
    Q_PROPERTY(QStringList browsers READ browsers NOTIFY listsChanged)
    Q_PROPERTY(QStringList sites READ sites NOTIFY listsChanged)
    Q_PROPERTY(QString status READ status NOTIFY listsChanged)
public:
    using Content::Content;

    QStringList browsers() const { return browsers_; }
    QStringList sites() const { return sites_; }
    QString status() const { return status_; }

    Q_INVOKABLE void revokeBrowser(int row);
    Q_INVOKABLE void revokeSite(int row);
    // Reads the lists again from the running program's connections.
    void refresh();

signals:
    void listsChanged();

private:
    QStringList browsers_;
    QStringList sites_;
    QString status_;
};

namespace tollivar::ui {

// The browser connections of the running program, which the application serves.
class BrowserAccess {
public:
    virtual ~BrowserAccess() = default;
    // The connections of the vault signed in to; null when signed out.
    virtual link::Browsers* browsers() = 0;
    // Whether this program answers the extension, in a sentence.
    virtual QString status() const = 0;
};
// Set by the application while it serves; null otherwise.
BrowserAccess*& browserAccess();

// Opens the question in a dialog over the window; answer gets true for Allow, false for Deny
// or a close, once. Nothing when the dialog goes with a sign-out.
void askInDialog(Screen_Manager& manager, const DialogLook& look, const QString& question,
                 std::function<void(bool)> answer);

void openBrowserConnections(Screen_Manager& manager);

} // namespace tollivar::ui
