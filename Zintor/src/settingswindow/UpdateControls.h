#pragma once

#include "SettingsCardsState.h"

#include <QMetaObject>

#include <functional>

class QObject;

namespace OrvelAppUpdater {
class OrvelUpdater;
}

namespace Zintor {

// What the settings card reads of the self-updater and asks of it.
struct UpdateControls {
    std::function<UpdaterSnapshot()> snapshot;
    std::function<void()> performPrimaryAction;
    std::function<void(bool on)> setAutomaticallyChecksForUpdates;
    std::function<void()> openUpdateHistory;
    // Calls onChange, while context lives, after every change of what snapshot() answers.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)> observe;

    // The controls of the application's updater, which must outlive every user of them.
    static UpdateControls of(OrvelAppUpdater::OrvelUpdater& updater);
};

}  // namespace Zintor
