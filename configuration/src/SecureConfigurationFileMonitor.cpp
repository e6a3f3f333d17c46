#include <MacConfiguration/SecureConfigurationFileMonitor.h>
#include <MacConfiguration/SyncConflictProbe.h>
#include <MacConfiguration/StandardPath.h>

#include <platform/FileDescriptor.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <cstdint>
#include <string>
#include <thread>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace MacConfiguration {

using platform::FileDescriptor;
using platform::throwErrno;

namespace {

// The queue name the monitor's thread is known by; the kernel keeps 15 bytes of it.
constexpr char threadName[] = "md.corvane.mac-configuration-monitor";

// IN_CREATE stands for a file that appears by link(2), IN_MODIFY for a write that no close
// follows (a sync client that keeps the file open).
constexpr std::uint32_t fileEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t folderGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
constexpr std::uint32_t folderMask = fileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// While the folder is missing: its nearest existing ancestor, for the next step of the path to appear.
constexpr std::uint32_t ancestorMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// One change of the file comes as a burst of events (a truncation, many writes, a close): the
// burst is reported once, when the file has been quiet this long...
constexpr std::chrono::milliseconds settleTime{100};
// ...or, for a writer that never pauses, this long after its first event.
constexpr std::chrono::milliseconds longestDelay{1000};

bool isDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

// One inotify instance and the thread that reads it. It exists exactly while the monitor
// is monitoring.
class SecureConfigurationFileMonitor::Watcher {
public:
    Watcher(const std::filesystem::path& folder, const std::filesystem::path& fileName,
            const std::function<void()>& onChange)
        : folder_(folder), fileName_(fileName.native()), onChange_(onChange)
    {
        inotify_ = FileDescriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!inotify_) {
            throwErrno("inotify_init1", folder_);
        }
        wake_ = FileDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
        if (!wake_) {
            throwErrno("eventfd", folder_);
        }
        folderWatch_ = ::inotify_add_watch(inotify_.get(), folder_.c_str(), folderMask);
        if (folderWatch_ < 0) {
            if (errno != ENOENT && errno != ENOTDIR) {
                throwErrno("inotify_add_watch", folder_);
            }
            // Not there yet (a drive not mounted, a folder not synced down yet): waited for.
            rearm();
        }
        thread_ = std::thread([this] { run(); });
        // Named from here, so the name is in place by the time start() returns.
        ::pthread_setname_np(thread_.native_handle(), std::string(threadName).substr(0, 15).c_str());
    }

    ~Watcher()
    {
        const std::uint64_t one = 1;
        while (::write(wake_.get(), &one, sizeof one) < 0 && errno == EINTR) {}
        thread_.join();
        // Closing the inotify descriptor removes its watches.
    }

private:
    using Clock = std::chrono::steady_clock;

    void run()
    {
        std::array<pollfd, 2> fds{{{inotify_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}}};
        for (;;) {
            const int ready = ::poll(fds.data(), fds.size(), pollTimeout());
            if (ready < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (ready == 0) {
                reportPending();
                continue;
            }
            const bool stopping = fds[1].revents != 0;
            // Everything queued before stop() asked us to end is still reported.
            readEvents();
            if (stopping) {
                reportPending();
                return;
            }
        }
    }

    // Milliseconds until a pending burst is due, or -1 while nothing is pending.
    int pollTimeout() const
    {
        if (!burstStarted_) {
            return -1;
        }
        const auto due = std::min(lastEvent_ + settleTime, *burstStarted_ + longestDelay);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }

    void changed()
    {
        lastEvent_ = Clock::now();
        if (!burstStarted_) {
            burstStarted_ = lastEvent_;
        }
    }

    void reportPending()
    {
        if (burstStarted_) {
            burstStarted_.reset();
            onChange_();
        }
    }

    void readEvents()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(inotify_.get(), buffer, sizeof buffer);
            if (length <= 0) {
                if (length < 0 && errno == EINTR) {
                    continue;
                }
                return;
            }
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                handle(*event);
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void handle(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            changed();  // events were lost; one of them may have been ours
        } else if (event.wd == folderWatch_ && folderWatch_ >= 0) {
            if (event.mask & folderGoneEvents) {
                folderGone();
            } else if ((event.mask & fileEvents) && event.len > 0 && concernsFile(event.name)) {
                changed();
            }
        } else if (event.wd == ancestorWatch_ && ancestorWatch_ >= 0) {
            if ((event.mask & folderGoneEvents) || (event.len > 0 && ancestorChild_ == event.name)) {
                rearm();
            }
        }
        // Anything else belongs to a watch already dropped.
    }

    // The file itself, or a sync client's conflict copy of it: a copy appearing or going
    // changes what a read of the file answers.
    bool concernsFile(const char* name) const
    {
        return fileName_ == name || SyncConflictProbe::isConflictCopyName(fileName_, name);
    }

    void folderGone()
    {
        changed();
        // A moved folder is still watched under its new name; that is no longer our file.
        ::inotify_rm_watch(inotify_.get(), folderWatch_);
        folderWatch_ = -1;
        rearm();
    }

    // Watches the folder again, or, while it is missing, its nearest existing ancestor until
    // the next step of the path appears. A file found in a folder that came back is reported.
    void rearm()
    {
        dropAncestorWatch();
        for (;;) {
            const int watch = ::inotify_add_watch(inotify_.get(), folder_.c_str(), folderMask);
            if (watch >= 0) {
                folderWatch_ = watch;
                std::error_code error;
                if (std::filesystem::exists(folder_ / fileName_, error)) {
                    changed();
                }
                return;
            }
            if (errno != ENOENT && errno != ENOTDIR) {
                return;  // nothing can be watched any more (limits, permissions)
            }
            std::filesystem::path ancestor = folder_;
            std::filesystem::path child;
            do {
                child = ancestor;
                ancestor = ancestor.parent_path();
            } while (!isDirectory(ancestor) && ancestor != ancestor.root_path());

            ancestorWatch_ = ::inotify_add_watch(inotify_.get(), ancestor.c_str(), ancestorMask);
            if (ancestorWatch_ < 0) {
                if (errno == ENOENT || errno == ENOTDIR) {
                    continue;  // the ancestor went meanwhile; look again
                }
                return;
            }
            ancestorChild_ = child.filename().native();
            // The next step may have appeared before the watch was in place.
            if (!isDirectory(child)) {
                return;
            }
            dropAncestorWatch();
        }
    }

    void dropAncestorWatch()
    {
        if (ancestorWatch_ >= 0) {
            ::inotify_rm_watch(inotify_.get(), ancestorWatch_);
            ancestorWatch_ = -1;
        }
    }

    const std::filesystem::path folder_;
    const std::string fileName_;
    const std::function<void()>& onChange_;
    FileDescriptor inotify_;
    FileDescriptor wake_;
    int folderWatch_ = -1;
    int ancestorWatch_ = -1;
    std::string ancestorChild_;
    std::optional<Clock::time_point> burstStarted_;
    Clock::time_point lastEvent_;
    std::thread thread_;
};

SecureConfigurationFileMonitor::SecureConfigurationFileMonitor(const std::filesystem::path& url,
                                                               std::function<void()> onChange)
    : folder_(standardizedPath(url).parent_path()), fileName_(standardizedPath(url).filename()),
      onChange_(std::move(onChange))
{}

SecureConfigurationFileMonitor::~SecureConfigurationFileMonitor()
{
    stop();
}

void SecureConfigurationFileMonitor::start()
{
    if (!watcher_) {
        watcher_ = std::make_unique<Watcher>(folder_, fileName_, onChange_);
    }
}

void SecureConfigurationFileMonitor::stop()
{
    watcher_.reset();
}

bool SecureConfigurationFileMonitor::isMonitoring() const
{
    return watcher_ != nullptr;
}

}  // namespace MacConfiguration
