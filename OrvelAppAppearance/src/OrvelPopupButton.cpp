/*
 * A button that shows the title of the selected action and opens its QMenu through the shared
 * OrvelMenu engine. A mouse press or an opening key runs performClick(), which listens to the
 * menu's actions and shows the menu at the button. A choice returns as an action's triggered
 * signal to chooseSender(), which selects it and emits chosen(); a dismissal returns through the
 * callback and only ends the expanded state.
 */
#include <OrvelAppAppearance/OrvelPopupButton.h>

#include "MenuAccessibility.h"
#include "MenuRowPainter.h"

#include <OrvelAppAppearance/MenuLayout.h>
#include <OrvelAppAppearance/OrvelMenu.h>

#include <QAccessible>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace OrvelAppAppearance {
namespace {

constexpr double kCornerRadius = 8;
constexpr int kHeight = 30;
constexpr int kMinimumWidth = 110;
// Must cover what paintEvent() sets aside around the title. A title 100 wide gives a button of
// 142: the title's box runs from 12 to 116 and the chevron starts at 119. Titles up to 68 wide end
// at the minimum of 110.
constexpr int kTitlePadding = 42;

}  // namespace

OrvelPopupButton::OrvelPopupButton(QWidget* parent) : QAbstractButton(parent)
{
    installMenuAccessibility();
    setFocusPolicy(Qt::StrongFocus);
}

void OrvelPopupButton::setMenu(QMenu* menu)
{
    if (menu_) {
        // Undoes the connections made by performClick(), so that actions of the old menu no longer
        // change this button.
        for (QAction* action : menu_->actions()) {
            disconnect(action, &QAction::triggered, this, &OrvelPopupButton::chooseSender);
        }
    }
    menu_ = menu;
    // A selection that already exists is kept, even if it came from another menu. Otherwise the
    // first entry that is neither a separator nor a submenu is taken, or none, which leaves the
    // title empty.
    if (menu_ && !selected_) {
        const QList<QAction*> actions = menu_->actions();
        const auto first = std::find_if(actions.begin(), actions.end(), [](const QAction* action) {
            return !action->isSeparator() && !action->menu();
        });
        selectAction(first != actions.end() ? *first : nullptr);
    }
    update();
}

void OrvelPopupButton::selectAction(QAction* action)
{
    selected_ = action;
    update();
    updateGeometry();
}

QString OrvelPopupButton::title() const
{
    return selected_ ? visibleMenuTitle(selected_->text()) : QString();
}

void OrvelPopupButton::performClick()
{
    if (!isEnabled() || !menu_) {
        return;
    }
    // Opening the menu again must not make one choice count twice.
    for (QAction* action : menu_->actions()) {
        // Connected at each opening, so actions added to the menu in the meantime report too.
        // Qt::UniqueConnection needs a member function and not a lambda, so the slot learns its
        // action from sender().
        connect(action, &QAction::triggered, this, &OrvelPopupButton::chooseSender, Qt::UniqueConnection);
    }
    setExpanded(true);
    const QRect anchor(mapToGlobal(QPoint(0, 0)), size());
    OrvelMenu::shared().show(menu_, anchor, selected_, [button = QPointer<OrvelPopupButton>(this)] {
        if (button) {
            button->setExpanded(false);
        }
    });
}

void OrvelPopupButton::chooseSender()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action) {
        return;
    }
    // The engine drops the dismissal callback when an action is chosen, so the expanded state has
    // to end here.
    setExpanded(false);
    selectAction(action);
    emit chosen(action);
}

void OrvelPopupButton::setExpanded(bool expanded)
{
    if (expanded_ == expanded) {
        return;
    }
    expanded_ = expanded;
    // The event names the states that changed, not their new values, so both flags are set
    // whichever way the button went.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QSize OrvelPopupButton::sizeHint() const
{
    const double titleWidth = menuTitleWidth(title());
    return QSize(std::max(static_cast<int>(std::ceil(titleWidth)) + kTitlePadding, kMinimumWidth), kHeight);
}

void OrvelPopupButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = this->width();
    const double height = this->height();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.fillPath(shape, palette().color(QPalette::Active, QPalette::Base));

    drawMenuTitle(painter, QRectF(12, (height - 17) / 2, width - 38, 18), title(), palette(), isEnabled());
    drawMenuSymbol(painter, MenuSymbol::ChevronUpDown, QRectF(width - 23, (height - 12) / 2, 12, 12),
                   secondaryLabelColor(palette()));
}

void OrvelPopupButton::mousePressEvent(QMouseEvent* event)
{
    // The menu opens on the press. The base class does not see the event, so a mouse click neither
    // sets the button down nor emits clicked().
    event->accept();
    performClick();
}

void OrvelPopupButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void OrvelPopupButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Down:
    case Qt::Key_Up:
        // Handled before the base class, which would move the focus on the arrow keys and press
        // the button on Space.
        performClick();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

}  // namespace OrvelAppAppearance
