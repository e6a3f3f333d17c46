/*
 * Pins how the updater chooses between English, Simplified Chinese and Traditional Chinese from an
 * ordered list of language codes. Three tests pass their lists straight in, so their results rest
 * on the arguments alone. The last goes through current(), which takes no arguments and is
 * expected to follow the process environment.
 */
#include "UpdaterLanguage.h"

#include "UpdaterLanguageScope.h"

#include <gtest/gtest.h>

using OrvelAppUpdater::UpdaterLanguage;

namespace {

TEST(UpdaterLanguage, FirstEnglishOrChineseCodeDecides)
{
    // Whole language subtags count, in either case and with either separator: "zha" and "eng" are
    // skipped, so {"zha", "eng", "en_US"} is decided by its third entry. A Hong Kong region
    // outweighs an explicit Hans script.
    const std::pair<QStringList, UpdaterLanguage::Value> cases[] = {
        {{"zh-Hant-TW"}, UpdaterLanguage::traditionalChinese},
        {{"zh_TW"}, UpdaterLanguage::traditionalChinese},
        {{"zh-HK"}, UpdaterLanguage::traditionalChinese},
        {{"zh-Hans-HK"}, UpdaterLanguage::traditionalChinese},
        {{"ZH-MO"}, UpdaterLanguage::traditionalChinese},
        {{"zh-CN"}, UpdaterLanguage::simplifiedChinese},
        {{"zh"}, UpdaterLanguage::simplifiedChinese},
        {{"zh-"}, UpdaterLanguage::simplifiedChinese},
        {{"en-GB", "zh-Hans"}, UpdaterLanguage::english},
        {{"fr", "zh-Hans", "en"}, UpdaterLanguage::simplifiedChinese},
        {{"zha", "eng", "en_US"}, UpdaterLanguage::english},
        {{"zha", "zh_TW"}, UpdaterLanguage::traditionalChinese},
        {{"fr", "de"}, UpdaterLanguage::english},
        {{}, UpdaterLanguage::english},
    };
    for (const auto& [codes, expected] : cases) {
        EXPECT_EQ(UpdaterLanguage::resolve(codes), expected) << codes.join(u',').toStdString();
    }
}

TEST(UpdaterLanguage, BundleLocalizationsAreOrderedByTheUsersLanguages)
{
    const QStringList bundle{"en", "fr", "zh-Hans", "zh-Hant"};
    // Matches move to the front in the user's order and the rest keep the bundle's order: fr-CA,
    // zh-CN pulls out fr and zh-Hans, leaving en, zh-Hant behind them.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"zh-TW", "en"}, {"zh-Hant", "en", "fr", "zh-Hans"}},
        {{"fr-CA", "zh-CN"}, {"fr", "zh-Hans", "en", "zh-Hant"}},
        {{"de"}, {"en", "fr", "zh-Hans", "zh-Hant"}},
        {{}, {"en", "fr", "zh-Hans", "zh-Hant"}},
    };
    for (const auto& [user, expected] : cases) {
        EXPECT_EQ(UpdaterLanguage::preferredLocalizations(bundle, user), expected) << user.join(u',').toStdString();
    }
}

TEST(UpdaterLanguage, BundleDecidesWhichLanguagesAreOffered)
{
    using platform::BundleInfo;
    // Takes any JSON value, not just an array, so that malformed declarations can be tested too.
    const auto bundle = [](const QJsonValue& localizations) {
        return BundleInfo(QJsonObject{{BundleInfo::localizationsKey, localizations}});
    };
    const QJsonArray all{"en", "zh-Hans", "zh-Hant"};
    EXPECT_EQ(UpdaterLanguage::forBundle(bundle(all), {"fr", "zh-Hant-TW"}), UpdaterLanguage::traditionalChinese);
    EXPECT_EQ(UpdaterLanguage::forBundle(bundle(all), {"zh_CN"}), UpdaterLanguage::simplifiedChinese);
    EXPECT_EQ(UpdaterLanguage::forBundle(bundle(QJsonArray{"en", "zh-Hans"}), {"zh-TW"}), UpdaterLanguage::english)
        << "no Traditional Chinese localisation: the declared order decides";
    EXPECT_EQ(UpdaterLanguage::forBundle(BundleInfo(), {"zh-Hans"}), UpdaterLanguage::english);
    EXPECT_EQ(UpdaterLanguage::forBundle(bundle(QStringLiteral("zh-Hans")), {"zh-Hans"}), UpdaterLanguage::english);
    // One non-string element discards the whole list; otherwise zh-Hans would match.
    EXPECT_EQ(UpdaterLanguage::forBundle(bundle(QJsonArray{"zh-Hans", 1}), {"zh-Hans"}), UpdaterLanguage::english);
}

TEST(UpdaterLanguage, CurrentFollowsEachChangeOfTheUsersLanguage)
{
    {
        // The inner block ends this scope before the next one is built, so the two never overlap.
        UpdaterLanguageScope scope(std::nullopt, "zh_TW.UTF-8");
        EXPECT_EQ(UpdaterLanguage::current(), UpdaterLanguage::english) << "no declared localisations";
    }
    UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "zh_TW.UTF-8");
    EXPECT_EQ(UpdaterLanguage::current(), UpdaterLanguage::traditionalChinese);
    // Changed while the scope is alive: a result cached by the previous call would fail the next
    // line.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(UpdaterLanguage::current(), UpdaterLanguage::simplifiedChinese);
}

}  // namespace
