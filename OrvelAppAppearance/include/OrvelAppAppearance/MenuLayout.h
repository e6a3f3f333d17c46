#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

namespace OrvelAppAppearance {

// The geometry and keyboard rules of the kit's menus, over plain values so that they hold
// without any widget; the width of a title is measured by the caller.
using TitleWidth = std::function<double(const QString& title)>;

// What the layout needs of one menu item.
struct MenuItemFacts {
    QString title;
    bool visible = true;
    bool separator = false;
    // The width of the key text the row shows at its trailing edge; 0 for none.
    double keyTextWidth = 0;
};

// The widest title plus the padding and the room the widest key text needs beyond what the
// padding leaves, clamped; the bounds when there are no items. Hidden items and separators
// count, so a menu keeps its width while items come and go.
int menuWidth(const std::vector<MenuItemFacts>& items, const TitleWidth& titleWidth, int padding, int minimum,
              int maximum);

// One placed piece of the popover content: a row for the item, or a separator line.
struct MenuSlot {
    int item = -1;
    bool separator = false;
    QRect frame;
};

struct PopoverMenuLayout {
    QSize size;
    std::vector<MenuSlot> placed;
};

inline constexpr int kPopoverRowHeight = 34;

// A row's title: from 32 to 40 short of the row's right edge, and never closer than 8 to a
// key text, which ends 12 short of the right edge. A row cuts its title short rather than
// draw it under the key text.
QRectF menuRowTitleRect(const QSizeF& row, double keyTextWidth);
// The extra width a menu needs so that its titles keep their room beside this key text; 0
// for key texts that fit the row's fixed trailing space.
int menuKeyTextReserve(double keyTextWidth);
inline constexpr int kRestyledRowHeight = 34;

// The popover's content: rows 34 high and separators 12, top to bottom inside 8-point margins.
PopoverMenuLayout layoutPopoverMenu(const std::vector<MenuItemFacts>& items, const TitleWidth& titleWidth);

// The width of every row of a restyled application menu.
int restyledMenuWidth(const std::vector<MenuItemFacts>& items, const TitleWidth& titleWidth);

enum class FocusMove { Down, Up };

// The row the keyboard focus moves to: only enabled rows take it and it wraps at both ends;
// with nothing focused Down goes to the first enabled row and Up to the last. -1 when no
// row is enabled.
int moveMenuFocus(const std::vector<bool>& enabledRows, int focused, FocusMove move);

// Where a popover of this size opens: centred under the anchor, kept inside the available
// area, above the anchor when there is no room below, and shifted into the area when it fits
// on neither side.
QRect popoverFrame(const QRect& anchor, const QSize& size, const QRect& available);

// A title as it is shown: the text before any tab (the shortcut column), mnemonic markers
// removed ("&&" stays as one "&").
QString visibleMenuTitle(const QString& text);

}  // namespace OrvelAppAppearance
