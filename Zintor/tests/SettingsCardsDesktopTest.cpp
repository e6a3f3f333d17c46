// The cards under a real window manager, driven by the real pointer: a switch and a segment
// change their settings, and the switch then shows the store's value.
#include "AppearanceSegments.h"
#include "SettingSwitch.h"

#include <Zintor/Preferences.h>
#include <Zintor/SettingsWindow.h>

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppUpdater/OrvelUpdater.h>

#include <platform/ManualScheduler.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/RecordingAppearanceApplier.h>
#include <platform/SimulatedLoginItem.h>

#include <EventLoopWait.h>

#include <QAbstractButton>
#include <QImage>
#include <QProcess>
#include <QScrollArea>
#include <QWidget>

#include <gtest/gtest.h>

using OrvelAppAppearance::OrvelAccentPalette;
using pellix::testing::processEventsUntil;

namespace {

bool clickAt(QPoint global)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()),
                                              QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QPoint centreOf(const QWidget& widget)
{
    return widget.mapToGlobal(widget.rect().center());
}

TEST(SettingsCardsDesktop, PointerClicksChangeTheSettings)
{
    platform::RecordingAppearanceApplier applier;
    platform::SimulatedLoginItem loginItem;
    Zintor::Preferences preferences(std::make_shared<platform::MemoryDefaultsStore>(), applier, loginItem, {});
    OrvelAppAppearance::OrvelAppAppearance appearance(
        OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(),
        std::make_shared<platform::MemoryDefaultsStore>(), [](OrvelAccentPalette palette) {
            QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
            icon.fill(palette.color());
            return icon;
        });
    platform::ManualScheduler scheduler;
    OrvelAppUpdater::OrvelUpdater updater(OrvelAppUpdater::OrvelUpdateConfiguration::pellix(),
                                          std::make_shared<platform::MemoryDefaultsStore>(), scheduler);
    Zintor::SettingsWindow settings(preferences, updater, appearance, {}, {});
    settings.show();
    QWidget* window = settings.window();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));

    Zintor::SettingSwitch* enabled = nullptr;
    for (Zintor::SettingSwitch* candidate : window->findChildren<Zintor::SettingSwitch*>()) {
        if (candidate->accessibleName() == QStringLiteral("启用应用切换")) {
            enabled = candidate;
        }
    }
    ASSERT_NE(enabled, nullptr);
    ASSERT_TRUE(enabled->isChecked());
    ASSERT_TRUE(clickAt(centreOf(*enabled)));
    ASSERT_TRUE(processEventsUntil([&] { return !preferences.enabled(); }));
    EXPECT_TRUE(processEventsUntil([&] { return !enabled->isChecked(); }));

    auto* segments = window->findChild<Zintor::AppearanceSegments*>();
    ASSERT_NE(segments, nullptr);
    // Below the fold of the window, as for a user who scrolls to it.
    window->findChild<QScrollArea*>()->ensureWidgetVisible(segments);
    ASSERT_TRUE(clickAt(centreOf(*segments->segment(Zintor::AppAppearance::dark))));
    ASSERT_TRUE(processEventsUntil([&] { return preferences.appearance() == Zintor::AppAppearance::dark; }));
    EXPECT_TRUE(segments->segment(Zintor::AppAppearance::dark)->isChecked());
    EXPECT_EQ(applier.applied(), std::vector<platform::WindowAppearance>{platform::WindowAppearance::dark});
}

}  // namespace
