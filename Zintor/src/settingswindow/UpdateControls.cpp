#include "UpdateControls.h"

#include <OrvelAppUpdater/OrvelUpdater.h>

namespace Zintor {

UpdateControls UpdateControls::of(OrvelAppUpdater::OrvelUpdater& updater)
{
    using OrvelAppUpdater::OrvelUpdater;
    return UpdateControls{
        .snapshot =
            [&updater] {
                return UpdaterSnapshot{
                    .statusText = updater.statusText(),
                    .actionTitle = updater.actionTitle(),
                    .actionDisabled = updater.actionDisabled(),
                    .automaticallyChecksForUpdates = updater.automaticallyChecksForUpdates(),
                    .automaticChecksUnsaved = updater.automaticChecksUnsaved(),
                };
            },
        .performPrimaryAction = [&updater] { updater.performPrimaryAction(); },
        .setAutomaticallyChecksForUpdates = [&updater](bool on) { updater.setAutomaticallyChecksForUpdates(on); },
        .openUpdateHistory = [&updater] { updater.openUpdateHistory(); },
        .observe =
            [&updater](QObject* context, std::function<void()> onChange) {
                return QObject::connect(&updater, &OrvelUpdater::changed, context, std::move(onChange));
            },
    };
}

}  // namespace Zintor
