/*
 * Checks two pieces of text derived from configuration data: the changelog address, built from the
 * manifest address and a language code, and the version line, built from a bundle's information
 * and the current updater language. Both are compared as complete strings, so separators, brackets
 * and trailing slashes count too.
 */
#include <OrvelAppUpdater/OrvelAppVersion.h>
#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>

#include "ManifestFixture.h"
#include "UpdaterLanguageScope.h"

#include <gtest/gtest.h>

#include <utility>

using namespace OrvelAppUpdater;

namespace {

TEST(OrvelUpdateConfiguration, ChangelogFolderFollowsTheLanguageCode)
{
    // A script subtag outranks the region: zh-Hant-CN gets the zh-tw folder although CN alone
    // would not. Case and the choice of hyphen or underscore make no difference. Other codes that
    // begin with zh, even zha, get the zh folder, and the rest, including an empty code, get the
    // folder without a language.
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
    // The file name and the stable folder are dropped and the rest is kept, port included, so
    // /channel/stable/latest.json leads to /channel/.
    configuration.manifestURL = QUrl("https://127.0.0.1:8443/channel/stable/latest.json");
    EXPECT_EQ(configuration.changelogURL("zh").toString(),
              QStringLiteral("https://127.0.0.1:8443/channel/zh/changelog/"));
    // With no folder left to drop, the address stays at the root of the host.
    configuration.manifestURL = QUrl("https://updates.pellix.example/latest.json");
    EXPECT_EQ(configuration.changelogURL("en").toString(), QStringLiteral("https://updates.pellix.example/changelog/"));
}

TEST(OrvelAppVersion, VersionLineWithAndWithoutValues)
{
    using platform::BundleInfo;
    const BundleInfo complete(QJsonObject{{BundleInfo::shortVersionKey, "1.4"}, {BundleInfo::versionKey, "27"}});
    // The short version is a JSON number here, not a string, so it counts as absent and shows as a
    // dash, while the build is still shown.
    const BundleInfo buildOnly(QJsonObject{{BundleInfo::shortVersionKey, 1.4}, {BundleInfo::versionKey, "27"}});
    {
        UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "en_US.UTF-8");
        EXPECT_EQ(OrvelAppVersion::displayText(complete), QStringLiteral("Version 1.4 (27)"));
        EXPECT_EQ(OrvelAppVersion::displayText(BundleInfo()), QStringLiteral("Version \u2014 (\u2014)"));
    }
    UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "zh_CN.UTF-8");
    EXPECT_EQ(OrvelAppVersion::displayText(buildOnly), QStringLiteral("版本 —（27）"));
    // The value looks like a format placeholder and has to come out unchanged.
    const BundleInfo percent(QJsonObject{{BundleInfo::shortVersionKey, "%@"}, {BundleInfo::versionKey, "1"}});
    EXPECT_EQ(OrvelAppVersion::displayText(percent), QStringLiteral("版本 %@（1）"))
        << "values are not formatted again";
}

}  // namespace
