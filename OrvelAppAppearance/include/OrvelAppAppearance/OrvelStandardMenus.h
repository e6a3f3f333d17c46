#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace OrvelAppAppearance {

// Turns a Simplified Chinese key into the title to show.
using Translate = std::function<QString(const QString& key)>;

// Appends the standard Edit menu to a main menu (a QMenu or QMenuBar): undo, redo, cut, copy,
// paste and select all, with their usual shortcuts, each sent to the widget with the keyboard
// focus or the nearest of its parents that can do it; nothing happens when none can.
class OrvelEditingMenu {
public:
    OrvelEditingMenu() = delete;
    static void install(QWidget& mainMenu, const Translate& translate);
};

// Appends the standard Window menu: Close Window (Ctrl+W) closes the active window, or else
// the first visible titled window of this application.
class OrvelWindowMenu {
public:
    OrvelWindowMenu() = delete;
    static void install(QWidget& mainMenu, const Translate& translate);
};

}  // namespace OrvelAppAppearance
