/*
 * Shows the actions of a QMenu in one popover at a time, run by a process-wide engine. show()
 * opens the popover on the root menu, and callbacks from its content lead to back(), close() or
 * choose(). Choosing an action with a submenu swaps the content in place and grows menuStack_,
 * whose last entry is the menu on screen. Endings go through close(), which resets the engine's
 * state before it calls anyone else.
 */
#include <OrvelAppAppearance/OrvelMenu.h>

#include "MenuContentView.h"
#include "MenuPopover.h"

#include <platform/CardWindow.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace OrvelAppAppearance {

OrvelMenu& OrvelMenu::shared()
{
    // Made on first use and never destroyed: closing on quit is enough, and popovers
    // scheduled for deletion must not outlive their engine.
    static OrvelMenu* const engine = [] {
        auto* made = new OrvelMenu;
        if (QCoreApplication* application = QCoreApplication::instance()) {
            QObject::connect(application, &QCoreApplication::aboutToQuit, made, &OrvelMenu::close);
        }
        return made;
    }();
    return *engine;
}

OrvelMenu::OrvelMenu() = default;

OrvelMenu::~OrvelMenu() = default;

void OrvelMenu::show(QMenu* menu, const QRect& anchor, QAction* selected, std::function<void()> onDismiss)
{
    close();
    // A dismissal callback may itself have opened a menu; that one goes too, so that only
    // this popover stays.
    while (popover_) {
        close();
    }
    // Checked only after closing, so a null menu still dismisses the open popover and runs its
    // callback.
    if (!menu) {
        return;
    }
    menuStack_ = {menu};
    auto* popover = new MenuPopover(platform::compositorRunning(), anchor);
    popover->onClosed = [engine = QPointer<OrvelMenu>(this)](const MenuPopover* closed) {
        if (engine) {
            engine->popoverClosed(closed);
        }
    };
    // Made current before it is shown, because popoverClosed() ignores reports from any other
    // popover.
    popover_ = popover;
    dismissed_ = std::move(onDismiss);
    popover->setContent(makeContent(*menu, selected, popover));
    popover->show();
    popover->content()->setFocus(Qt::PopupFocusReason);
}

void OrvelMenu::close()
{
    // The state moves into locals first. If hide() reports back, popover_ is already null and
    // popoverClosed() ignores it; the callback runs last, so a menu it opens is not wiped out by
    // the rest of this method.
    MenuPopover* popover = popover_.data();
    popover_ = nullptr;
    menuStack_.clear();
    std::function<void()> dismissed = std::move(dismissed_);
    dismissed_ = nullptr;
    if (popover) {
        popover->hide();
        // Deletion waits for the event loop, as close() can be called from the popover's own
        // content, whose code is still running.
        popover->deleteLater();
    }
    if (dismissed) {
        dismissed();
    }
}

void OrvelMenu::back()
{
    // With {root, sub} the stack shrinks to {root} and the root is shown again; with {root} alone
    // there is nothing to go back to, so the popover closes.
    if (menuStack_.size() < 2) {
        close();
        return;
    }
    menuStack_.pop_back();
    if (!menuStack_.empty()) {
        replace(menuStack_.back(), false);
    }
}

void OrvelMenu::replace(QMenu* menu, bool append)
{
    if (!popover_ || !menu) {
        return;
    }
    if (append) {
        menuStack_.push_back(menu);
    }
    // Only show() passes on a selected action; content put in later has none, even when back()
    // returns to the root.
    popover_->setContent(makeContent(*menu, nullptr, popover_));
    popover_->content()->setFocus(Qt::PopupFocusReason);
}

QWidget* OrvelMenu::makeContent(QMenu& menu, QAction* selected, QWidget* parent)
{
    const QPointer<OrvelMenu> engine(this);
    return new MenuContentView(
        menu, selected,
        [engine] {
            if (engine) {
                engine->back();
            }
        },
        [engine] {
            if (engine) {
                engine->close();
            }
        },
        [engine](QAction* action) {
            if (engine) {
                engine->choose(action);
            }
        },
        parent);
}

void OrvelMenu::choose(QAction* action)
{
    if (action && action->menu()) {
        replace(action->menu(), true);
        return;
    }
    // Closing comes before triggering, so the action's handlers find the popover gone and may open
    // a menu of their own. The pointer is guarded in case the action is deleted meanwhile, and the
    // callback is dropped because a choice is not a dismissal.
    const QPointer<QAction> chosen(action);
    dismissed_ = nullptr;
    close();
    if (chosen) {
        chosen->trigger();
    }
}

void OrvelMenu::popoverClosed(const MenuPopover* popover)
{
    // A popover this engine closed itself is no longer current when it reports.
    if (popover && popover == popover_) {
        close();
    }
}

QWidget* OrvelMenu::contentView() const
{
    return popover_ ? popover_->content() : nullptr;
}

QWidget* OrvelMenu::popover() const
{
    return popover_;
}

}  // namespace OrvelAppAppearance
