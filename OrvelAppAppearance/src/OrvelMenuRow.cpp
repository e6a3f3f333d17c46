/*
 * A button for one menu action, or for none, drawn as a menu row. A change of the action runs
 * refresh(), which renews the title and the enabled state, and a click passes through activate()
 * to the choose_ callback. The pointer and outside callers share one highlight flag, set through
 * setMenuHighlighted().
 */
#include <OrvelAppAppearance/OrvelMenuRow.h>

#include "MenuAccessibility.h"
#include "MenuRowPainter.h"

#include <OrvelAppAppearance/MenuLayout.h>

#include <QAction>
#include <QPainter>

namespace OrvelAppAppearance {

OrvelMenuRow::OrvelMenuRow(QAction* action, bool selected, Choose choose, QWidget* parent)
    : QAbstractButton(parent), action_(action), selected_(selected), choose_(std::move(choose))
{
    installMenuAccessibility();
    // The popover's content keeps the keyboard focus; a row never takes it.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, &OrvelMenuRow::activate);
    if (action_) {
        connect(action_, &QAction::changed, this, &OrvelMenuRow::refresh);
    }
    refresh();
}

QString OrvelMenuRow::title() const
{
    // Renewed by refresh() only while there is an action; without one the last title stays, and
    // paintEvent() draws that.
    return lastTitle_;
}

bool OrvelMenuRow::isChoosable() const
{
    // A row without an action counts as choosable, and activate() then hands choose_ a null
    // action.
    return !action_ || action_->isEnabled();
}

void OrvelMenuRow::setMenuHighlighted(bool highlighted)
{
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        update();
    }
}

void OrvelMenuRow::refresh()
{
    if (action_) {
        lastTitle_ = visibleMenuTitle(action_->text());
    }
    // A disabled button sends no clicks, so a disabled action is never chosen.
    setEnabled(isChoosable());
    update();
}

void OrvelMenuRow::activate()
{
    if (isChoosable() && choose_) {
        choose_(action_);
    }
}

void OrvelMenuRow::paintEvent(QPaintEvent*)
{
    MenuRowContent content;
    if (action_) {
        content = menuRowContent(*action_, selected_);
    } else {
        content.title = lastTitle_;
        content.checked = selected_;
    }
    content.highlighted = highlighted_;
    QPainter painter(this);
    paintMenuRow(painter, rect(), content, palette());
}

void OrvelMenuRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // A disabled row neither lights up nor reports the hover.
    if (!isChoosable()) {
        return;
    }
    setMenuHighlighted(true);
    if (hovered) {
        hovered();
    }
}

void OrvelMenuRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // Clears the highlight whoever set it, so one given from outside also ends when the pointer
    // leaves.
    setMenuHighlighted(false);
}

}  // namespace OrvelAppAppearance
