#pragma once

#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace OrvelAppAppearance {
class OrvelAppAppearance;
}
namespace OrvelAppUpdater {
class OrvelUpdater;
}

namespace Zintor {

class Preferences;
class SettingsView;

// The application's only ordinary window, the settings window: built on the first show()
// and kept for the life of the process. Closing it only hides it; the next show() brings back
// the same window where it was left. Main thread only; every object it is given must outlive it.
class SettingsWindow {
public:
    static constexpr int width = 600;
    // Left free at the leading edge of the header for the window's own buttons.
    static constexpr int titlebarControlsClearance = 58;

    // requestPermission: what the permission card's button asks for. terminate: the
    // application's normal way to end, for the quit button.
    SettingsWindow(Preferences& preferences, OrvelAppUpdater::OrvelUpdater& updater,
                   OrvelAppAppearance::OrvelAppAppearance& appearance, std::function<void()> requestPermission,
                   std::function<void()> terminate);
    ~SettingsWindow();

    SettingsWindow(const SettingsWindow&) = delete;
    SettingsWindow& operator=(const SettingsWindow&) = delete;

    // Builds the window on the first call; on every call refreshes the login item's status
    // and brings the window to the front, active, also when it was minimised or closed.
    void show();

    // Null until the first show(), then the window for good.
    QWidget* window() const;

    // Writes a PNG image of the window's content to path, at the window's pixel ratio, after
    // scrolling the content to its end when scrollToBottom is true. Before the first show()
    // nothing is written; a failure to write is silent, no file comes of it.
    void capture(const QString& path, bool scrollToBottom) const;

    // The window's height on a screen whose available area is availableGeometry (none: no
    // screen): 80 less than the available height, at most 880 and at least 200.
    static int height(std::optional<QRect> availableGeometry);

private:
    void build();

    Preferences& preferences_;
    OrvelAppUpdater::OrvelUpdater& updater_;
    OrvelAppAppearance::OrvelAppAppearance& appearance_;
    std::function<void()> requestPermission_;
    std::function<void()> terminate_;
    std::unique_ptr<SettingsView> window_;
};

}  // namespace Zintor
