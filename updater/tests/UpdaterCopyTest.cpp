/*
 * Checks the updater's text tables and the lookup over them. The Simplified Chinese text is itself
 * the key, so English and Traditional Chinese have tables while Simplified Chinese gets the key
 * back. The first tests compare the tables row by row; the later ones go through updaterCopy and
 * formatText to the sentence a user reads.
 */
#include "UpdaterCopy.h"

#include "UpdaterLanguageScope.h"

#include <platform/TextFormat.h>

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace OrvelAppUpdater;

namespace {

// Drives the fallback test below; a language added to the updater is covered there only once it is
// listed here.
constexpr UpdaterLanguage::Value allLanguages[] = {UpdaterLanguage::english, UpdaterLanguage::simplifiedChinese,
                                                   UpdaterLanguage::traditionalChinese};

// 36 texts of the prompts and status line, 12 of our own for failures on the way from the
// update server.
TEST(UpdaterCopy, TablesShareTheirKeys)
{
    EXPECT_EQ(updaterEnglish().size(), 49) << "a repeated key would collapse two rows";
    EXPECT_EQ(updaterTraditionalChinese().size(), 49);
    const QList<QString> englishKeys = updaterEnglish().keys();
    const QList<QString> traditionalKeys = updaterTraditionalChinese().keys();
    // Compared as sets because the order of the rows does not matter, only that neither table
    // lacks a key the other has.
    EXPECT_EQ(QSet<QString>(englishKeys.begin(), englishKeys.end()),
              QSet<QString>(traditionalKeys.begin(), traditionalKeys.end()));
}

TEST(UpdaterCopy, TranslationsKeepPlaceholdersAndTypography)
{
    const QRegularExpression placeholder(QStringLiteral("%@"));
    const QRegularExpression asciiEllipsis(QStringLiteral("\\.\\.\\."));
    for (const auto* table : {&updaterEnglish(), &updaterTraditionalChinese()}) {
        for (auto row = table->begin(); row != table->end(); ++row) {
            // A lost placeholder would drop an argument from the text. "版本 %@（%@）" and "Version %@
            // (%@)" both count two; the order of the arguments is not checked here.
            EXPECT_EQ(row.key().count(placeholder), row.value().count(placeholder)) << row.value().toStdString();
            EXPECT_FALSE(row.value().contains(asciiEllipsis)) << row.value().toStdString();
            // Holds in both directions: a translation may neither drop the closing ellipsis nor
            // add one.
            EXPECT_EQ(row.key().endsWith(u'…'), row.value().endsWith(u'…')) << row.value().toStdString();
        }
    }
    const QString replaceKey = QStringLiteral("无法替换当前应用，请确认应用位于“应用程序”文件夹且当前用户有写入权限。");
    // Stops the test here if the key is gone, since value() on a missing key would give an empty
    // text and a misleading failure below.
    ASSERT_TRUE(updaterTraditionalChinese().contains(replaceKey));
    EXPECT_TRUE(updaterTraditionalChinese().value(replaceKey).contains(QStringLiteral("「應用程式」")));
    EXPECT_EQ(updaterEnglish().value(QStringLiteral("版本 %@（%@）")), QStringLiteral("Version %@ (%@)"));
}

// A missing row shows the key rather than an empty text.
TEST(UpdaterCopy, KeyOutsideTheTablesComesBackInEveryLanguage)
{
    const QString key = QStringLiteral("没有这个文本");
    for (const UpdaterLanguage::Value language : allLanguages) {
        EXPECT_EQ(updaterCopy(key, language), key);
    }
}

TEST(UpdaterCopy, OfferTitleInEachLanguage)
{
    const QString key = QStringLiteral("%@ %@ 可更新");
    const QStringList arguments{"Pellix", "2.0"};
    EXPECT_EQ(platform::formatText(updaterCopy(key, UpdaterLanguage::english), arguments),
              QStringLiteral("Pellix 2.0 is available"));
    EXPECT_EQ(updaterCopy(key, UpdaterLanguage::simplifiedChinese), key);
    // The Traditional Chinese wording equals the key here, so this line alone cannot tell a table
    // row from the fallback; the next expectation can.
    EXPECT_EQ(updaterCopy(QStringLiteral("版本 %@（%@）"), UpdaterLanguage::traditionalChinese),
              QStringLiteral("版本 %@（%@）"));
    EXPECT_EQ(updaterCopy(QStringLiteral("检查更新失败：%@"), UpdaterLanguage::traditionalChinese),
              QStringLiteral("檢查更新失敗：%@"));
}

// What a user reads when the server answers 404, in each language; the platform's own texts
// are not ours to table.
TEST(UpdaterCopy, FailuresOnTheWayFromTheServerReadInEachLanguage)
{
    const struct {
        UpdaterLanguage::Value language;
        const char* expected;
    } cases[] = {
        {UpdaterLanguage::english, "Update check failed: The update server answered with HTTP status 404."},
        {UpdaterLanguage::simplifiedChinese, "检查更新失败：更新服务器返回了 HTTP 状态 404。"},
        {UpdaterLanguage::traditionalChinese, "檢查更新失敗：更新伺服器回應了 HTTP 狀態 404。"},
    };
    for (const auto& c : cases) {
        // Two steps, the inner sentence first. In English, "404" fills the status sentence, and
        // that whole sentence then fills the one placeholder of "Update check failed: %@".
        const QString status =
            platform::formatText(updaterCopy(QStringLiteral("更新服务器返回了 HTTP 状态 %@。"), c.language), {"404"});
        EXPECT_EQ(platform::formatText(updaterCopy(QStringLiteral("检查更新失败：%@"), c.language), {status}),
                  QString::fromUtf8(c.expected));
    }
}

TEST(UpdaterCopy, WithoutALanguageTheCurrentOneIsUsed)
{
    const QString key = QStringLiteral("稍后");
    {
        UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "zh_HK.UTF-8");
        EXPECT_EQ(updaterCopy(key), QStringLiteral("稍後"));
    }
    // With no localisations declared by the bundle the text is English, even though the user's
    // locale is Chinese.
    UpdaterLanguageScope scope(std::nullopt, "zh_CN.UTF-8");
    EXPECT_EQ(updaterCopy(key), QStringLiteral("Later"));
}

}  // namespace
