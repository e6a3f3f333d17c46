// The cards under a real window manager, driven by the real pointer: a switch and a segment
// change their settings, and the switch then shows the store's value.
#include "settingswindow/controls/AppearanceSegments.h"
#include "settingswindow/controls/SettingSwitch.h"
#include "SettingsWindowParts.h"

#include <EventLoopWait.h>
#include <XTestKeyboard.h>

#include <QAbstractButton>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

using pellix::testing::processEventsUntil;

namespace {

void clickTheCentreOf(pellix::testing::XTestKeyboard& input, const QWidget& widget)
{
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    input.click(centre.x(), centre.y());
}

TEST(SettingsCardsDesktop, PointerClicksChangeTheSettings)
{
    pellix::testing::XTestKeyboard input;
    SettingsWindowParts parts;
    Zintor::Preferences& preferences = parts.preferences;
    parts.window.show();
    QWidget* window = parts.window.window();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));

    Zintor::SettingSwitch* enabled = nullptr;
    for (Zintor::SettingSwitch* candidate : window->findChildren<Zintor::SettingSwitch*>()) {
        if (candidate->accessibleName() == QStringLiteral("启用应用切换")) {
            enabled = candidate;
        }
    }
    ASSERT_NE(enabled, nullptr);
    ASSERT_TRUE(enabled->isChecked());
    clickTheCentreOf(input, *enabled);
    ASSERT_TRUE(processEventsUntil([&] { return !preferences.enabled(); }));
    EXPECT_TRUE(processEventsUntil([&] { return !enabled->isChecked(); }));

    auto* segments = window->findChild<Zintor::AppearanceSegments*>();
    ASSERT_NE(segments, nullptr);
    // Below the fold of the window, as for a user who scrolls to it.
    window->findChild<QScrollArea*>()->ensureWidgetVisible(segments);
    clickTheCentreOf(input, *segments->segment(Zintor::AppAppearance::dark));
    ASSERT_TRUE(processEventsUntil([&] { return preferences.appearance() == Zintor::AppAppearance::dark; }));
    EXPECT_TRUE(segments->segment(Zintor::AppAppearance::dark)->isChecked());
    EXPECT_EQ(parts.settingsApplier.applied(),
              std::vector<platform::WindowAppearance>{platform::WindowAppearance::dark});
}

}  // namespace
