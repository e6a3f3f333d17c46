#pragma once

#include <OrvelAppAppearance/OrvelAppearanceAudit.h>

#include <functional>
#include <vector>

class QWidget;

namespace Zintor {

// What the application's audit scenes do to it.
struct AuditSceneActions {
    std::function<void()> dismissSwitcher;
    // Shows the settings window; settingsWindow answers it afterwards.
    std::function<void()> showSettings;
    std::function<QWidget*()> settingsWindow;
    // Opens a switch session forwards; false when none could open.
    std::function<bool()> openSession;
    // The switcher panel's window, visible or not; null when it has none.
    std::function<QWidget*()> panelWindow;
};

// The text of the switcher scene's failure: no session opened, or no panel shows.
QString switcherSceneFailure();

// The scenes the application hands the appearance audit, in order: "settings-top",
// "settings-bottom", "switcher", then the kit's "error-dialog".
std::vector<OrvelAppAppearance::OrvelAppearanceAudit::Scene> applicationAuditScenes(AuditSceneActions actions);

}  // namespace Zintor
