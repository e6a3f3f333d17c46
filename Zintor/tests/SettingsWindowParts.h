/*
 * Builds a whole settings window in the process, so a test can hold one as a local or inherit it
 * as a fixture base. The members depend on each other by reference, and C++ builds them in
 * declaration order and destroys them in reverse. What the window is handed therefore exists
 * before it and outlives it, as long as the window stays last.
 */
#pragma once

#include <Zintor/PellixUpdateConfiguration.h>
#include <Zintor/Preferences.h>
#include <Zintor/SettingsWindow.h>

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppUpdater/OrvelUpdater.h>

#include <AppearanceTestSupport.h>

#include <platform/simulated/ManualScheduler.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/simulated/RecordingAppearanceApplier.h>
#include <platform/simulated/SimulatedLoginItem.h>

#include <memory>

// A settings window and what it is built on: stores in memory, the simulated login item, the
// real updater on a manual clock, and its two hooks counted.
struct SettingsWindowParts {
    platform::RecordingAppearanceApplier settingsApplier;
    platform::SimulatedLoginItem loginItem;
    // Takes the applier and the login item above, so both must stay declared before it.
    Zintor::Preferences preferences{std::make_shared<platform::MemoryDefaultsStore>(), settingsApplier, loginItem, {}};
    OrvelAppAppearance::testing::RecordingIconSink iconSink;
    OrvelAppAppearance::OrvelAppAppearance appearance{
        OrvelAppAppearance::OrvelAccentPalette::ocean, OrvelAppAppearance::OrvelAccentPalette::standardDefaultsKey(),
        std::make_shared<platform::MemoryDefaultsStore>(),
        [](OrvelAppAppearance::OrvelAccentPalette palette) { return OrvelAppAppearance::testing::solidIcon(palette); },
        iconSink};
    platform::ManualScheduler scheduler;
    OrvelAppUpdater::OrvelUpdater updater{Zintor::pellixUpdateConfiguration(),
                                          std::make_shared<platform::MemoryDefaultsStore>(), scheduler};
    // The window's hooks reach these counters through this, so the struct has to stay where it was
    // built.
    int requestedPermission = 0;
    int terminated = 0;
    Zintor::SettingsWindow window{preferences, updater, appearance, [this] { ++requestedPermission; },
                                  [this] { ++terminated; }};
};
