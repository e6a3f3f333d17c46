// The desktop's wish for animations, followed on the toolkit's connection while a settings
// manager of the test's own publishes it, changes it, goes away and comes back.
#include <platform/DesktopAnimations.h>

#include <XSettingsManager.h>

#include <EventLoopWait.h>

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

using pellix::testing::processEventsUntil;
using pellix::testing::SettingsManager;

// Goes through a manager's whole life in order: present, changed twice, gone, and back. Every step
// waits for its effect before the next one begins, so that no two changes can merge and the list
// of calls can be compared exactly at the end.
TEST(DesktopAnimations, FollowsTheSettingsManagerThroughChangesAndRestarts)
{
    int argc = 1;
    char name[] = "desktop-animations-test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    SettingsManager manager;
    manager.start(0);
    std::vector<bool> heard;
    auto animations = platform::followDesktopAnimations([&heard](bool enabled) { heard.push_back(enabled); });
    ASSERT_NE(animations, nullptr);
    // No events have been processed yet, so this first call must come from within
    // followDesktopAnimations itself.
    ASSERT_EQ(heard, std::vector<bool>{false}) << "the value at the start, at once";

    // Runs the event loop until enabled() agrees or five seconds have passed.
    const auto waitFor = [&](bool enabled, const char* what) {
        EXPECT_TRUE(processEventsUntil([&] { return animations->enabled() == enabled; }, 5000))
            << what << ": waited for animations " << (enabled ? "on" : "off") << ", saw them "
            << (animations->enabled() ? "on" : "off");
    };
    manager.publish(1);
    waitFor(true, "the manager turned them on");
    manager.publish(0);
    waitFor(false, "the manager turned them off");
    manager.stop();
    // Without a manager animations count as on, whatever was published last.
    waitFor(true, "the manager went away");
    manager.start(0);
    waitFor(false, "a new manager started");
    EXPECT_EQ(heard, (std::vector<bool>{false, true, false, true, false})) << "each change once";
}

}  // namespace
