// Trust on a real X server: granted by the display, refused in a Wayland-only session.
#include <platform/AccessibilityTrust.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(AccessibilityTrust, TheDisplayGrantsItOutsideAWaylandOnlySession)
{
    EXPECT_TRUE(platform::makeX11AccessibilityTrust()->isTrusted());

    ASSERT_EQ(setenv("XDG_SESSION_TYPE", "wayland", 1), 0);
    const auto wayland = platform::makeX11AccessibilityTrust();
    ASSERT_EQ(setenv("XDG_SESSION_TYPE", "x11", 1), 0);
    // Decided when it was made.
    EXPECT_FALSE(wayland->isTrusted());

    ASSERT_EQ(setenv("DISPLAY", ":987654", 1), 0);
    EXPECT_FALSE(platform::makeX11AccessibilityTrust()->isTrusted());
}

}  // namespace
