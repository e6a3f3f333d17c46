#include <ZintorCore/ApplicationIconCache.h>

#include <QFileInfo>

#include <unordered_set>

namespace ZintorCore {

ApplicationIconCache::ApplicationIconCache(FileIcon fileIcon) : fileIcon_(std::move(fileIcon)) {}

void ApplicationIconCache::retain(const std::vector<platform::ApplicationIconIdentity>& identities)
{
    const std::unordered_set<platform::ApplicationIconIdentity> kept(identities.begin(), identities.end());
    std::erase_if(icons_, [&](const auto& stored) { return !kept.contains(stored.first); });
}

QImage ApplicationIconCache::cachedIcon(const platform::ApplicationIconIdentity& identity) const
{
    const auto stored = icons_.find(identity);
    return stored == icons_.end() ? QImage() : stored->second;
}

QImage ApplicationIconCache::load(const platform::ApplicationIconIdentity& identity, const Fallback& fallback)
{
    if (const auto stored = icons_.find(identity); stored != icons_.end())
        return stored->second;

    QImage image;
    if (identity.bundleURL && QFileInfo::exists(*identity.bundleURL))
        image = fileIcon_(*identity.bundleURL);
    // A desktop entry whose Icon resolves to nothing gives no image; the application's own
    // icon is then better than the placeholder.
    if (image.isNull())
        image = fallback();
    if (image.isNull())
        return {};

    // QImage is a value, so a plain copy already keeps later changes by the giver out of the
    // cache; the deep copy is for images built over a buffer the giver owns (a window
    // property reply), whose pixels would otherwise be read after that buffer is freed.
    // It runs once per application launch, never on the opening path.
    QImage copy = image.copy();
    icons_.emplace(identity, copy);
    return copy;
}

}  // namespace ZintorCore
