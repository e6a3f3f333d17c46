/*
 * Builds and hashes the key that identifies a running application for its icon. Empty strings
 * become absent values, and the identifier is taken from the best source that has one.
 */
#include "platform/ApplicationIconIdentity.h"

namespace platform {

namespace {

template <typename T> size_t hashOptional(const std::optional<T>& value)
{
    // The seed is fixed because qHashMulti mixes in the caller's seed afterwards.
    return value ? qHash(*value, 1) : 0;
}

std::optional<QString> presentIfNotEmpty(const QString& value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

}  // namespace

// Equal identities must hash alike, so a field added here must also take part in the equality
// comparison.
size_t qHash(const ApplicationIconIdentity& identity, size_t seed) noexcept
{
    return qHashMulti(seed, identity.pid, hashOptional(identity.launchDate), hashOptional(identity.bundleURL),
                      hashOptional(identity.executableURL), hashOptional(identity.bundleIdentifier));
}

ApplicationIconIdentity makeApplicationIconIdentity(std::int32_t pid, const std::optional<QDateTime>& launchDate,
                                                    const QString& executablePath,
                                                    const std::optional<DesktopEntry>& entry,
                                                    const WindowIdentification& window)
{
    ApplicationIconIdentity identity;
    identity.pid = pid;
    identity.launchDate = launchDate;
    identity.executableURL = presentIfNotEmpty(executablePath);
    if (entry) {
        identity.bundleURL = presentIfNotEmpty(entry->path);
        identity.bundleIdentifier = presentIfNotEmpty(entry->fileId);
    }
    // The first non-empty text wins: the desktop entry's fileId, then the GTK id, then the two
    // window class parts. With no entry, no GTK id, class "Editor" and instance "editor", the
    // identifier is "Editor".
    if (!identity.bundleIdentifier)
        identity.bundleIdentifier = presentIfNotEmpty(window.gtkApplicationId);
    if (!identity.bundleIdentifier)
        identity.bundleIdentifier = presentIfNotEmpty(window.wmClassClass);
    if (!identity.bundleIdentifier)
        identity.bundleIdentifier = presentIfNotEmpty(window.wmClassInstance);
    return identity;
}

}  // namespace platform
