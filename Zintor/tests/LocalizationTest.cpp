#include <Zintor/Localization.h>
#include <Zintor/Preferences.h>

#include <platform/MemoryDefaultsStore.h>
#include <platform/RecordingAppearanceApplier.h>
#include <platform/SimulatedLoginItem.h>

#include <QCoreApplication>
#include <QLocale>

#include <gtest/gtest.h>

using Zintor::localized;

namespace {

const QString loginMessage = QStringLiteral("无法更新登录项，请将 Pellix 放入「应用程序」后重试。\n%@");

}  // namespace

TEST(Localization, WithoutTranslationsTheTextIsItsOwnFallback)
{
    EXPECT_EQ(localized(loginMessage), loginMessage);
    EXPECT_EQ(localized(QStringLiteral("仅保存在本机")), QStringLiteral("仅保存在本机"));
}

// The test binary's "../share/translations" holds an English table built from translations/.
TEST(Localization, BundleTranslationsAreLoadedForTheUsersLanguage)
{
    int argc = 1;
    char name[] = "zintor_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Zintor::loadBundleTranslations();

    EXPECT_EQ(localized(QStringLiteral("仅保存在本机")), QStringLiteral("仅保存在本机"));

    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    Zintor::Preferences store(std::make_shared<platform::MemoryDefaultsStore>(), applier, loginItem, {});
    loginItem.failNextCall({QStringLiteral("%1 is 100% busy"), QString()});
    store.setLoginEnabled(true);
    EXPECT_EQ(store.loginError(),
              QStringLiteral("Could not update the login item. Move Pellix to Applications and try again.\n"
                             "%1 is 100% busy"));
    QLocale::setDefault(QLocale::c());
}
