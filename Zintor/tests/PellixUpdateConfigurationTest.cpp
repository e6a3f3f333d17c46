/*
 * Checks the update configuration as a plain value, without running an updater or touching the
 * network: identity strings, pinned keys, manifest address and download hosts.
 */
#include <Zintor/PellixUpdateConfiguration.h>

#include <gtest/gtest.h>

#include <algorithm>

using OrvelAppUpdater::OrvelPinnedKey;
using OrvelAppUpdater::OrvelUpdateConfiguration;

namespace {

TEST(PellixUpdateConfiguration, IsPellixsOwnChannel)
{
    const OrvelUpdateConfiguration pellix = Zintor::pellixUpdateConfiguration();
    EXPECT_EQ(pellix.product, QStringLiteral("pellix"));
    EXPECT_EQ(pellix.appName, QStringLiteral("Pellix"));
    EXPECT_EQ(pellix.bundleIdentifier, QStringLiteral("com.corvane.zintor"));
    EXPECT_EQ(pellix.teamIdentifier, QStringLiteral("PLX7K2M9QD"));
    // Only a build with both keys pinned can accept an update; any other is a development build.
    const auto pinned = [&](OrvelPinnedKey::Role role) {
        // One key of the role is enough. With only one of the two roles pinned, the conjunction
        // below is false and isEnabled has to be false too, so the check holds for release and
        // development builds alike.
        return std::ranges::any_of(pellix.pinnedKeys, [&](const OrvelPinnedKey& key) { return key.role == role; });
    };
    EXPECT_EQ(pellix.isEnabled,
              pinned(OrvelPinnedKey::Role::applicationSigning) && pinned(OrvelPinnedKey::Role::release));
    ASSERT_TRUE(pellix.manifestURL.isValid());
    EXPECT_EQ(pellix.manifestURL.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(pellix.manifestURL.host().isEmpty());
    EXPECT_EQ(pellix.manifestURL.path(), QStringLiteral("/downloads/latest.json"));
    EXPECT_EQ(pellix.allowedDownloadHosts.size(), 3);
    for (const QString& host : pellix.allowedDownloadHosts) {
        // Qt reports a URL's host in lower case, so an entry with a capital letter could not equal
        // it in an exact comparison.
        EXPECT_EQ(host, host.toLower());
    }
    EXPECT_EQ(pellix, Zintor::pellixUpdateConfiguration()) << "every read builds the same value";
}

}  // namespace
