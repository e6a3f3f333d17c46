/*
 * Replaces the drawing and sizing of ordinary menu rows and hands everything else to the base
 * style. For sizing it looks at the whole menu, so each row it sizes asks for the same width; for
 * drawing it translates the style option into a MenuRowContent and lets paintMenuRow do the work.
 * Both paths use rowOption to decide which rows are theirs, so a row is not sized one way and
 * drawn the other for lack of a title.
 */
#include "MenuRowStyle.h"

#include "MenuRowPainter.h"

#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/MenuLayout.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

#include <algorithm>

namespace OrvelAppAppearance {
namespace {

// Gives the menu option when the row is one to restyle, else null: for other option types,
// separators, empty areas and rows without a visible title.
const QStyleOptionMenuItem* rowOption(const QStyleOption* option)
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!item || item->menuItemType == QStyleOptionMenuItem::Separator ||
        item->menuItemType == QStyleOptionMenuItem::EmptyArea || visibleMenuTitle(item->text).isEmpty()) {
        return nullptr;
    }
    return item;
}

// Whether the menu hangs from a menu bar: a menu that does not shows shortcuts only for the
// actions that ask for it, as the toolkit's own layout decides.
bool hangsFromMenuBar(const QMenu& menu)
{
    for (QObject* object : menu.menuAction()->associatedObjects()) {
        if (qobject_cast<QMenuBar*>(object)) {
            return true;
        }
        // A submenu's action sits in its parent menu, so the search climbs through the parents
        // until one is found in a menu bar. The check against the menu itself stops a direct loop.
        if (auto* parent = qobject_cast<QMenu*>(object); parent && parent != &menu && hangsFromMenuBar(*parent)) {
            return true;
        }
    }
    return false;
}

// The key text the menu shows for an action on its own: the text after a tab, else the
// shortcut where the toolkit's own layout shows one.
QString shownKeyText(const QAction& action, bool fromMenuBar)
{
    if (!action.isVisible() || action.isSeparator()) {
        return {};
    }
    const QString text = action.text();
    const qsizetype tab = text.indexOf(u'\t');
    // A tab wins over the shortcut even when nothing follows it; the key text is then empty.
    if (tab >= 0) {
        return text.mid(tab + 1);
    }
    if ((action.isShortcutVisibleInContextMenu() || fromMenuBar) && !action.shortcut().isEmpty()) {
        return keyEquivalentText(action.shortcut());
    }
    return {};
}

// The shortcut column the menu adds to every row on its own, measured as the menu measures it.
int shortcutColumnWidth(const QMenu& menu, const QList<QString>& keyTexts)
{
    const QFontMetrics metrics = menu.fontMetrics();
    int width = 0;
    for (const QString& keyText : keyTexts) {
        width = std::max(width, metrics.horizontalAdvance(keyText));
    }
    return width;
}

bool showsWidget(const QStyleOption& option, const QWidget* widget)
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    // The style option does not carry the action, so it is looked up by the middle of the row.
    // Rows that embed a widget are left to the base style.
    const auto* action = menu ? qobject_cast<const QWidgetAction*>(menu->actionAt(option.rect.center())) : nullptr;
    return action && action->defaultWidget();
}

}  // namespace

// The proxy takes ownership of the style created here.
MenuRowStyle::MenuRowStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

void MenuRowStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const QStyleOptionMenuItem* item = element == CE_MenuItem ? rowOption(option) : nullptr;
    if (!item || showsWidget(*item, widget)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    MenuRowContent content;
    content.title = visibleMenuTitle(item->text);
    // The part before the tab became the title above; the part after it is the key text, shown as
    // it stands.
    const qsizetype tab = item->text.indexOf(u'\t');
    content.keyText = tab >= 0 ? item->text.mid(tab + 1) : QString();
    content.icon = item->icon;
    content.enabled = item->state & State_Enabled;
    content.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    content.hasSubmenu = item->menuItemType == QStyleOptionMenuItem::SubMenu;
    content.highlighted = item->state & State_Selected;
    paintMenuRow(*painter, item->rect, content, item->palette);
}

QSize MenuRowStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    const auto* menu = qobject_cast<const QMenu*>(widget);
    // The whole menu is needed to compute a common width, so without a QMenu the base style
    // answers.
    if (type != CT_MenuItem || !menu || !rowOption(option)) {
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    const QList<QAction*> actions = menu->actions();
    const bool fromMenuBar = hangsFromMenuBar(*menu);
    std::vector<MenuItemFacts> facts = menuItemFacts(actions);
    QList<QString> keyTexts;
    for (qsizetype index = 0; index < actions.size(); ++index) {
        keyTexts.append(shownKeyText(*actions[index], fromMenuBar));
        // Replaces the width menuItemFacts took from the shortcut, because this menu may hide that
        // shortcut or show the text after a tab instead. The indexes match since facts has one
        // entry per action.
        facts[static_cast<std::size_t>(index)].keyTextWidth = menuKeyTextWidth(keyTexts.last());
    }
    // The menu adds its shortcut column to the returned width, so the column is taken off first:
    // for a target of 300 and a column of 40 the row asks for 260, and the menu ends up at 300.
    const int width = restyledMenuWidth(facts, menuTitleWidth) - shortcutColumnWidth(*menu, keyTexts);
    // A very wide shortcut column could bring the difference to zero or below, so the width is
    // held at 1 or more.
    return QSize(std::max(1, width), kRestyledRowHeight);
}

}  // namespace OrvelAppAppearance
