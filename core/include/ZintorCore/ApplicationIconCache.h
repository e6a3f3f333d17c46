#pragma once

#include <platform/ApplicationIconIdentity.h>
#include <platform/Scheduler.h>
#include <platform/SerialQueue.h>

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace ZintorCore {

// Tile images kept in memory for the life of the switcher, so that every switch after the
// first shows its icons in the very first frame. Nothing is written to disk. The images
// live on the main thread; only the file icons are looked up on a queue of the cache's own,
// since that reads desktop entries and icon themes, which outside files can make slow.
class ApplicationIconCache {
public:
    // The image a bundle locator stands for; null when it gives none. Runs on the queue.
    using FileIcon = std::function<QImage(const QString& path)>;
    // The running application's own icon; null when it has none. Runs on the main thread.
    using Fallback = std::function<QImage()>;
    // File icons by identity, as the queue found them; an identity without one is absent.
    using FileIcons = std::unordered_map<platform::ApplicationIconIdentity, QImage>;

    // The scheduler hands the queue's answers back to the main thread; it must outlive the
    // cache. Destroying the cache drops the look-ups not yet started and waits for the running one.
    ApplicationIconCache(FileIcon fileIcon, platform::Scheduler& mainScheduler,
                         std::unique_ptr<platform::SerialQueue> queue);
    ~ApplicationIconCache();

    // Drops every image whose identity is not listed: applications that quit, were relaunched
    // or are no longer switched to.
    void retain(const std::vector<platform::ApplicationIconIdentity>& identities);

    // The stored image; null when none is stored. Loads nothing.
    QImage cachedIcon(const platform::ApplicationIconIdentity& identity) const;

    // Looks up on the queue the file icon of every identity whose bundle exists on disk, and
    // gives them to completion on the main thread, on a later turn.
    void lookUpFileIcons(std::vector<platform::ApplicationIconIdentity> identities,
                         std::function<void(FileIcons)> completion);

    // The stored image, else the file icon looked up for it, else the fallback (asked at
    // most once, before load returns). A null result is not stored, so a later load tries again.
    QImage load(const platform::ApplicationIconIdentity& identity, const FileIcons& fileIcons,
                const Fallback& fallback);

private:
    FileIcon fileIcon_;
    platform::Scheduler& scheduler_;
    std::unordered_map<platform::ApplicationIconIdentity, QImage> icons_;
    // Last, so that it goes first: a look-up in flight still finds fileIcon_.
    std::unique_ptr<platform::SerialQueue> queue_;
};

}  // namespace ZintorCore
