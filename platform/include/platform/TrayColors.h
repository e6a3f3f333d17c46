#pragma once

#include <QColor>

#include <optional>

namespace platform {

// The foreground colour the system tray of the default screen publishes for its icons
// (_NET_SYSTEM_TRAY_COLORS); none when no tray runs, it publishes none, or there is no
// X11 display.
std::optional<QColor> trayForegroundColor();

}  // namespace platform
