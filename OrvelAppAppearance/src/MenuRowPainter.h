#pragma once

#include <OrvelAppAppearance/MenuLayout.h>

#include <QFont>
#include <QIcon>
#include <QList>
#include <QString>

#include <vector>

class QAction;
class QPainter;
class QPalette;
class QRect;
class QRectF;
class QColor;

namespace OrvelAppAppearance {

// Everything one menu row shows, read from its action (popover rows) or from the style
// option of a restyled application menu.
struct MenuRowContent {
    QString title;
    QString keyText;
    QIcon icon;
    bool enabled = true;
    bool checked = false;
    bool hasSubmenu = false;
    bool highlighted = false;
};

MenuRowContent menuRowContent(const QAction& action, bool selected);
// What the menu layout needs of each action, in order.
std::vector<MenuItemFacts> menuItemFacts(const QList<QAction*>& actions);

// The one look of a menu row, used by the popover rows and by the restyled menus alike.
void paintMenuRow(QPainter& painter, const QRect& bounds, const MenuRowContent& content, const QPalette& palette);

QFont menuTitleFont();
double menuTitleWidth(const QString& title);
// A key text's width in the font a row draws it in; 0 for none.
double menuKeyTextWidth(const QString& keyText);
// A title in the kit's title font and label colour, on one line, cut short at the end.
void drawMenuTitle(QPainter& painter, const QRectF& rect, const QString& title, const QPalette& palette, bool enabled);

// The kit's symbols, drawn as strokes that fill the rectangle.
enum class MenuSymbol { Checkmark, ChevronRight, ChevronUpDown };
void drawMenuSymbol(QPainter& painter, MenuSymbol symbol, const QRectF& rect, const QColor& color);

// Secondary text and symbols: the label colour at reduced strength.
QColor secondaryLabelColor(const QPalette& palette);

}  // namespace OrvelAppAppearance
