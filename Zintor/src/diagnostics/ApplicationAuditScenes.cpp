/*
 * Builds the scenes an appearance audit can show: settings at the top, settings at the bottom, the
 * switcher panel and an error scene. Each scene built here pairs a name with a closure that drives
 * the application through the caller's actions, then reports a window through shown or, for the
 * switcher, a message through failed. Of the two settings scenes only the first dismisses the
 * switcher.
 */
#include <Zintor/ApplicationAuditScenes.h>

#include <OrvelAppAppearance/OrvelScrollArea.h>

#include <QWidget>

namespace Zintor {

using Scene = OrvelAppAppearance::OrvelAppearanceAudit::Scene;

QString switcherSceneFailure()
{
    return QStringLiteral("The operation couldn\u2019t be completed. (PellixAppearance error 1.)");
}

std::vector<Scene> applicationAuditScenes(AuditSceneActions actions)
{
    // Shared, so the closures can outlive this call and copying a scene does not copy the actions.
    auto shared = std::make_shared<AuditSceneActions>(std::move(actions));
    const auto settingsScene = [shared](const char* name, bool dismissFirst, bool toBottom) {
        return Scene{QString::fromLatin1(name),
                     [shared, dismissFirst, toBottom](const Scene::Shown& shown, const Scene::Failed&) {
                         if (dismissFirst) {
                             shared->dismissSwitcher();
                         }
                         shared->showSettings();
                         QWidget* window = shared->settingsWindow();
                         OrvelAppAppearance::scrollToTopOrBottom(window, toBottom);
                         shown(window);
                     }};
    };
    std::vector<Scene> scenes;
    scenes.push_back(settingsScene("settings-top", true, false));
    scenes.push_back(settingsScene("settings-bottom", false, true));
    scenes.push_back(
        Scene{QStringLiteral("switcher"), [shared](const Scene::Shown& shown, const Scene::Failed& failed) {
                  shared->dismissSwitcher();
                  // A session that does not open leaves panel null, which takes the same failure
                  // path as a panel that exists but is not visible.
                  QWidget* panel = shared->openSession() ? shared->panelWindow() : nullptr;
                  if (panel && panel->isVisible()) {
                      shown(panel);
                  } else {
                      failed(switcherSceneFailure());
                  }
              }});
    scenes.push_back(OrvelAppAppearance::OrvelAppearanceAudit::errorScene());
    return scenes;
}

}  // namespace Zintor
