#pragma once

#include "link/BrowserLink.h"
#include "ui/dialogs/BrowserContents.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <string>

class QQuickWindow;
class QSocketNotifier;
class Screen_Manager;

namespace tollivar::ui {

// Answers the browser extension's native host on its Unix socket, for as long as the program
// runs: only processes of this user are read from, and nothing but "signed out" is answered
// until someone signs in. The questions the extension's requests ask open as dialogs.
class BrowserServer : public QObject, public link::Desk, public BrowserAccess {
    Q_OBJECT
public:
    BrowserServer(Screen_Manager& manager, QQuickWindow& window);
    ~BrowserServer() override;

    // Listens at the socket; false, with the reason in status(), when another program does.
    bool listen(const std::string& path);

    // Desk
    Vault* vault() override;
    void askAssociation(const std::string& browser, const std::string& code,
                        std::function<void(bool)> answer) override;
    void askFill(const std::string& site, const std::string& title, const std::string& user,
                 std::function<void(bool)> answer) override;
    void raiseWindow() override;
    void tell(const std::string& sentence) override;

    // BrowserAccess
    link::Browsers* browsers() override;
    QString status() const override { return status_; }

private:
    struct Peer;
    void acceptWaiting();
    void readFrom(int fd);
    void writeTo(int fd);
    void send(int fd, const std::string& json);
    void drop(int fd);
    // Opens the browsers' store once per sign-in, and closes every connection at the sign-out.
    void followSignIn();

    Screen_Manager& manager_;
    QQuickWindow& window_;
    link::Browsers browsers_;
    int listening_ = -1;
    std::string path_;
    QSocketNotifier* accepting_ = nullptr;
    std::map<int, std::unique_ptr<Peer>> peers_;
    // A child of the signed-in work: it goes with the sign-out.
    QPointer<QObject> signedInMark_;
    QString status_;
};

} // namespace tollivar::ui
