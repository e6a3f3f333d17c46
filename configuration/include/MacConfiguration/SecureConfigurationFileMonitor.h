#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace MacConfiguration {

// Reports every change to one file, by anybody: another process, the sync client, or this
// process's own repository. It watches the file's folder through inotify and keeps only
// the entries with the file's name or the name of a sync client's conflict copy of it: a
// write (closed or not), a new link, a deletion, a change of attributes, a rename onto or
// away from the name. The events of one change come in a burst; a burst is one report, made
// once the file has been quiet for a tenth of a second (at most a second after the burst
// began). It reads nothing; the owner decides what a report means.
//
// onChange runs on the monitor's own thread ("md.corvane.mac-", the first 15 bytes of
// "md.corvane.mac-configuration-monitor"), one report at a time; a handler that touches
// another thread's state hops there itself. It is also called once when the kernel's event
// queue overflowed (changes may have been missed), once when the folder itself is moved or
// deleted (the folder's path is then watched again as soon as it reappears, and a file
// found there is reported once). A folder missing at the start is waited for in the same way.
//
// start() and stop() belong to one thread, never the handler's.
class SecureConfigurationFileMonitor {
public:
    SecureConfigurationFileMonitor(const std::filesystem::path& url, std::function<void()> onChange);
    ~SecureConfigurationFileMonitor();

    SecureConfigurationFileMonitor(const SecureConfigurationFileMonitor&) = delete;
    SecureConfigurationFileMonitor& operator=(const SecureConfigurationFileMonitor&) = delete;

    // Starts watching; does nothing while already watching. While the folder is missing, its
    // nearest existing ancestor is watched until it appears. Throws std::system_error when
    // the folder cannot be watched (no access, or the user's inotify limits are reached), and
    // stays idle, so a later start() may succeed.
    void start();
    // Reports what was already queued or pending, then stops watching; after it returns onChange is not
    // called any more. Does nothing while idle.
    void stop();
    bool isMonitoring() const;

    const std::filesystem::path& presentedItemURL() const { return folder_; }

private:
    class Watcher;

    std::filesystem::path folder_;
    std::filesystem::path fileName_;
    std::function<void()> onChange_;
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace MacConfiguration
