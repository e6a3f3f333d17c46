/*
 * Does the arithmetic behind both menu looks, without painting or touching widgets: title areas,
 * menu widths, row frames, window placement, focus steps and displayed titles. Widths come from
 * item facts plus a measuring callback, so the caller decides the font. The title area and the
 * menu width share the same trailing constants: space that a long key text takes from the title in
 * menuRowTitleRect is added to the menu's width by menuKeyTextReserve, so the two must change
 * together.
 */
#include <OrvelAppAppearance/MenuLayout.h>

#include <algorithm>
#include <cmath>

namespace OrvelAppAppearance {
namespace {

constexpr int kPopoverPadding = 90;
constexpr int kPopoverMinimumWidth = 240;
constexpr int kPopoverMaximumWidth = 420;
constexpr int kRestyledPadding = 100;
constexpr int kRestyledMinimumWidth = 260;
constexpr int kRestyledMaximumWidth = 440;
constexpr int kContentMargin = 8;
constexpr int kSeparatorHeight = 12;
constexpr int kSeparatorInset = 16;
constexpr int kSeparatorDrop = 5;
constexpr int kPopoverGap = 4;
constexpr int kTitleLeft = 32;
constexpr int kTitleTrailing = 40;
constexpr int kTitleTop = 17;
constexpr int kTitleHeight = 18;
constexpr int kKeyTextTrailing = 12;
constexpr int kKeyTextGap = 8;

}  // namespace

QRectF menuRowTitleRect(const QSizeF& row, double keyTextWidth)
{
    const double keyTextStart = row.width() - kKeyTextTrailing - keyTextWidth;
    // The title ends 40 before the row's edge, or 8 before the key text when that lies further
    // left. In a row 284 wide, a key text of 30 starts at 242, so the title ends at 234 instead of
    // 244.
    const double right = keyTextWidth > 0 ? std::min(row.width() - kTitleTrailing, keyTextStart - kKeyTextGap)
                                          : row.width() - kTitleTrailing;
    return QRectF(kTitleLeft, (row.height() - kTitleTop) / 2, std::max(0.0, right - kTitleLeft), kTitleHeight);
}

int menuKeyTextReserve(double keyTextWidth)
{
    if (keyTextWidth <= 0) {
        return 0;
    }
    // Only what reaches past the title's normal trailing space needs extra width: 30 + 12 + 8 - 40
    // = 10, while a key text of 20 or less needs none.
    return std::max(0, static_cast<int>(std::ceil(keyTextWidth + kKeyTextTrailing + kKeyTextGap - kTitleTrailing)));
}

int menuWidth(const std::vector<MenuItemFacts>& items, const TitleWidth& titleWidth, int padding, int minimum,
              int maximum)
{
    if (items.empty()) {
        return minimum;
    }
    double widest = 0;
    double widestKeyText = 0;
    // Hidden items are measured too, and the widest title and the widest key text may come from
    // different items.
    for (const MenuItemFacts& item : items) {
        widest = std::max(widest, titleWidth(item.title));
        widestKeyText = std::max(widestKeyText, item.keyTextWidth);
    }
    const double width = std::ceil(widest) + padding + menuKeyTextReserve(widestKeyText);
    return static_cast<int>(std::clamp(width, static_cast<double>(minimum), static_cast<double>(maximum)));
}

PopoverMenuLayout layoutPopoverMenu(const std::vector<MenuItemFacts>& items, const TitleWidth& titleWidth)
{
    PopoverMenuLayout layout;
    const int width = menuWidth(items, titleWidth, kPopoverPadding, kPopoverMinimumWidth, kPopoverMaximumWidth);
    int y = kContentMargin;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const MenuItemFacts& item = items[index];
        if (!item.visible) {
            continue;
        }
        if (item.separator) {
            // The stored index is the place in the full item list, hidden items included, so a
            // frame can be matched to its item.
            layout.placed.push_back({static_cast<int>(index), true,
                                     QRect(kSeparatorInset, y + kSeparatorDrop, width - 2 * kSeparatorInset, 1)});
            y += kSeparatorHeight;
        } else {
            layout.placed.push_back({static_cast<int>(index), false,
                                     QRect(kContentMargin, y, width - 2 * kContentMargin, kPopoverRowHeight)});
            y += kPopoverRowHeight;
        }
    }
    layout.size = QSize(width, y + kContentMargin);
    return layout;
}

int restyledMenuWidth(const std::vector<MenuItemFacts>& items, const TitleWidth& titleWidth)
{
    return menuWidth(items, titleWidth, kRestyledPadding, kRestyledMinimumWidth, kRestyledMaximumWidth);
}

int moveMenuFocus(const std::vector<bool>& enabledRows, int focused, FocusMove move)
{
    std::vector<int> enabled;
    for (std::size_t index = 0; index < enabledRows.size(); ++index) {
        if (enabledRows[index]) {
            enabled.push_back(static_cast<int>(index));
        }
    }
    if (enabled.empty()) {
        return -1;
    }
    const auto found = std::find(enabled.begin(), enabled.end(), focused);
    const int count = static_cast<int>(enabled.size());
    // When the focused row is not among the enabled ones, Down starts from -1 and reaches the
    // first, while Up starts from 0 and wraps to the last.
    int position =
        found != enabled.end() ? static_cast<int>(found - enabled.begin()) : (move == FocusMove::Down ? -1 : 0);
    position += move == FocusMove::Down ? 1 : -1;
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder: with three enabled rows, -1 becomes 2.
    return enabled[static_cast<std::size_t>(((position % count) + count) % count)];
}

QRect popoverFrame(const QRect& anchor, const QSize& size, const QRect& available)
{
    // The inner max keeps the upper bound of clamp from dropping below the lower one, which would
    // be undefined; a popover wider than the area starts at its left edge.
    const int left = std::clamp(anchor.x() + (anchor.width() - size.width()) / 2, available.left(),
                                std::max(available.left(), available.right() + 1 - size.width()));
    const int below = anchor.bottom() + 1 + kPopoverGap;
    const int above = anchor.top() - kPopoverGap - size.height();
    int top = below;
    if (below + size.height() > available.bottom() + 1) {
        // Without room below, the popover goes above the anchor if it fits there whole. Otherwise
        // it slides up from the area's bottom, over the anchor if need be, but not past the area's
        // top.
        top = above >= available.top() ? above : std::max(available.top(), available.bottom() + 1 - size.height());
    }
    return QRect(QPoint(left, top), size);
}

QString visibleMenuTitle(const QString& text)
{
    // With no tab indexOf gives -1, and left(-1) returns the whole text.
    const QString title = text.left(text.indexOf(u'\t'));
    QString shown;
    shown.reserve(title.size());
    for (qsizetype index = 0; index < title.size(); ++index) {
        // The character after an ampersand is taken literally, so "&Open" shows as "Open" and
        // "A&&B" as "A&B"; a lone ampersand at the end is dropped.
        if (title[index] == u'&') {
            ++index;
            if (index == title.size()) {
                break;
            }
        }
        shown.append(title[index]);
    }
    return shown;
}

}  // namespace OrvelAppAppearance
