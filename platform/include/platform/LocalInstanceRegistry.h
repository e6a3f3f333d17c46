#pragma once

#include <platform/FileLock.h>
#include <platform/InstanceRegistry.h>

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class QLocalServer;

namespace platform {

// The per-user folder for the application's sockets and locks: $XDG_RUNTIME_DIR, else
// /tmp/pellix-<uid> (made owner-only when missing). Either is used only when it is a real
// folder (no symbolic link) of this user that neither group nor others can reach; otherwise
// none, with the reason in *why.
std::optional<std::filesystem::path> userRuntimeDirectory(QString* why = nullptr);

// The registry as a lock on "<runtime>/<bundle id>/instance.lock" with a local socket
// beside it. The holder listens on the socket (owner only); a claim whose socket cannot be
// made is unavailable, the lock given back; a request counts only when it
// comes from a process of the same user and reads exactly "reopen\n". Main thread only; needs
// a Qt event loop to hear requests.
class LocalInstanceRegistry final : public InstanceRegistry {
public:
    explicit LocalInstanceRegistry(QString bundleIdentifier);
    ~LocalInstanceRegistry() override;

    Claim claim() override;
    bool askHolderToReopen() override;
    QString failure() const override { return failure_; }

    static constexpr char reopenToken[] = "reopen\n";

private:
    std::optional<std::filesystem::path> folder();
    bool listen(const QString& socketPath);
    void accept();

    QString bundleIdentifier_;
    QString failure_;
    std::optional<FileLock> lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace platform
