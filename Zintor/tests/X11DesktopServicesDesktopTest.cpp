// The X11 services of the shipped application pass the desktop's animation setting on to the
// controls: a settings manager that starts while they run and asks for no animations turns
// the controls' movement off, and on again.
#include <Zintor/X11DesktopServices.h>

#include <OrvelAppAppearance/OrvelEnvironment.h>

#include <EventLoopWait.h>
#include <XSettingsManager.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pellix::testing::processEventsUntil;

// Before the application object exists: a fresh user's folders and the X11 platform.
[[maybe_unused]] const bool environment = [] {
    static QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}();

TEST(X11DesktopServices, ControlsFollowTheDesktopsAnimationSetting)
{
    Zintor::X11DesktopServices services(PELLIX_KEY_GUARD);
    EXPECT_FALSE(OrvelAppAppearance::reduceMotion()) << "no settings manager runs yet";
    pellix::testing::SettingsManager manager;
    manager.start(0);
    EXPECT_TRUE(processEventsUntil([] { return OrvelAppAppearance::reduceMotion(); }))
        << "waited for the controls to leave out their movement, saw them move";
    manager.publish(1);
    EXPECT_TRUE(processEventsUntil([] { return !OrvelAppAppearance::reduceMotion(); }))
        << "waited for the controls to move again, saw them still";
}

}  // namespace
