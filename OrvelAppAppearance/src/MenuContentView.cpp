/*
 * Shows the actions of a QMenu as rows on a rounded card and moves one highlight over them. The
 * constructor reads the menu once and makes a row or a separator line for each placed slot; rows_
 * holds only the rows, and focused_ is an index into it. Hovering and the arrow keys both go
 * through focus(), which lights one row and clears the others. Escape and Left call the callbacks
 * the view was given, while the choosing keys click the highlighted row.
 */
#include "MenuContentView.h"

#include "MenuAccessibility.h"
#include "MenuRowPainter.h"

#include <OrvelAppAppearance/MenuLayout.h>
#include <OrvelAppAppearance/OrvelMenuRow.h>

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace OrvelAppAppearance {
namespace {

constexpr double kCornerRadius = 12;

}  // namespace

MenuContentView::MenuContentView(QMenu& menu, QAction* selected, std::function<void()> back,
                                 std::function<void()> close, Choose choose, QWidget* parent)
    : QWidget(parent), back_(std::move(back)), close_(std::move(close))
{
    // Done first, so that the factory is in place before anything can ask for the interface of
    // this view or its rows.
    installMenuAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    const QList<QAction*> actions = menu.actions();
    const PopoverMenuLayout layout = layoutPopoverMenu(menuItemFacts(actions), menuTitleWidth);
    for (const MenuSlot& slot : layout.placed) {
        if (slot.separator) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setForegroundRole(QPalette::Mid);
            line->setGeometry(slot.frame);
            continue;
        }
        // slot.item is an index into the very list that was measured above, so both uses must keep
        // the same actions in the same order.
        QAction* action = actions[slot.item];
        auto* row = new OrvelMenuRow(action, action == selected && selected, choose, this);
        row->setGeometry(slot.frame);
        // The row's index is looked up at each hover, and the guarded pointers make a call do
        // nothing once the view or the row is gone.
        row->hovered = [view = QPointer<MenuContentView>(this), row = QPointer<OrvelMenuRow>(row)] {
            if (!view || !row) {
                return;
            }
            const auto found = std::find(view->rows_.begin(), view->rows_.end(), row.data());
            if (found != view->rows_.end()) {
                view->focus(static_cast<int>(found - view->rows_.begin()));
            }
        };
        rows_.push_back(row);
    }
    resize(layout.size);
    if (selected) {
        // Opens with the highlight on the selected action's row. If it has no row, or focus()
        // finds that row not choosable, nothing is highlighted yet.
        const auto marked = std::find_if(rows_.begin(), rows_.end(),
                                         [selected](const OrvelMenuRow* row) { return row->action() == selected; });
        if (marked != rows_.end()) {
            focus(static_cast<int>(marked - rows_.begin()));
        }
    }
}

void MenuContentView::focus(int index)
{
    // An index out of range or a row that cannot be chosen leaves the present highlight alone, so
    // callers need no check of their own: hovering a disabled row keeps the earlier one lit.
    if (index < 0 || index >= static_cast<int>(rows_.size()) ||
        !rows_[static_cast<std::size_t>(index)]->isChoosable()) {
        return;
    }
    focused_ = index;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        rows_[row]->setMenuHighlighted(static_cast<int>(row) == index);
    }
}

void MenuContentView::keyPressEvent(QKeyEvent* event)
{
    // Handled before the search for choosable rows, so that a menu with nothing to choose can
    // still be closed.
    if (event->key() == Qt::Key_Escape) {
        close_();
        return;
    }
    // Built anew for each key, so a row that changed while the menu is open counts as it is now.
    // Entry i stands for rows_[i], the numbering that focused_ uses too.
    std::vector<bool> choosable;
    choosable.reserve(rows_.size());
    for (const OrvelMenuRow* row : rows_) {
        choosable.push_back(row->isChoosable());
    }
    if (std::find(choosable.begin(), choosable.end(), true) == choosable.end()) {
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        focus(moveMenuFocus(choosable, focused_, event->key() == Qt::Key_Down ? FocusMove::Down : FocusMove::Up));
        return;
    case Qt::Key_Left:
        back_();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right:
    case Qt::Key_Space:
        // There may be no highlighted row yet; the key is then consumed without choosing anything.
        if (focused_ >= 0 && focused_ < static_cast<int>(rows_.size())) {
            rows_[static_cast<std::size_t>(focused_)]->click();
        }
        return;
    default:
        // QWidget ignores keys it has no use for, so they travel on to the parent widget, while
        // the keys handled above stop here.
        QWidget::keyPressEvent(event);
    }
}

void MenuContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The Active colour group is named outright, so the card keeps its colour when its window is
    // not the active one. The corners outside the path are left unpainted.
    painter.fillPath(card, palette().color(QPalette::Active, QPalette::Window));
}

}  // namespace OrvelAppAppearance
