#pragma once

#include <QMenu>

#include <functional>
#include <memory>

class QAction;

namespace Zintor {

// What the items of the status menu and the main menu do.
struct MenuActions {
    std::function<void()> showSettings;
    std::function<void()> toggleEnabled;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};

// The tray icon's menu: open, pause / resume, check for updates, a separator and quit.
struct StatusMenu {
    std::unique_ptr<QMenu> menu;
    // The pause / resume item, checked while switching is on. Choosing it flips the mark
    // before toggleEnabled runs; the owner sets the mark again from the setting.
    QAction* enabledItem = nullptr;
};
StatusMenu buildStatusMenu(const MenuActions& actions, bool enabled);

// The main menu: the submenu "Pellix", holding settings, check for updates and quit, then the
// Edit and Window menus. Nothing shows it on this desktop and its shortcuts never fire by
// themselves: key equivalents reach it only through KeyEquivalentDispatcher.
std::unique_ptr<QMenu> buildMainMenu(const MenuActions& actions);

}  // namespace Zintor
