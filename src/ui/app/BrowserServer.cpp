/*
 * Serves the browser extension over a local socket, driven by socket notifiers on the event loop.
 * acceptWaiting makes a Peer for each connection it admits; readFrom cuts the incoming bytes into
 * messages and passes them to the peer's link connection, whose replies return through send and
 * writeTo. browsers_ is given this object at construction, which supplies the vault and puts
 * questions to the user. peers_ is keyed by descriptor, and handlers look theirs up on each call
 * because the peer may have been dropped. followSignIn keeps browsers_ in step with the sign-in.
 */
#include "ui/app/BrowserServer.h"

#include "formats/NativeMessage.h"
#include "platform/Errors.h"
#include "platform/LocalSocket.h"
#include "ui/dialogs/DialogLooks.h"
#include "ui/dialogs/ResultPop.h"
#include "ui/frame/MasterPassword.h"
#include "ui/frame/Screen_Manager.h"
#include "ui/widgets/Markup.h"

#include <QQuickWindow>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace tollivar::ui {

// What one accepted socket needs: frames gathers bytes until a message is whole, and outgoing
// holds framed bytes the socket has not yet taken. The descriptor itself is the key in peers_ and
// is closed by hand.
struct BrowserServer::Peer {
    std::unique_ptr<QSocketNotifier> reading;
    std::unique_ptr<QSocketNotifier> writing;
    native::FrameReader frames;
    std::string outgoing;
    std::shared_ptr<link::Browsers::Connection> connection;
};

BrowserServer::BrowserServer(Screen_Manager& manager, QQuickWindow& window)
    : QObject(&manager), manager_(manager), window_(window), browsers_(*this),
      status_(QStringLiteral("Tollivar does not answer the browser extension in this run.")) {
    browserAccess() = this;
}

BrowserServer::~BrowserServer() {
    // Cleared only while it still points here, so that a server registered later keeps its place.
    if (browserAccess() == this) {
        browserAccess() = nullptr;
    }
    browsers_.signedOut();
    for (auto& [fd, peer] : peers_) {
        ::close(fd);
    }
    if (listening_ >= 0) {
        ::close(listening_);
        ::unlink(path_.c_str());
    }
}

bool BrowserServer::listen(const std::string& path) {
    try {
        listening_ = local::listenAt(path);
    } catch (const Error& failure) {
        status_ = QString::fromUtf8(failure.what());
        return false;
    }
    // Reached only after listenAt has succeeded, so a path that could not be taken is not recorded
    // for the destructor to unlink.
    path_ = path;
    status_ = QStringLiteral("Tollivar answers the browser extension on this computer.");
    accepting_ = new QSocketNotifier(listening_, QSocketNotifier::Read, this);
    connect(accepting_, &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
    return true;
}

void BrowserServer::acceptWaiting() {
    for (int fd = local::acceptNext(listening_); fd >= 0; fd = local::acceptNext(listening_)) {
        // Another user's process is not read from at all.
        if (!local::peerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        auto peer = std::make_unique<Peer>();
        peer->reading = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        peer->writing = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
        // A socket can take bytes nearly all the time, so an enabled write notifier would fire
        // without pause. writeTo turns it on only while bytes are waiting.
        peer->writing->setEnabled(false);
        connect(peer->reading.get(), &QSocketNotifier::activated, this,
                [this, fd] { readFrom(fd); });
        connect(peer->writing.get(), &QSocketNotifier::activated, this,
                [this, fd] { writeTo(fd); });
        // Becomes null once the server is destroyed, so that a callback held beyond that does
        // nothing.
        QPointer<BrowserServer> self(this);
        peer->connection = browsers_.connect(
            [self, fd](const std::string& json) {
                if (self) {
                    self->send(fd, json);
                }
            },
            [self, fd] {
                if (self) {
                    // Not at once: the connection may be the caller.
                    QMetaObject::invokeMethod(
                        self, [self, fd] { self->drop(fd); }, Qt::QueuedConnection);
                }
            });
        peers_[fd] = std::move(peer);
    }
}

void BrowserServer::readFrom(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) {
        return;
    }
    char buffer[16384];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // Zero means the other end has closed. EAGAIN, EWOULDBLOCK and EINTR are passing conditions:
    // the peer stays and the notifier fires again when there is data.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        drop(fd);
        return;
    }
    if (got < 0) {
        return;
    }
    // Done before the messages are handed on, so that browsers_ has heard of a new sign-in by the
    // time it answers them.
    followSignIn();
    Peer& peer = *found->second;
    peer.frames.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    try {
        // The connection may close itself from within receive; the peer stays until the
        // queued drop.
        std::shared_ptr<link::Browsers::Connection> connection = peer.connection;
        while (std::optional<std::string> message = peer.frames.next()) {
            connection->receive(*message);
        }
    } catch (const Error&) {
        drop(fd); // a frame over the limit: the host broke the framing
    }
}

void BrowserServer::send(int fd, const std::string& json) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) {
        return;
    }
    try {
        // Added behind whatever still waits, which keeps the replies in order. A message that
        // cannot be framed is left out and the connection stays open.
        found->second->outgoing += native::frame(json);
    } catch (const Error&) {
        return;
    }
    writeTo(fd);
}

void BrowserServer::writeTo(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) {
        return;
    }
    Peer& peer = *found->second;
    while (!peer.outgoing.empty()) {
        // Without MSG_NOSIGNAL, writing to a socket closed at the other end would raise SIGPIPE,
        // which by default ends the process; this way it is an error that drops the peer.
        const ssize_t put = ::send(fd, peer.outgoing.data(), peer.outgoing.size(), MSG_NOSIGNAL);
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            drop(fd);
            return;
        }
        // A send may take only a part: of 1000 bytes it may accept 600, and the other 400 are
        // tried again at once or, on EAGAIN, when the write notifier fires.
        peer.outgoing.erase(0, static_cast<std::size_t>(put));
    }
    peer.writing->setEnabled(!peer.outgoing.empty());
}

void BrowserServer::drop(int fd) {
    auto found = peers_.find(fd);
    if (found == peers_.end()) {
        return;
    }
    // Taken out of the map first, so that a second drop of the same peer finds nothing to do.
    std::unique_ptr<Peer> peer = std::move(found->second);
    peers_.erase(found);
    // Later: a notifier may be the one whose signal called this.
    peer->reading->setEnabled(false);
    // Both notifiers outlive the close below, and the system may give the same number to the next
    // socket, so neither may go on watching it.
    peer->writing->setEnabled(false);
    peer->reading.release()->deleteLater();
    peer->writing.release()->deleteLater();
    ::close(fd);
}

void BrowserServer::followSignIn() {
    if (!signedInVault() || signedInMark_) {
        return;
    }
    browsers_.signedIn();
    // The mark is a child of signedInWork(), so it is destroyed along with that object, and its
    // destroyed signal then tells browsers_ of the sign-out. While it exists, the guard above
    // keeps signedIn() from being called again.
    signedInMark_ = new QObject(&signedInWork());
    QPointer<BrowserServer> self(this);
    connect(signedInMark_, &QObject::destroyed, this, [self] {
        if (self) {
            self->browsers_.signedOut();
        }
    });
}

Vault* BrowserServer::vault() {
    // The pointer leads into what signedInVault() holds, so it must not be kept beyond the
    // sign-in.
    return signedInVault() ? &*signedInVault() : nullptr;
}

link::Browsers* BrowserServer::browsers() {
    followSignIn();
    return signedInVault() ? &browsers_ : nullptr;
}

void BrowserServer::askAssociation(const std::string& browser, const std::string& code,
                                   std::function<void(bool)> answer) {
    raiseWindow();
    // Shown in two groups, "123456" as "123 456". The code must have at least three characters, or
    // substr(3) throws.
    const QString spaced = QString::fromStdString(code.substr(0, 3) + " " + code.substr(3));
    askInDialog(manager_, looks::BrowserAssociation,
                QStringLiteral("Allow the browser extension in %1 to ask for logins?\n\nThe "
                               "extension's window shows this code: %2\nAllow it only when the "
                               "two are the same.")
                    .arg(QString::fromStdString(browser), spaced),
                std::move(answer));
}

void BrowserServer::askFill(const std::string& site, const std::string& title,
                            const std::string& user, std::function<void(bool)> answer) {
    raiseWindow();
    // Both values go into one arg call, which fills the places in a single pass: a "%2" inside the
    // site's name stays as text.
    QString question = QStringLiteral("Allow %1 to fill %2?")
                           .arg(QString::fromStdString(site), QString::fromStdString(title));
    if (!user.empty()) {
        question += QStringLiteral("\n\nUser name: %1").arg(QString::fromStdString(user));
    }
    askInDialog(manager_, looks::BrowserFill, question, std::move(answer));
}

void BrowserServer::raiseWindow() {
    window_.show();
    window_.raise();
    window_.requestActivate();
}

void BrowserServer::tell(const std::string& sentence) {
    openResultDialog(manager_, looks::BrowserNotice,
                     markup::escape(QString::fromStdString(sentence)));
}

} // namespace tollivar::ui
