#pragma once

#include <platform/FileDescriptor.h>
#include <platform/FileLock.h>
#include <platform/InstanceRegistry.h>
#include <platform/UserRuntimeDirectory.h>

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class QLocalServer;

namespace platform {

// The registry as a lock on "<runtime>/<bundle id>/instance.lock" in the user's runtime folder
// (userRuntimeDirectory()) with a local socket beside it. The holder listens on the socket
// (owner only); a claim whose socket cannot be made is unavailable, the lock given back; a
// request counts only when it comes from a process of the same user and reads exactly
// "reopen\n". Main thread only; needs a Qt event loop to hear requests.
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
    bool listen(const std::filesystem::path& place);
    void accept();

    QString bundleIdentifier_;
    QString failure_;
    std::optional<FileLock> lock_;
    // The socket's folder, open while the server listens: the server's socket path goes
    // through it (and the server removes its socket through it when it closes).
    FileDescriptor socketFolder_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace platform
