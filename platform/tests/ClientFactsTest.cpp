// Which client windows make an application, and whether it is one to switch to.
#include "workspace/ClientFacts.h"

#include <gtest/gtest.h>

namespace {

using platform::ActivationPolicy;
using platform::x11::ClientFacts;
using platform::x11::groupClientsByOwner;

// Sets the fields that grouping and policy are tested on; the others keep the defaults of
// ClientFacts.
ClientFacts client(std::uint32_t window, std::optional<pid_t> owner, bool normalTopLevel, bool skipsTaskbar = false)
{
    ClientFacts facts;
    facts.window = window;
    facts.owner = owner;
    facts.normalTopLevel = normalTopLevel;
    facts.skipsTaskbar = skipsTaskbar;
    return facts;
}

TEST(ClientFactsTest, ClientsGroupByOwnerInOrderOfFirstAppearance)
{
    const std::vector<ClientFacts> clients = {
        client(1, 200, true), client(2, std::nullopt, true),  // remote or unknown owner
        client(3, 100, true), client(4, 200, false),         client(5, 0, true),
    };
    // Windows 1 and 4 share owner 200 and window 3 has owner 100. Window 2 has no owner and window
    // 5 has owner 0, so neither makes an application. Pid 200 comes before 100 because its first
    // window does, and window 4 is listed although it is no normal top-level.
    const auto applications = groupClientsByOwner(clients);
    ASSERT_EQ(applications.size(), 2u);
    EXPECT_EQ(applications[0].pid, 200);
    EXPECT_EQ(applications[0].windows, (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(applications[1].pid, 100);
    EXPECT_EQ(applications[1].windows, (std::vector<std::uint32_t>{3}));
}

TEST(ClientFactsTest, RegularNeedsANormalTopLevelShownInTheTaskbar)
{
    struct Case {
        const char* what;
        std::vector<std::pair<bool, bool>> windows;  // (normal top-level, skips taskbar)
        ActivationPolicy policy;
    };
    // A single window that is both normal and shown in the taskbar is enough for regular, whatever
    // stands beside it.
    const std::vector<Case> cases = {
        {"one normal window", {{true, false}}, ActivationPolicy::regular},
        {"skips the taskbar", {{true, true}}, ActivationPolicy::accessory},
        {"dock, dialog or transient only", {{false, false}}, ActivationPolicy::accessory},
        {"a skipped one beside a shown one", {{true, true}, {false, false}, {true, false}}, ActivationPolicy::regular},
    };
    for (const Case& c : cases) {
        std::vector<ClientFacts> clients;
        // All windows of a case get owner 42, so they must come out as one application with one
        // policy.
        std::uint32_t window = 1;
        for (auto [normal, skips] : c.windows)
            clients.push_back(client(window++, 42, normal, skips));
        const auto applications = groupClientsByOwner(clients);
        ASSERT_EQ(applications.size(), 1u) << c.what;
        EXPECT_EQ(applications[0].policy, c.policy) << c.what;
    }
}

TEST(ClientFactsTest, WmClassIsReadAsLatin1AndToleratesMissingParts)
{
    struct Case {
        std::string bytes;
        const char* instance;
        const char* className;
    };
    // WM_CLASS holds two strings, each ended by a zero byte, so the lengths are given: a bare
    // literal would stop at the first zero. 14 is 6 + 1 + 6 + 1, and 13 leaves out the last zero.
    const std::vector<Case> cases = {
        {std::string("editor\0Editor\0", 14), "editor", "Editor"},
        {std::string("editor\0Editor", 13), "editor", "Editor"},
        {"editor", "editor", ""},
        {"", "", ""},
        {std::string("caf\xe9\0Caf\xe9\0", 10), "caf\u00e9", "Caf\u00e9"},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a parser leaving a missing part untouched is caught.
        QString instance = "stale", className = "stale";
        platform::x11::parseWmClass(c.bytes, instance, className);
        // The byte 0xe9 is é in Latin-1 but no valid UTF-8 on its own, so a parser reading UTF-8
        // would fail the last case.
        EXPECT_EQ(instance, QString::fromUtf8(c.instance)) << c.bytes;
        EXPECT_EQ(className, QString::fromUtf8(c.className)) << c.bytes;
    }
}

// Programs that never take the focus are brought forward by raising them: the stacking
// order says they are in front.
TEST(ClientFactsTest, FrontIsTheActiveWindowUnlessAFocusRefusingOneWasRaisedAboveIt)
{
    using platform::x11::allDesktops;
    using platform::x11::frontWindow;
    const ClientFacts focusable{.window = 1, .owner = 10, .normalTopLevel = true, .desktop = 0};
    const ClientFacts clock{.window = 2, .owner = 20, .normalTopLevel = true, .refusesFocus = true, .desktop = 0};
    // Each copy changes one field of the clock, so a different result can be put down to that
    // field.
    ClientFacts minimizedClock = clock;
    minimizedClock.minimized = true;
    ClientFacts clockElsewhere = clock;
    clockElsewhere.desktop = 1;
    // Unlike the clock on desktop 1, one on all desktops can still be in front on desktop 0.
    ClientFacts stickyClock = clock;
    stickyClock.desktop = allDesktops;
    ClientFacts clockDialog = clock;
    clockDialog.normalTopLevel = false;
    struct Case {
        const char* what;
        std::optional<std::uint32_t> active;
        std::vector<ClientFacts> topmostFirst;
        std::optional<std::uint32_t> front;
    };
    // With window 1 active and the order 2, 1, the clock lies above it and 2 is the front. The
    // same order gives 1 once the clock is minimised, on another desktop or only a dialog. Being
    // on top is not enough for a focusable window: with 2 active and the order 1, 2, the front
    // stays 2.
    const Case cases[] = {
        {"the active window on top", 1, {focusable, clock}, 1},
        {"a raised clock above the active window", 1, {clock, focusable}, 2},
        {"a raised clock and nothing active", std::nullopt, {clock, focusable}, 2},
        {"a sticky clock", 1, {stickyClock, focusable}, 2},
        {"a minimised clock", 1, {minimizedClock, focusable}, 1},
        {"a clock on another desktop", 1, {clockElsewhere, focusable}, 1},
        {"a clock's dialog", 1, {clockDialog, focusable}, 1},
        {"a focusable window above the active one", 2, {focusable, clock}, 2},
        {"nothing", std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> windows;
        for (const ClientFacts& facts : c.topmostFirst)
            windows.push_back(facts.window);
        // frontWindow gets bare window numbers, topmost first, and asks here for the facts; a
        // number not in the case has none.
        const auto factsOf = [&](std::uint32_t window) -> std::optional<ClientFacts> {
            for (const ClientFacts& facts : c.topmostFirst)
                if (facts.window == window)
                    return facts;
            return std::nullopt;
        };
        EXPECT_EQ(frontWindow(c.active, windows, 0, factsOf), c.front) << c.what;
    }
}

}  // namespace
