#pragma once

#include <QColor>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

// The foreground colour the system tray of the default screen publishes for its icons
// (_NET_SYSTEM_TRAY_COLORS); none when no tray runs, it publishes none, or there is no
// X11 display.
std::optional<QColor> trayForegroundColor();

// Runs onNewTray on the main thread each time a system tray takes over the default screen
// (it announces itself to every client), for as long as the returned object lives. Needs the
// Qt application on X11; elsewhere it never runs.
std::unique_ptr<QObject> watchForNewTray(std::function<void()> onNewTray);

}  // namespace platform
