/*
 * Checks how POSIX locale names turn into language codes, and how the locale variables combine
 * into an ordered list of preferred languages.
 */
#include <platform/PreferredLanguages.h>

#include <gtest/gtest.h>

#include <cstdlib>

using platform::PosixLocaleEnvironment;

namespace {

TEST(PreferredLanguages, PosixLocaleNamesBecomeLanguageCodes)
{
    // The encoding and the modifier are cut off and the underscore becomes a hyphen. C and POSIX
    // name no language and give an empty code.
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW.UTF-8", "zh-TW"},
        {"zh_CN", "zh-CN"},
        {"sr_RS@latin", "sr-RS"},
        {"de_DE.ISO-8859-15@euro", "de-DE"},
        {"en", "en"},
        {"C", ""},
        {"C.UTF-8", ""},
        {"POSIX", ""},
        {"", ""},
    };
    for (const auto& [locale, code] : cases) {
        EXPECT_EQ(platform::languageCodeFromPosixLocale(QString::fromUtf8(locale)), QString::fromUtf8(code)) << locale;
    }
}

TEST(PreferredLanguages, EnvironmentFollowsGettextPrecedence)
{
    struct Case {
        PosixLocaleEnvironment environment;
        QStringList expected;
    };
    // The colon-separated list comes first, then the language of the locale in effect. Empty
    // pieces are skipped and a repeated zh-CN appears once. With a C locale or none, even a list
    // naming fr yields nothing.
    const Case cases[] = {
        {{"zh_TW:en", "", "", "de_DE.UTF-8"}, {"zh-TW", "en", "de-DE"}},
        {{"", "fr_FR.UTF-8", "de_DE.UTF-8", "en_GB.UTF-8"}, {"fr-FR"}},
        {{"", "", "de_DE.UTF-8", "en_GB.UTF-8"}, {"de-DE"}},
        {{"::zh_CN.UTF-8:", "", "", "zh_CN.UTF-8"}, {"zh-CN"}},
        {{"fr", "", "", "C.UTF-8"}, {}},
        {{"fr", "", "", ""}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::preferredLanguages(c.environment), c.expected)
            << c.environment.language.toStdString() << " / " << c.environment.lang.toStdString();
    }
}

TEST(PreferredLanguages, WithoutQtTheProcessEnvironmentIsRead)
{
    setenv("LANGUAGE", "zh_HK", 1);
    setenv("LC_ALL", "", 1);
    // Set but empty counts as unset, so LANG decides.
    setenv("LC_MESSAGES", "", 1);
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(platform::preferredLanguages(), (QStringList{"zh-HK", "en-US"}));
    unsetenv("LANGUAGE");
    unsetenv("LANG");
    EXPECT_EQ(platform::preferredLanguages(), QStringList{});
}

}  // namespace
