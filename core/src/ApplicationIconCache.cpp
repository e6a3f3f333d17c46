#include <ZintorCore/ApplicationIconCache.h>

#include <QFileInfo>

#include <unordered_set>

namespace ZintorCore {

ApplicationIconCache::ApplicationIconCache(FileIcon fileIcon, platform::Scheduler& mainScheduler,
                                           std::unique_ptr<platform::SerialQueue> queue)
    : fileIcon_(std::move(fileIcon)), scheduler_(mainScheduler), queue_(std::move(queue))
{}

ApplicationIconCache::~ApplicationIconCache() = default;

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

void ApplicationIconCache::lookUpFileIcons(std::vector<platform::ApplicationIconIdentity> identities,
                                           std::function<void(FileIcons)> completion)
{
    queue_->async([&fileIcon = fileIcon_, &scheduler = scheduler_, identities = std::move(identities),
                   completion = std::move(completion)]() mutable {
        FileIcons found;
        for (const platform::ApplicationIconIdentity& identity : identities) {
            if (!identity.bundleURL || !QFileInfo::exists(*identity.bundleURL))
                continue;
            if (QImage image = fileIcon(*identity.bundleURL); !image.isNull())
                found.emplace(identity, std::move(image));
        }
        // Handed over even when nothing was found, so that the completion and what it holds
        // are released on the main thread.
        scheduler.post(
            [found = std::move(found), completion = std::move(completion)]() mutable { completion(std::move(found)); });
    });
}

QImage ApplicationIconCache::load(const platform::ApplicationIconIdentity& identity, const FileIcons& fileIcons,
                                  const Fallback& fallback)
{
    if (const auto stored = icons_.find(identity); stored != icons_.end())
        return stored->second;

    const auto looked = fileIcons.find(identity);
    // A desktop entry whose Icon resolves to nothing gives no image; the application's own
    // icon is then better than the placeholder.
    QImage image = looked != fileIcons.end() ? looked->second : fallback();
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
