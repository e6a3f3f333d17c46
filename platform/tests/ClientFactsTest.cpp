// Which client windows make an application, and whether it is one to switch to.
#include "ClientFacts.h"

#include <gtest/gtest.h>

namespace {

using platform::ActivationPolicy;
using platform::x11::ClientFacts;
using platform::x11::groupClientsByOwner;

TEST(ClientFactsTest, ClientsGroupByOwnerInOrderOfFirstAppearance) {
    const std::vector<ClientFacts> clients = {
        {1, 200, true, false},
        {2, std::nullopt, true, false},  // remote or unknown owner
        {3, 100, true, false},
        {4, 200, false, false},
        {5, 0, true, false},
    };
    const auto applications = groupClientsByOwner(clients);
    ASSERT_EQ(applications.size(), 2u);
    EXPECT_EQ(applications[0].pid, 200);
    EXPECT_EQ(applications[0].windows, (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(applications[1].pid, 100);
    EXPECT_EQ(applications[1].windows, (std::vector<std::uint32_t>{3}));
}

TEST(ClientFactsTest, RegularNeedsANormalTopLevelShownInTheTaskbar) {
    struct Case {
        const char* what;
        std::vector<std::pair<bool, bool>> windows;  // (normal top-level, skips taskbar)
        ActivationPolicy policy;
    };
    const std::vector<Case> cases = {
        {"one normal window", {{true, false}}, ActivationPolicy::regular},
        {"skips the taskbar", {{true, true}}, ActivationPolicy::accessory},
        {"dock, dialog or transient only", {{false, false}}, ActivationPolicy::accessory},
        {"a skipped one beside a shown one", {{true, true}, {false, false}, {true, false}}, ActivationPolicy::regular},
    };
    for (const Case& c : cases) {
        std::vector<ClientFacts> clients;
        std::uint32_t window = 1;
        for (auto [normal, skips] : c.windows)
            clients.push_back({window++, 42, normal, skips});
        const auto applications = groupClientsByOwner(clients);
        ASSERT_EQ(applications.size(), 1u) << c.what;
        EXPECT_EQ(applications[0].policy, c.policy) << c.what;
    }
}

TEST(ClientFactsTest, WmClassIsReadAsLatin1AndToleratesMissingParts) {
    struct Case {
        std::string bytes;
        const char* instance;
        const char* className;
    };
    const std::vector<Case> cases = {
        {std::string("editor\0Editor\0", 14), "editor", "Editor"},
        {std::string("editor\0Editor", 13), "editor", "Editor"},
        {"editor", "editor", ""},
        {"", "", ""},
        {std::string("caf\xe9\0Caf\xe9\0", 10), "caf\u00e9", "Caf\u00e9"},
    };
    for (const Case& c : cases) {
        QString instance = "stale", className = "stale";
        platform::x11::parseWmClass(c.bytes, instance, className);
        EXPECT_EQ(instance, QString::fromUtf8(c.instance)) << c.bytes;
        EXPECT_EQ(className, QString::fromUtf8(c.className)) << c.bytes;
    }
}

}  // namespace
