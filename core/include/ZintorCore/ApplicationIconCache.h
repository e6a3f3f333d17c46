#pragma once

#include <platform/ApplicationIconIdentity.h>

#include <QImage>
#include <QString>

#include <functional>
#include <unordered_map>
#include <vector>

namespace ZintorCore {

// Tile images kept in memory for the life of the switcher, so that every switch after the
// first shows its icons in the very first frame. Nothing is written to disk. Main thread only.
class ApplicationIconCache {
public:
    // The image a bundle locator stands for; null when it gives none.
    using FileIcon = std::function<QImage(const QString& path)>;
    // The running application's own icon; null when it has none.
    using Fallback = std::function<QImage()>;

    explicit ApplicationIconCache(FileIcon fileIcon);

    // Drops every image whose identity is not listed: applications that quit, were relaunched
    // or are no longer switched to.
    void retain(const std::vector<platform::ApplicationIconIdentity>& identities);

    // The stored image; null when none is stored. Loads nothing.
    QImage cachedIcon(const platform::ApplicationIconIdentity& identity) const;

    // The stored image, else the bundle's file icon when the bundle exists on disk and gives
    // one, else the fallback (asked at most once, before load returns). A null result is not
    // stored, so a later load tries again.
    QImage load(const platform::ApplicationIconIdentity& identity, const Fallback& fallback);

private:
    FileIcon fileIcon_;
    std::unordered_map<platform::ApplicationIconIdentity, QImage> icons_;
};

}  // namespace ZintorCore
