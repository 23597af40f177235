/*
 * Puts the browser extension's questions to the user and shows which browsers and sites are
 * allowed, with a way to revoke them. The connections are reached through one shared pointer,
 * which may be null, so it is tested before use. A revoke goes to the connections first and then
 * reads the lists again, so the rows shown follow the store.
 */
#include "ui/dialogs/BrowserContents.h"

#include "link/BrowserLink.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/frame/Guard.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Widgets.h"

#include <memory>

namespace tollivar::ui {

// Returns a reference, so the pointer is set by assigning to the call: browserAccess() = access.
// It starts as null.
BrowserAccess*& browserAccess() {
    static BrowserAccess* access = nullptr;
    return access;
}

void askInDialog(Screen_Manager& manager, const DialogLook& look, const QString& question,
                 std::function<void(bool)> answer) {
    auto* content = manager.create<Browser_Question>();
    QQuickItem* yes = nullptr;
    try {
        setTextOf(need(content->info(), "Browser_Question", "info"), question);
        yes = &need(content->yes(), "Browser_Question", "yes");
    } catch (...) {
        // Dialog::open takes ownership of the content; until then a throw has to free it here.
        delete content;
        throw;
    }
    Dialog* dialog = Dialog::open(content, look);
    dialog->connectClose();
    // Allow answers yes; whatever else closes the dialog answers no.
    auto answered = std::make_shared<bool>(false);
    // The flag is set before the answer and the dismissal, because dismissing leads to the handler
    // below, which would otherwise answer no after the yes. Closed without Allow, the flag is
    // still false and the handler answers false. It is shared by pointer since both handlers
    // outlive this call.
    onPress(*yes, content, [dialog, answer, answered] {
        *answered = true;
        answer(true);
        dialog->dismiss();
    });
    dialog->onDismiss(&manager, [answer, answered] {
        if (!*answered) {
            *answered = true;
            answer(false);
        }
    });
}

void openBrowserConnections(Screen_Manager& manager) {
    auto* content = manager.create<Browser_Connections>();
    // The lists are empty until refresh runs, so it comes before the dialog opens.
    content->refresh();
    Dialog::open(content, looks::BrowserConnections)->connectClose();
}

} // namespace tollivar::ui

namespace {

// Keeps the first ten characters, which is the day when the text starts as YYYY-MM-DD. Shorter or
// empty text comes back whole.
QString since(const std::string& utc) {
    return QString::fromStdString(utc.substr(0, 10));
}

} // namespace

// Rows are added in store order, so a row number is also the index that the revoke methods use.
// With no connections both lists stay empty but the status is still set. One signal serves all
// three properties, so it is sent last.
void Browser_Connections::refresh() {
    using tollivar::ui::browserAccess;
    browsers_.clear();
    sites_.clear();
    status_ = browserAccess() != nullptr
                  ? browserAccess()->status()
                  : QStringLiteral("Tollivar does not answer the browser extension in this run.");
    tollivar::link::Browsers* browsers =
        browserAccess() != nullptr ? browserAccess()->browsers() : nullptr;
    if (browsers != nullptr) {
        for (const tollivar::AllowedBrowser& browser : browsers->store().browsers) {
            browsers_.append(QStringLiteral("%1, allowed %2")
                                 .arg(QString::fromStdString(browser.name), since(browser.since)));
        }
        for (const tollivar::AllowedSite& site : browsers->store().sites) {
            sites_.append(QStringLiteral("%1 fills %2 (%3)")
                              .arg(QString::fromStdString(site.site),
                                   QString::fromStdString(site.title),
                                   QString::fromStdString(site.user)));
        }
    }
    emit listsChanged();
}

// The row comes from the layout and may no longer fit: with 3 browsers, rows -1 and 3 revoke
// nothing. The lists are read again either way.
void Browser_Connections::revokeBrowser(int row) {
    tollivar::ui::guarded(this, [this, row] {
        tollivar::link::Browsers* browsers = tollivar::ui::browserAccess() != nullptr
                                                 ? tollivar::ui::browserAccess()->browsers()
                                                 : nullptr;
        if (browsers != nullptr && row >= 0 &&
            static_cast<std::size_t>(row) < browsers->store().browsers.size()) {
            browsers->revokeBrowser(browsers->store().browsers[static_cast<std::size_t>(row)].key);
        }
        refresh();
    });
}

void Browser_Connections::revokeSite(int row) {
    tollivar::ui::guarded(this, [this, row] {
        tollivar::link::Browsers* browsers = tollivar::ui::browserAccess() != nullptr
                                                 ? tollivar::ui::browserAccess()->browsers()
                                                 : nullptr;
        if (browsers != nullptr && row >= 0 &&
            static_cast<std::size_t>(row) < browsers->store().sites.size()) {
            // A copy, so it stays valid whatever the revoke does to the store's list.
            const tollivar::AllowedSite site =
                browsers->store().sites[static_cast<std::size_t>(row)];
            browsers->revokeSite(site);
        }
        refresh();
    });
}
