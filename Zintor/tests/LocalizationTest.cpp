/*
 * Checks translation in two settings. Inside the test process, texts are looked up bare and then
 * through the preferences store after catalogues are installed. In a child process, the language
 * probe runs under a chosen environment and its three printed lines are compared. The first test
 * depends on no catalogue having been installed before it, since translators belong to the whole
 * process.
 */
#include <Zintor/Localization.h>
#include <Zintor/Preferences.h>

#include <platform/MemoryDefaultsStore.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QProcess>

#include <gtest/gtest.h>

using platform::TextLanguage;
using Zintor::localized;

namespace {

// The Chinese text is itself the lookup key, so it has to match the source text exactly. %@ marks
// where the login item's own error text goes.
const QString loginMessage = QStringLiteral("无法更新登录项，请将 Pellix 放入「应用程序」后重试。\n%@");

}  // namespace

TEST(Localization, WithoutTranslationsTheTextIsItsOwnFallback)
{
    // The placeholder comes back unfilled: looking a text up and filling it in are separate steps.
    EXPECT_EQ(localized(loginMessage), loginMessage);
    EXPECT_EQ(localized(QStringLiteral("仅保存在本机")), QStringLiteral("仅保存在本机"));
}

// The catalogues of the built bundle, installed for each language in turn: a formatted text
// keeps its placeholder through translation, and Simplified Chinese drops the catalogue that
// an earlier language installed.
TEST(Localization, EachLanguageInstallsItsCatalogueInPlaceOfTheLast)
{
    // Qt keeps references to argc and argv, so they are declared before the application and
    // outlive it.
    int argc = 1;
    char name[] = "zintor_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    Zintor::Preferences store(std::make_shared<platform::MemoryDefaultsStore>(), applier, loginItem, {});

    // The error put into the message contains %1 and a bare percent sign itself. A second round of
    // substitution over the finished text would alter it, so each expected text ends in exactly
    // "%1 is 100% busy".
    const struct {
        TextLanguage language;
        const char* loginError;
    } cases[] = {
        {TextLanguage::english, "Could not update the autostart entry. Try again.\n%1 is 100% busy"},
        {TextLanguage::traditionalChinese, "無法更新自動啟動項目，請再試一次。\n%1 is 100% busy"},
        {TextLanguage::simplifiedChinese, "无法更新登录项，请将 Pellix 放入「应用程序」后重试。\n%1 is 100% busy"},
    };
    for (const auto& c : cases) {
        Zintor::installTranslations(c.language, QStringLiteral(PELLIX_CATALOGUE_FOLDER), qtFolder);
        // The failure is armed again for each language, before the store calls the login item.
        loginItem.failNextCall({QStringLiteral("%1 is 100% busy"), QString()});
        store.setLoginEnabled(true);
        EXPECT_EQ(store.loginError(), QString::fromUtf8(c.loginError)) << int(c.language);
    }
}

// The built application's languages, as a user's environment chooses them: the texts of the
// application, of the updater and of Qt itself agree in each case.
TEST(Localization, TheDesktopsLanguageChoosesTheApplicationsUpdatersAndQtsTexts)
{
    // A test build pins no release keys, so the updater's status is the development build's.
    const QStringList english{"Saved on this computer only", "Development builds do not update automatically", "OK"};
    // Each list follows the probe's printing order, so the position of a mismatch tells whose
    // catalogue was missed.
    const QStringList traditional{"僅儲存在本機", "開發版不會自動更新", "確定"};
    const QStringList simplified{"仅保存在本机", "开发版不自动更新", "确定"};
    // LANGUAGE is read as a list and the first supported entry wins: de:en_GB:zh_TW gives English,
    // fr:zh_Hant:en gives Traditional Chinese. LC_ALL and LC_MESSAGES outrank LANG, and no setting
    // at all gives English.
    const struct {
        QStringList environment;
        QStringList expected;
    } cases[] = {
        {{"LANG=en_US.UTF-8"}, english},
        {{"LANG=C.UTF-8"}, english},
        {{}, english},
        {{"LANG=fr_FR.UTF-8"}, english},
        {{"LANG=de_DE.UTF-8", "LANGUAGE=de:en_GB:zh_TW"}, english},
        {{"LANG=zh_TW.UTF-8"}, traditional},
        {{"LANG=zh_HK.UTF-8"}, traditional},
        {{"LANG=zh_MO.UTF-8"}, traditional},
        {{"LANG=fr_FR.UTF-8", "LANGUAGE=fr:zh_Hant:en"}, traditional},
        {{"LANG=en_US.UTF-8", "LC_MESSAGES=zh_TW.UTF-8"}, traditional},
        {{"LANG=zh_CN.UTF-8"}, simplified},
        {{"LANG=zh_SG.UTF-8"}, simplified},
        {{"LANG=zh_TW.UTF-8", "LC_ALL=zh_CN.UTF-8"}, simplified},
        {{"LANG=zh_CN.UTF-8", "LC_ALL=en_US.UTF-8"}, english},
    };
    for (const auto& c : cases) {
        // The rest of the environment is kept for the probe to run in; only the language variables
        // of the machine running the test are taken out.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            environment.remove(QString::fromLatin1(name));
        }
        for (const QString& assignment : c.environment) {
            // Splits at the first equals sign: LANGUAGE=fr:zh_Hant:en becomes the name LANGUAGE
            // and the value fr:zh_Hant:en.
            environment.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
        }
        QProcess probe;
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(LANGUAGE_PROBE), {QStringLiteral(PELLIX_BUNDLE)});
        const bool finished = probe.waitForFinished(20000);
        // A hung probe is killed and waited for here, because the assertion below leaves the test
        // at once.
        if (!finished) {
            probe.kill();
            probe.waitForFinished(5000);
        }
        ASSERT_TRUE(finished) << "the probe did not end within 20 s for " << c.environment.join(u' ').toStdString();
        const QString output = QString::fromUtf8(probe.readAllStandardOutput());
        EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
        // Skipping empty parts removes the one after the last newline, so three printed lines
        // compare as three entries.
        EXPECT_EQ(output.split(u'\n', Qt::SkipEmptyParts), c.expected)
            << c.environment.join(u' ').toStdString() << " printed " << output.toStdString();
    }
}
