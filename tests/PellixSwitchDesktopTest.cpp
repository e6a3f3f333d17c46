// Switching end to end with the built application: Super and Tab typed through XTEST reach
// Pellix's keyboard tap, and the chosen fixture application comes to the front.
#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <PellixProcess.h>
#include <XTestKeyboard.h>

#include <platform/x11/X11Workspace.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pellix::testing::FixtureClient;
using pellix::testing::processEventsUntil;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, letterA = 'a', capsLock = 0xffe5, numLock = 0xff7f;

// Alpha, Bravo and Charlie, brought to the front in that order while Pellix watches.
class PellixSwitchDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        workspace = platform::makeX11Workspace();
        ASSERT_TRUE(workspace);
        pellix =
            std::make_unique<pellix::testing::Pellix>(sandbox, QStringList{QStringLiteral("--launched-as-login-item")});
        ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(sandbox.socket()); }, 10000));
        // The socket comes before the keyboard tap: a Super+Tab typed earlier would reach the
        // focused window.
        ASSERT_TRUE(processEventsUntil([&] { return keyboard.isGrabbedByAnother(tab, XCB_MOD_MASK_4); }, 10000))
            << "waited for Pellix's key guard to take Super+Tab";
        for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
            auto client = FixtureClient::start({"--class", name, "--title", name});
            ASSERT_TRUE(client);
            clients.push_back(std::move(client));
        }
        for (const auto& client : clients) {
            auto application = workspace->runningApplication(client->pid());
            ASSERT_TRUE(application && application->activate());
            ASSERT_TRUE(processEventsUntil([&] { return frontPid() == client->pid(); }));
        }
    }

    void TearDown() override
    {
        if (pellix) {
            EXPECT_EQ(pellix->stop(), 0);
        }
        clients.clear();
    }

    pid_t frontPid()
    {
        auto front = workspace->frontmostApplication();
        return front ? front->processIdentifier() : 0;
    }

    pellix::testing::Sandbox sandbox;
    std::unique_ptr<platform::Workspace> workspace;
    std::unique_ptr<pellix::testing::Pellix> pellix;
    std::vector<std::unique_ptr<FixtureClient>> clients;
    pellix::testing::XTestKeyboard keyboard;
};

TEST_F(PellixSwitchDesktopTest, SuperTabReleaseBringsThePreviousApplication)
{
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.release(superL);
    EXPECT_TRUE(processEventsUntil([&] { return frontPid() == clients.at(1)->pid(); }));
}

TEST_F(PellixSwitchDesktopTest, SuperTabAndALetterBringThatApplication)
{
    keyboard.press(superL);
    keyboard.type(tab);
    keyboard.type(letterA);
    EXPECT_TRUE(processEventsUntil([&] { return frontPid() == clients.at(0)->pid(); }));
    keyboard.release(superL);
}

// A lock key on changes the modifier state every key carries: Super+Tab must still open,
// step and activate as without it.
TEST_F(PellixSwitchDesktopTest, WithALockKeyOnSuperTabOpensStepsAndActivates)
{
    // The most recent first: Charlie, Bravo, Alpha.
    std::vector<pid_t> recent{clients.at(2)->pid(), clients.at(1)->pid(), clients.at(0)->pid()};
    const auto switchBy = [&](int tabs) {
        keyboard.press(superL);
        for (int i = 0; i < tabs; ++i)
            keyboard.type(tab);
        keyboard.release(superL);
        const pid_t expected = recent.at(static_cast<std::size_t>(tabs));
        EXPECT_TRUE(processEventsUntil([&] { return frontPid() == expected; })) << tabs << " Tab(s)";
        recent.erase(recent.begin() + tabs);
        recent.insert(recent.begin(), expected);
    };
    for (const xcb_keysym_t lock : {capsLock, numLock}) {
        SCOPED_TRACE(lock == capsLock ? "Caps Lock" : "Num Lock");
        keyboard.type(lock);
        switchBy(2);
        switchBy(1);
        keyboard.type(lock);
    }
}

}  // namespace
