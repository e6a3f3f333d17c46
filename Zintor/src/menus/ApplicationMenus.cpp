/*
 * Builds the tray menu and the application's main menu from a set of callbacks. Both builders go
 * through addItem, which turns a title, a callback and an optional key into a QAction on the menu.
 * The caller owns the returned menu; the items and the application submenu live and die with it.
 */
#include <Zintor/ApplicationMenus.h>

#include <Zintor/Localization.h>

#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/OrvelStandardMenus.h>

#include <QAction>

namespace Zintor {
namespace {

// The callback is copied into the connection, so the MenuActions passed to a builder need not
// outlive the menu. An empty callback leaves an item that does nothing when chosen.
QAction* addItem(QMenu& menu, const QString& title, const std::function<void()>& action,
                 const QString& keyEquivalent = {})
{
    QAction* item = menu.addAction(title);
    if (!keyEquivalent.isEmpty())
        item->setShortcut(OrvelAppAppearance::keySequence(keyEquivalent));
    QObject::connect(item, &QAction::triggered, &menu, [action] {
        if (action)
            action();
    });
    return item;
}

}  // namespace

StatusMenu buildStatusMenu(const MenuActions& actions, bool enabled)
{
    StatusMenu status;
    status.menu = std::make_unique<QMenu>();
    QMenu& menu = *status.menu;
    addItem(menu, localized(QT_TRANSLATE_NOOP("Localizable", "打开 Pellix")), actions.showSettings);
    // The pointer is kept so that the check mark can be updated later; it is valid only while
    // status.menu lives.
    status.enabledItem =
        addItem(menu, localized(QT_TRANSLATE_NOOP("Localizable", "暂停 / 恢复切换")), actions.toggleEnabled);
    status.enabledItem->setCheckable(true);
    // setChecked does not emit triggered, so showing the initial state does not call
    // toggleEnabled.
    status.enabledItem->setChecked(enabled);
    addItem(menu, localized(QT_TRANSLATE_NOOP("Localizable", "检查更新…")), actions.checkForUpdates);
    menu.addSeparator();
    addItem(menu, localized(QT_TRANSLATE_NOOP("Localizable", "退出 Pellix")), actions.quit, QStringLiteral("q"));
    return status;
}

std::unique_ptr<QMenu> buildMainMenu(const MenuActions& actions)
{
    auto mainMenu = std::make_unique<QMenu>();
    auto* application = new QMenu(QStringLiteral("Pellix"), mainMenu.get());
    addItem(*application, localized(QT_TRANSLATE_NOOP("Localizable", "设置…")), actions.showSettings,
            QStringLiteral(","));
    addItem(*application, localized(QT_TRANSLATE_NOOP("Localizable", "检查更新…")), actions.checkForUpdates);
    application->addSeparator();
    addItem(*application, localized(QT_TRANSLATE_NOOP("Localizable", "退出 Pellix")), actions.quit,
            QStringLiteral("q"));
    // addAction does not take ownership of a submenu; the parent given at construction is what
    // frees it.
    mainMenu->addAction(application->menuAction());

    OrvelAppAppearance::OrvelEditingMenu::install(*mainMenu, localized);
    OrvelAppAppearance::OrvelWindowMenu::install(*mainMenu, localized);
    return mainMenu;
}

}  // namespace Zintor
