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

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr qsizetype maximumRequestSize = 64;
constexpr int requestTimeoutMs = 2000;
constexpr int reopenRetryMs = 2000;

// A socket's address holds at most 107 bytes, and a runtime folder may be deep. Through the
// folder's descriptor the path is a few bytes long, whatever the folder's own length.
FileDescriptor openSocketFolder(const std::filesystem::path& place)
{
    return FileDescriptor(::open(place.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

QString socketPathIn(const FileDescriptor& folder)
{
    return QStringLiteral("/proc/self/fd/%1/instance.socket").arg(folder.get());
}

bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) ==
               0 &&
           size == sizeof credentials && credentials.uid == ::getuid();
}

}  // namespace

LocalInstanceRegistry::LocalInstanceRegistry(QString bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier))
{}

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
    if (lock_) {
        return Claim::held;
    }
    const std::optional<std::filesystem::path> place = folder();
    if (!place) {
        return Claim::unavailable;
    }
    try {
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
    if (!listen(*place)) {
        lock_.reset();
        return Claim::unavailable;
    }
    return Claim::held;
}

bool LocalInstanceRegistry::listen(const std::filesystem::path& place)
{
    socketFolder_ = openSocketFolder(place);
    if (!socketFolder_) {
        failure_ = QString::fromStdString(place.string()) + QStringLiteral(": ") +
                   QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QString socketPath = socketPathIn(socketFolder_);
    // Only the lock holder gets here, so a socket file left behind is a dead holder's.
    QLocalServer::removeServer(socketPath);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] { accept(); });
    if (!server_->listen(socketPath)) {
        failure_ = QString::fromStdString((place / "instance.socket").string()) + QStringLiteral(": ") +
                   server_->errorString();
        server_.reset();
        socketFolder_ = FileDescriptor();
        return false;
    }
    return true;
}

void LocalInstanceRegistry::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            continue;
        }
        // A peer that never finishes its request is dropped after a while.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, request] {
            *request += socket->read(maximumRequestSize + 1 - request->size());
            const bool complete = request->endsWith('\n') || request->size() > maximumRequestSize;
            if (!complete) {
                return;
            }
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
    const FileDescriptor folder = openSocketFolder(*place);
    if (!folder) {
        return false;
    }
    const QString socketPath = socketPathIn(folder);
    // The holder may have just taken the lock and not be listening yet.
    const QDeadlineTimer deadline(reopenRetryMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(reopenToken);
            const bool sent =
                socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
            socket.disconnectFromServer();
            if (sent) {
                return true;
            }
        }
        if (deadline.hasExpired()) {
            return false;
        }
        QThread::msleep(20);
    }
}

}  // namespace platform
