/*
 * Checks which desktop entries qualify for D-Bus activation and what bus name and object path
 * follow from them. Entry texts go through the real parser first, so parsing and the naming rule
 * are tried together.
 */
#include "DBusActivation.h"

#include <gtest/gtest.h>

namespace {

using platform::x11::dbusActivationName;

TEST(DBusActivationTest, OnlyActivatableEntriesWithValidNamesQualify)
{
    const QByteArray activatable = "[Desktop Entry]\nType=Application\nName=Mail\nDBusActivatable=true\n";
    struct Case {
        const char* fileId;
        QByteArray contents;
        bool qualifies;
    };
    // Without .desktop, the file id must be a valid bus name: at least two elements, none empty or
    // starting with a digit. The key counts only in the main group, and blanks or a carriage
    // return around it do no harm.
    const std::vector<Case> cases = {
        {"org.example.Mail.desktop", activatable, true},
        {"org.example.Mail.desktop", "[Desktop Entry]\nType=Application\n  DBusActivatable = true \r\n", true},
        {"org.example.Mail.desktop", "[Desktop Entry]\nType=Application\nDBusActivatable=false\n", false},
        {"org.example.Mail.desktop", "[Desktop Entry]\nType=Application\nName=Mail\n", false},
        {"org.example.Mail.desktop", "[Desktop Entry]\nType=Application\n[Desktop Action new]\nDBusActivatable=true\n",
         false},
        {"org.example.Mail", activatable, false},
        {"mail.desktop", activatable, false},
        {"org.1example.Mail.desktop", activatable, false},
        {"org..Mail.desktop", activatable, false},
        {"org.example.Mail;rm.desktop", activatable, false},
    };
    for (const auto& c : cases) {
        const auto entry = platform::parseDesktopEntry(c.contents, c.fileId, "/x", {});
        ASSERT_TRUE(entry) << c.contents.constData();
        EXPECT_EQ(dbusActivationName(*entry).has_value(), c.qualifies) << c.fileId << " " << c.contents.constData();
    }
    const auto mail = platform::parseDesktopEntry(activatable, "org.example.Mail.desktop", "/x", {});
    EXPECT_EQ(dbusActivationName(*mail), "org.example.Mail");
}

TEST(DBusActivationTest, ObjectPathFollowsTheBusName)
{
    // A hyphen may stand in a bus name but not in an object path, so it becomes an underscore.
    EXPECT_EQ(platform::x11::applicationObjectPath("org.example.My-App"), "/org/example/My_App");
}

}  // namespace
