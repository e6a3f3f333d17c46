#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <QMenu>
class QSystemTrayIcon;

namespace OrvelAppAppearance {

// Binds a tray icon to a menu, so that a left or a right click on the icon opens that menu as
// the kit's popover, under the icon, instead of the toolkit's context menu. The tray host
// often starts after the application, so an icon is bound as soon as its object exists.
// The caller keeps the menu alive; a binding whose menu is gone opens nothing. A binding goes
// when its icon is destroyed. Main thread only.
class OrvelStatusMenu final : public QObject {
    Q_OBJECT
public:
    // Replaces any earlier binding of the same icon.
    static void attach(QSystemTrayIcon* trayIcon, QMenu* menu);
    // Drops the icon's binding and closes any open kit menu.
    static void detach(QSystemTrayIcon* trayIcon);
    // The menu bound to the icon; null when it is not bound.
    static QMenu* menu(const QSystemTrayIcon* trayIcon);
    // Opens the first bound menu under the anchor (global coordinates); false when nothing is
    // bound.
    static bool presentForAudit(const QRect& anchor);

private:
    OrvelStatusMenu(QSystemTrayIcon* trayIcon, QMenu* menu);

    void show();
    static void open(QMenu& menu, const QRect& anchor);

    QPointer<QSystemTrayIcon> trayIcon_;
    QPointer<QMenu> menu_;
};

}  // namespace OrvelAppAppearance
