#include "DBusActivation.h"

#include <gtest/gtest.h>

namespace {

using platform::x11::dbusActivationName;

TEST(DBusActivationTest, OnlyActivatableEntriesWithValidNamesQualify) {
    const std::string activatable = "[Desktop Entry]\nName=Mail\nDBusActivatable=true\n";
    struct Case {
        const char* fileId;
        std::string contents;
        bool qualifies;
    };
    const std::vector<Case> cases = {
        {"org.example.Mail", activatable, true},
        {"org.example.Mail", "[Desktop Entry]\n  DBusActivatable = true \r\n", true},
        {"org.example.Mail", "[Desktop Entry]\nDBusActivatable=false\n", false},
        {"org.example.Mail", "[Desktop Entry]\nName=Mail\n", false},
        {"org.example.Mail", "[Desktop Action new]\nDBusActivatable=true\n", false},
        {"mail", activatable, false},
        {"org.1example.Mail", activatable, false},
        {"org..Mail", activatable, false},
        {"org.example.Mail;rm", activatable, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dbusActivationName(c.fileId, c.contents).has_value(), c.qualifies) << c.fileId << " " << c.contents;
}

TEST(DBusActivationTest, ObjectPathFollowsTheBusName) {
    EXPECT_EQ(platform::x11::applicationObjectPath("org.example.My-App"), "/org/example/My_App");
}

}  // namespace
