/*
 * Ties a tray icon to a QMenu that opens in the shared OrvelMenu popover. attach() stores a
 * binding in bindings(), which owns it until detach(), a new attach() for the same icon or the end
 * of the icon. Clicks on the icon and presentForAudit() both arrive at open(), which announces the
 * menu before the engine shows it.
 */
#include <OrvelAppAppearance/OrvelStatusMenu.h>

#include <OrvelAppAppearance/OrvelMenu.h>
#include <OrvelAppAppearance/OrvelMenuStyle.h>

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <algorithm>
#include <memory>
#include <vector>

namespace OrvelAppAppearance {
namespace {

// In attach order: an audit opens the first.
std::vector<std::unique_ptr<OrvelStatusMenu>>& bindings()
{
    static std::vector<std::unique_ptr<OrvelStatusMenu>> all;
    return all;
}

}  // namespace

OrvelStatusMenu::OrvelStatusMenu(QSystemTrayIcon* trayIcon, QMenu* menu) : trayIcon_(trayIcon), menu_(menu)
{
    // Qt's tray reports the press of a click; the release that follows leaves the popover open.
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
            show();
        }
    });
}

void OrvelStatusMenu::attach(QSystemTrayIcon* trayIcon, QMenu* menu)
{
    if (!trayIcon || !menu) {
        return;
    }
    OrvelMenuStyle::install();
    auto& all = bindings();
    // One binding per icon: an older one would still answer the same click with its own menu.
    std::erase_if(all, [trayIcon](const auto& binding) { return binding->trayIcon_ == trayIcon; });
    auto binding = std::unique_ptr<OrvelStatusMenu>(new OrvelStatusMenu(trayIcon, menu));
    // Connected before the move below, which empties the local pointer; the object itself stays
    // where it is, so raw still identifies it. As the binding is the receiver, the connection ends
    // with it if it is removed earlier.
    connect(trayIcon, &QObject::destroyed, binding.get(), [raw = binding.get()] {
        std::erase_if(bindings(), [raw](const auto& entry) { return entry.get() == raw; });
    });
    all.push_back(std::move(binding));
}

void OrvelStatusMenu::detach(QSystemTrayIcon* trayIcon)
{
    std::erase_if(bindings(), [trayIcon](const auto& binding) { return binding->trayIcon_ == trayIcon; });
    // Closes whatever the engine is showing, even a menu opened from somewhere else.
    OrvelMenu::shared().close();
}

QMenu* OrvelStatusMenu::menu(const QSystemTrayIcon* trayIcon)
{
    const auto& all = bindings();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [trayIcon](const auto& binding) { return binding->trayIcon_ == trayIcon; });
    // Null means either that the icon has no binding or that the binding's menu_ is null.
    return found != all.end() ? (*found)->menu_.data() : nullptr;
}

bool OrvelStatusMenu::presentForAudit(const QRect& anchor)
{
    const auto& all = bindings();
    if (all.empty() || !all.front()->menu_) {
        return false;
    }
    open(*all.front()->menu_, anchor);
    return true;
}

void OrvelStatusMenu::show()
{
    if (!trayIcon_ || !menu_) {
        return;
    }
    const QRect geometry = trayIcon_->geometry();
    // Without a usable geometry from the tray, a one-pixel rectangle at the pointer serves as the
    // anchor.
    open(*menu_, geometry.isValid() && !geometry.isEmpty() ? geometry : QRect(QCursor::pos(), QSize(1, 1)));
}

void OrvelStatusMenu::open(QMenu& menu, const QRect& anchor)
{
    // The menu's owner brings its items up to date here, as it would before the toolkit
    // showed the menu.
    emit menu.aboutToShow();
    OrvelMenu::shared().show(&menu, anchor);
}

}  // namespace OrvelAppAppearance
