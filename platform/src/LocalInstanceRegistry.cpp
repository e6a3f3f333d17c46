/*
 * Lets one process per user and bundle identifier hold a claim, and lets later ones ask it to
 * reopen. claim takes a file lock in a private folder and then listens on a socket beside it;
 * askHolderToReopen sends a token to that socket. The lock alone decides who holds the claim,
 * while the socket only carries requests. The holder needs a running event loop, which is where
 * onReopenRequest gets called.
 */
#include <platform/LocalInstanceRegistry.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// In bytes; the reader takes up to one more so that it can notice a longer request.
constexpr qsizetype maximumRequestSize = 64;
constexpr int requestTimeoutMs = 2000;
constexpr int reopenRetryMs = 2000;

// A folder only this user can reach: a real directory, owned by us, no group or other bits.
bool isPrivateFolder(const std::filesystem::path& folder, QString* why)
{
    struct stat status {};
    // lstat does not follow links, so a link is seen as a link and not judged by the folder it
    // points to.
    if (::lstat(folder.c_str(), &status) != 0) {
        if (why) *why = QStringLiteral("%1: %2").arg(QString::fromStdString(folder.string()), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const char* problem = nullptr;
    if (S_ISLNK(status.st_mode)) {
        problem = "is a symbolic link";
    } else if (!S_ISDIR(status.st_mode)) {
        problem = "is not a folder";
    } else if (status.st_uid != ::getuid()) {
        problem = "belongs to another user";
    } else if ((status.st_mode & 077) != 0) {
        // The mask covers group and other bits: 0700 leaves 0 and passes, while 0750 leaves 050
        // and is refused.
        problem = "is open to other users";
    }
    if (problem && why) {
        *why = QStringLiteral("%1 %2").arg(QString::fromStdString(folder.string()), QLatin1String(problem));
    }
    return problem == nullptr;
}

// Makes the folder owner-only when it is missing, then accepts it only when it is private.
std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder, QString* why)
{
    // An existing folder is no error, as an earlier start may have made it. The check has to come
    // after mkdir, because that folder may also be a link or belong to someone else.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why) *why = QStringLiteral("%1: %2").arg(QString::fromStdString(folder.string()), QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    if (!isPrivateFolder(folder, why)) {
        return std::nullopt;
    }
    return folder;
}

// Asks the kernel who is at the other end, so the peer cannot simply state a user. A failed query
// or an unexpected size counts as a stranger.
bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::getuid();
}

}  // namespace

std::optional<std::filesystem::path> userRuntimeDirectory(QString* why)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value leads to the folder in /tmp. An absolute one that is not
    // private fails outright instead of falling back.
    if (!runtime.isEmpty() && runtime.startsWith('/')) {
        // The session manager makes it; we never create or repair it.
        const std::filesystem::path folder(runtime.toStdString());
        if (!isPrivateFolder(folder, why)) {
            return std::nullopt;
        }
        return folder;
    }
    // The user id keeps users apart in the shared /tmp; for id 1000 the name ends in "-1000".
    return privateFolder(std::filesystem::path("/tmp") / ("pellix-" + std::to_string(::getuid())), why);
}

LocalInstanceRegistry::LocalInstanceRegistry(QString bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier)) {}

LocalInstanceRegistry::~LocalInstanceRegistry() = default;

std::optional<std::filesystem::path> LocalInstanceRegistry::folder()
{
    const std::optional<std::filesystem::path> runtime = userRuntimeDirectory(&failure_);
    if (!runtime) {
        return std::nullopt;
    }
    return privateFolder(*runtime / bundleIdentifier_.toStdString(), &failure_);
}

InstanceRegistry::Claim LocalInstanceRegistry::claim()
{
    // Claiming again while holding is harmless and must not reach listen, which would remove our
    // own socket file.
    if (lock_) {
        return Claim::held;
    }
    const std::optional<std::filesystem::path> place = folder();
    if (!place) {
        return Claim::unavailable;
    }
    try {
        // With a wait of zero, a lock in other hands gives an empty result at once, reported as
        // heldByOther below. An exception means that the lock could not be tried at all.
        lock_ = FileLock::acquire(*place / "instance.lock", FileLock::Mode::exclusive, std::chrono::milliseconds(0));
    } catch (const std::exception& error) {
        failure_ = QString::fromLocal8Bit(error.what());
        return Claim::unavailable;
    }
    if (!lock_) {
        return Claim::heldByOther;
    }
    // A holder no later copy can reach would run on unseen, and every later start would end
    // asking it in vain: without its socket, the claim fails and says why.
    if (!listen(QString::fromStdString((*place / "instance.socket").string()))) {
        lock_.reset();
        return Claim::unavailable;
    }
    return Claim::held;
}

bool LocalInstanceRegistry::listen(const QString& socketPath)
{
    // Only the lock holder gets here, so a socket file left behind is a dead holder's.
    QLocalServer::removeServer(socketPath);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Connected before listening starts, so no connection is missed. The server is also the
    // context object, which ends the handler's use of this when the server is destroyed.
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
    if (!server_->listen(socketPath)) {
        // The error text must be read before the reset destroys the server.
        failure_ = socketPath + QStringLiteral(": ") + server_->errorString();
        server_.reset();
        return false;
    }
    return true;
}

void LocalInstanceRegistry::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Set up before the peer check, so that a socket aborted there is freed as well.
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        // A peer that never finishes its request is dropped after a while.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        // A request may arrive in pieces over several readyRead signals; the shared buffer lives
        // as long as the handler.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, request] {
            *request += socket->read(maximumRequestSize + 1 - request->size());
            // A newline ends the request. Without one, 64 bytes still wait for more, and the 65th
            // ends it as too long.
            const bool complete = request->endsWith('\n') || request->size() > maximumRequestSize;
            if (!complete) {
                return;
            }
            // The whole request must equal the token, so extra bytes before or after it make it
            // invalid.
            const bool reopen = *request == reopenToken;
            socket->disconnectFromServer();
            if (reopen && onReopenRequest) {
                onReopenRequest();
            }
        });
    }
}

bool LocalInstanceRegistry::askHolderToReopen()
{
    const std::optional<std::filesystem::path> place = folder();
    if (!place) {
        return false;
    }
    const QString socketPath = QString::fromStdString((*place / "instance.socket").string());
    // The holder may have just taken the lock and not be listening yet.
    const QDeadlineTimer deadline(reopenRetryMs);
    // Blocks the calling thread for about two seconds at worst. Each attempt uses a fresh socket,
    // and all waits draw on the same deadline.
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // Once the deadline has passed the remaining time is 0; the lower bound still gives the
        // attempt 1 ms.
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(reopenToken);
            const bool sent = socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
            socket.disconnectFromServer();
            if (sent) {
                // True means that the token was written to the socket, not that the holder has
                // acted on it.
                return true;
            }
        }
        if (deadline.hasExpired()) {
            return false;
        }
        // A missing or refusing socket fails at once; the pause avoids a busy loop and allows
        // roughly a hundred attempts in 2000 ms.
        QThread::msleep(20);
    }
}

}  // namespace platform
