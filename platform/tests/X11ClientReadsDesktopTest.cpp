// What the workspace reads from other clients, on a real X server: the settings a desktop
// publishes, and clients that make it work hard (icons larger than any read may transfer
// or lying about their sides, windows that change their type in bursts), each at a
// bounded cost, counted on the property reads.
#include "X11Desktop.h"
#include "workspace/X11RunningApplication.h"

#include <platform/x11/WindowIcon.h>
#include <platform/x11/XSettings.h>

#include <FixtureClient.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using pellix::testing::FixtureClient;
using platform::x11::X11Desktop;

class X11ClientReadsDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::unique_ptr<X11Desktop> events = X11Desktop::connect();
        ASSERT_TRUE(requests && events) << "no X display";
        eventDesktop = events.get();
        workspace = platform::x11::makeX11Workspace(requests, std::move(events), platform::DesktopEntryIndex());
    }

    std::shared_ptr<X11Desktop> requests = X11Desktop::connect();
    X11Desktop* eventDesktop = nullptr;
    std::unique_ptr<platform::Workspace> workspace;
};

TEST_F(X11ClientReadsDesktopTest, TheIconThemeComesFromTheSettingsManager)
{
    EXPECT_EQ(requests->xsettings(), std::nullopt) << "no settings manager yet";
    auto manager = FixtureClient::start({"--windows", "0", "--xsettings-icon-theme", "Papirus-Dark"});
    ASSERT_TRUE(manager);
    const auto settings = requests->xsettings();
    ASSERT_TRUE(settings);
    EXPECT_EQ(platform::xsettingsString(*settings, "Net/IconThemeName"), QString("Papirus-Dark"));
}

TEST_F(X11ClientReadsDesktopTest, ARefusedIconIsReadOnceAndNeverPastTheCapUntilItChanges)
{
    // Icons whose data merely falls short are the window manager's to replace (openbox
    // puts its own in their place); the unit tests of the icon data cover them.
    struct Case {
        const char* what;
        const char* icon;  // --hostile-icon SIDE:KIB
        std::uint64_t maxBytesRead;  // per window
    };
    const Case cases[] = {
        {"larger than the cap", "64:17408", 8},
        {"claiming sides no icon has", "2000:16384", 8},
    };
    constexpr int windows = 3;
    for (const Case& c : cases) {
        auto client = FixtureClient::start({"--windows", std::to_string(windows), "--hostile-icon", c.icon}, 30s);
        ASSERT_TRUE(client) << c.what;
        auto application = workspace->runningApplication(client->pid());
        ASSERT_TRUE(application) << c.what;

        const auto before = requests->propertyTraffic();
        EXPECT_TRUE(application->icon().isNull()) << c.what;
        const auto first = requests->propertyTraffic();
        EXPECT_LE(first.reads - before.reads, 2u * windows) << c.what;
        EXPECT_LE(first.bytes - before.bytes, c.maxBytesRead * windows) << c.what;
        EXPECT_TRUE(application->icon().isNull()) << c.what;
        EXPECT_EQ(requests->propertyTraffic().reads, first.reads) << c.what << ": asked again";

        // A changed icon is read again.
        client->replaceIcons();
        ASSERT_TRUE(client->waitForLine("icons replaced")) << c.what;
        ASSERT_TRUE(pellix::testing::waitUntil([&] {
            workspace->runningApplications();
            return !application->icon().isNull();
        })) << c.what;
    }
}

TEST_F(X11ClientReadsDesktopTest, ATypeFlippingBurstCostsOneReReadPerPass)
{
    auto quiet = FixtureClient::start({"--class", "Quiet"});
    auto flipper = FixtureClient::start({"--windows", "2", "--flip-types", "--class", "Flip"});
    ASSERT_TRUE(quiet && flipper);
    workspace->runningApplications();  // takes the new windows on
    // The flipping windows' facts once each (a handful of properties) and the root's lists
    // once: never once per change.
    constexpr std::uint64_t bound = 2 * 8 + 4;
    for (int pass = 0; pass < 20; ++pass) {
        const auto before = eventDesktop->propertyTraffic().reads;
        EXPECT_FALSE(workspace->runningApplications().empty());
        EXPECT_LE(eventDesktop->propertyTraffic().reads - before, bound) << pass;
    }
    EXPECT_TRUE(workspace->runningApplication(quiet->pid()));
}

}  // namespace
