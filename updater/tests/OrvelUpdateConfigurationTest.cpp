#include <OrvelAppUpdater/OrvelAppVersion.h>
#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>

#include "ManifestFixture.h"
#include "UpdaterLanguageScope.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace OrvelAppUpdater;

namespace {

TEST(OrvelUpdateConfiguration, ChangelogFolderFollowsTheLanguageCode)
{
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW", "https://updates.pellix.example/zh-tw/changelog/"},
        {"zh-HK", "https://updates.pellix.example/zh-tw/changelog/"},
        {"zh-Hant-CN", "https://updates.pellix.example/zh-tw/changelog/"},
        {"zh-mo", "https://updates.pellix.example/zh-tw/changelog/"},
        {"zh-Hans-CN", "https://updates.pellix.example/zh/changelog/"},
        {"ZH", "https://updates.pellix.example/zh/changelog/"},
        {"zha", "https://updates.pellix.example/zh/changelog/"},
        {"en-US", "https://updates.pellix.example/changelog/"},
        {"fr", "https://updates.pellix.example/changelog/"},
        {"", "https://updates.pellix.example/changelog/"},
    };
    const OrvelUpdateConfiguration configuration = testConfiguration();
    for (const auto& [language, expected] : cases) {
        EXPECT_EQ(configuration.changelogURL(QString::fromLatin1(language)).toString(), QString::fromLatin1(expected))
            << language;
    }
}

TEST(OrvelUpdateConfiguration, ChangelogSitsTwoFoldersAboveTheManifest)
{
    OrvelUpdateConfiguration configuration = testConfiguration();
    configuration.manifestURL = QUrl("https://127.0.0.1:8443/channel/stable/latest.json");
    EXPECT_EQ(configuration.changelogURL("zh").toString(), QStringLiteral("https://127.0.0.1:8443/channel/zh/changelog/"));
    configuration.manifestURL = QUrl("https://updates.pellix.example/latest.json");
    EXPECT_EQ(configuration.changelogURL("en").toString(), QStringLiteral("https://updates.pellix.example/changelog/"));
}

TEST(OrvelUpdateConfiguration, PellixChannel)
{
    const OrvelUpdateConfiguration pellix = OrvelUpdateConfiguration::pellix();
    EXPECT_EQ(pellix.product, QStringLiteral("pellix"));
    EXPECT_EQ(pellix.appName, QStringLiteral("Pellix"));
    EXPECT_EQ(pellix.bundleIdentifier, QStringLiteral("com.corvane.zintor"));
    EXPECT_EQ(pellix.teamIdentifier, QStringLiteral("PLX7K2M9QD"));
    // Only a build with both keys pinned can accept an update; any other is a development build.
    const auto pinned = [&](OrvelPinnedKey::Role role) {
        return std::ranges::any_of(pellix.pinnedKeys, [&](const OrvelPinnedKey& key) { return key.role == role; });
    };
    EXPECT_EQ(pellix.isEnabled, pinned(OrvelPinnedKey::Role::applicationSigning) && pinned(OrvelPinnedKey::Role::release));
    ASSERT_TRUE(pellix.manifestURL.isValid());
    EXPECT_EQ(pellix.manifestURL.scheme(), QStringLiteral("https"));
    EXPECT_FALSE(pellix.manifestURL.host().isEmpty());
    EXPECT_EQ(pellix.manifestURL.path(), QStringLiteral("/downloads/latest.json"));
    EXPECT_EQ(pellix.allowedDownloadHosts.size(), 3);
    for (const QString& host : pellix.allowedDownloadHosts) {
        EXPECT_EQ(host, host.toLower());
    }
    EXPECT_EQ(pellix, OrvelUpdateConfiguration::pellix()) << "every read builds the same value";
}

TEST(OrvelAppVersion, VersionLineWithAndWithoutValues)
{
    using platform::BundleInfo;
    const BundleInfo complete(QJsonObject{{BundleInfo::shortVersionKey, "1.4"}, {BundleInfo::versionKey, "27"}});
    const BundleInfo buildOnly(QJsonObject{{BundleInfo::shortVersionKey, 1.4}, {BundleInfo::versionKey, "27"}});
    {
        UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "en_US.UTF-8");
        EXPECT_EQ(OrvelAppVersion::displayText(complete), QStringLiteral("Version 1.4 (27)"));
        EXPECT_EQ(OrvelAppVersion::displayText(BundleInfo()), QStringLiteral("Version \u2014 (\u2014)"));
    }
    UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "zh_CN.UTF-8");
    EXPECT_EQ(OrvelAppVersion::displayText(buildOnly), QStringLiteral("版本 —（27）"));
    const BundleInfo percent(QJsonObject{{BundleInfo::shortVersionKey, "%@"}, {BundleInfo::versionKey, "1"}});
    EXPECT_EQ(OrvelAppVersion::displayText(percent), QStringLiteral("版本 %@（1）")) << "values are not formatted again";
}

}  // namespace
