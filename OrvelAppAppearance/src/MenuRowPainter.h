#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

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

// The one look of a menu row, used by the popover rows and by the restyled menus alike.
void paintMenuRow(QPainter& painter, const QRect& bounds, const MenuRowContent& content, const QPalette& palette);

QFont menuTitleFont();
double menuTitleWidth(const QString& title);

// The kit's symbols, drawn as strokes that fill the rectangle.
enum class MenuSymbol { Checkmark, ChevronRight, ChevronUpDown };
void drawMenuSymbol(QPainter& painter, MenuSymbol symbol, const QRectF& rect, const QColor& color);

// Secondary text and symbols: the label colour at reduced strength.
QColor secondaryLabelColor(const QPalette& palette);

}  // namespace OrvelAppAppearance
