/*
 * Exercises the popover menu that stands in for native QMenu popups, from the shared engine
 * through single rows to the popup button and the tray icon menu. Tests hand a QMenu to the
 * engine, send keys or hover events to the widgets it builds, and read back rows, highlight and
 * callbacks. The engine is one object for the whole process, so a popover left open would reach
 * into the next test; the fixture closes it each time. Closing by Escape, Left or another menu
 * reports a dismissal, while choosing a row does not.
 */
#include <OrvelAppAppearance/OrvelMenu.h>
#include <OrvelAppAppearance/OrvelMenuRow.h>
#include <OrvelAppAppearance/OrvelPopupButton.h>
#include <OrvelAppAppearance/OrvelStatusMenu.h>

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

using namespace OrvelAppAppearance;

namespace {

OrvelMenu& engine()
{
    return OrvelMenu::shared();
}

// The content view is looked up for each key, since the key before may have closed the popover. A
// failed ASSERT here ends only this helper and not the calling test.
void press(Qt::Key key)
{
    QWidget* content = engine().contentView();
    ASSERT_NE(content, nullptr);
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(content, &event);
}

// Rows come in menu order, without separators and hidden actions. The pointers belong to the
// popover, so the tests fetch them again after a step that may rebuild it.
std::vector<OrvelMenuRow*> rows()
{
    QWidget* content = engine().contentView();
    if (!content) {
        return {};
    }
    const auto found = content->findChildren<OrvelMenuRow*>(Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

// The index counts rows only, so a separator does not shift it; -1 means that no row is
// highlighted.
int focusedRow()
{
    const auto all = rows();
    for (std::size_t index = 0; index < all.size(); ++index) {
        if (all[index]->isMenuHighlighted()) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// Deleted popovers go on the next turn; count the popups that are really there.
int openPopups()
{
    // Without this, popovers already released but not yet destroyed could still be in the list of
    // top-level windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        count += widget->windowType() == Qt::Popup && widget->isVisible();
    }
    return count;
}

const QRect anchor(300, 0, 40, 24);

class PopoverMenu : public ::testing::Test {
protected:
    // Runs after the test body, so a menu still open here belongs to a QMenu that has already been
    // destroyed, and the engine has to cope with that.
    void TearDown() override
    {
        engine().close();
        EXPECT_EQ(openPopups(), 0);
    }

    // Dismissal callbacks may still run when the fixture closes the engine, after the test's
    // own locals are gone.
    std::vector<QString> order;
};

TEST_F(PopoverMenu, EmptyMenuIgnoresEveryKeyButEscape)
{
    QMenu menu;
    int dismissed = 0;
    engine().show(&menu, anchor, nullptr, [&dismissed] { ++dismissed; });
    ASSERT_NE(engine().contentView(), nullptr);
    // The height of 16 is just the padding, 8 above and 8 below the missing rows.
    EXPECT_EQ(engine().contentView()->size(), QSize(240, 16));
    EXPECT_TRUE(rows().empty());
    // Left belongs in this list: it closes a top-level menu that has rows to choose from, but not
    // one without any.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Return}) {
        press(key);
    }
    EXPECT_NE(engine().contentView(), nullptr);
    EXPECT_EQ(dismissed, 0);
    press(Qt::Key_Escape);
    EXPECT_EQ(engine().contentView(), nullptr);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(PopoverMenu, AllDisabledRowsIgnoreArrowsReturnAndLeft)
{
    QMenu menu;
    menu.addAction(QStringLiteral("One"))->setEnabled(false);
    menu.addAction(QStringLiteral("Two"))->setEnabled(false);
    int dismissed = 0;
    engine().show(&menu, anchor, nullptr, [&dismissed] { ++dismissed; });
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Return, Qt::Key_Space}) {
        press(key);
    }
    EXPECT_EQ(rows().size(), 2u);
    // Down and Up find no row they may stop on, so the highlight stays off and Return has nothing
    // to choose.
    EXPECT_EQ(focusedRow(), -1);
    EXPECT_EQ(dismissed, 0);
    press(Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(PopoverMenu, RowsAndSeparatorsAreDirectChildrenOfTheContent)
{
    QMenu menu;
    menu.addAction(QStringLiteral("&Open"));
    menu.addSeparator();
    // A hidden action gets neither a row nor a gap, as the positions below show.
    menu.addAction(QStringLiteral("Hidden"))->setVisible(false);
    menu.addAction(QStringLiteral("Quit"));
    engine().show(&menu, anchor);
    QWidget* content = engine().contentView();
    const auto all = rows();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->geometry(), QRect(8, 8, content->width() - 16, 34));
    // The first row spans 8 to 42 and the separator takes 12, so the second row starts at 54. It
    // ends at 88, and the bottom padding of 8 gives the height of 96 checked below.
    EXPECT_EQ(all[1]->geometry(), QRect(8, 54, content->width() - 16, 34));
    const auto lines = content->findChildren<QFrame*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0]->geometry(), QRect(16, 47, content->width() - 32, 1));
    EXPECT_EQ(content->height(), 96);
    // Keyboard focus stays with the content, which handles the keys for all rows; a row taking
    // focus by Tab would draw them away from it.
    EXPECT_FALSE(all[0]->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(QApplication::focusWidget(), content);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(content);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::PopupMenu);
    // Assistive technology counts just the two rows, not the separator, and gets the name without
    // the mnemonic's ampersand.
    ASSERT_EQ(accessible->childCount(), 2);
    EXPECT_EQ(accessible->child(0)->role(), QAccessible::MenuItem);
    EXPECT_EQ(accessible->child(0)->text(QAccessible::Name), QStringLiteral("Open"));
    EXPECT_EQ(accessible->indexOfChild(accessible->child(1)), 1);
}

TEST_F(PopoverMenu, SubmenuOpensInPlaceAndLeftReturns)
{
    QMenu menu;
    menu.addAction(QStringLiteral("First"));
    QMenu* more = menu.addMenu(QStringLiteral("More"));
    QAction* deep = more->addAction(QStringLiteral("Deep"));
    int dismissed = 0;
    int chosen = 0;
    QObject::connect(deep, &QAction::triggered, [&chosen] { ++chosen; });
    engine().show(&menu, anchor, nullptr, [&dismissed] { ++dismissed; });
    QWidget* popover = engine().popover();

    // The first Down lands on First, the second on More, and Return then opens the submenu instead
    // of choosing.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    // The same popover widget shows the submenu, so moving between levels neither closes a window
    // nor reports a dismissal.
    EXPECT_EQ(engine().popover(), popover);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0]->action(), deep);
    EXPECT_EQ(focusedRow(), -1);

    // Going back builds the parent's rows again with none highlighted, not even the one that led
    // into the submenu.
    press(Qt::Key_Left);
    ASSERT_EQ(rows().size(), 2u);
    EXPECT_EQ(focusedRow(), -1);
    EXPECT_EQ(dismissed, 0);

    // At the top level there is nowhere to go back to, so Left closes the menu and counts as a
    // dismissal.
    press(Qt::Key_Left);
    EXPECT_EQ(engine().popover(), nullptr);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(chosen, 0);
}

TEST_F(PopoverMenu, ReturnAndSpaceChooseTheFocusedRowOnceAfterClosing)
{
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        QMenu menu;
        // A disabled first row, so that a single Down has to pass over it and land on index 1.
        menu.addAction(QStringLiteral("Off"))->setEnabled(false);
        QAction* on = menu.addAction(QStringLiteral("On"));
        int dismissed = 0;
        int triggered = 0;
        bool closedFirst = false;
        QObject::connect(on, &QAction::triggered, [&] {
            ++triggered;
            // Read inside the slot: the popover has to be gone before the action fires, so that a
            // handler can open a window or another menu of its own.
            closedFirst = engine().popover() == nullptr;
        });
        engine().show(&menu, anchor, nullptr, [&dismissed] { ++dismissed; });
        press(Qt::Key_Down);
        EXPECT_EQ(focusedRow(), 1);
        press(key);
        EXPECT_EQ(triggered, 1);
        EXPECT_TRUE(closedFirst);
        // The dismissal callback stands for leaving without a choice, so it must not run here.
        EXPECT_EQ(dismissed, 0);
        EXPECT_EQ(openPopups(), 0);
    }
}

TEST_F(PopoverMenu, ReturnWithNothingFocusedDoesNothing)
{
    QMenu menu;
    int triggered = 0;
    QObject::connect(menu.addAction(QStringLiteral("One")), &QAction::triggered, [&triggered] { ++triggered; });
    // No callback is passed, because the menu stays open until the fixture closes it, when this
    // test's locals no longer exist.
    engine().show(&menu, anchor);
    press(Qt::Key_Return);
    EXPECT_EQ(triggered, 0);
    EXPECT_NE(engine().popover(), nullptr);
}

TEST_F(PopoverMenu, SelectedActionIsMarkedAndFocused)
{
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    QAction* two = menu.addAction(QStringLiteral("Two"));
    engine().show(&menu, anchor, two);
    // The marked row has the highlight from the start, without a key being pressed.
    EXPECT_EQ(focusedRow(), 1);
    EXPECT_TRUE(rows()[1]->isSelected());
    EXPECT_FALSE(rows()[0]->isSelected());
}

TEST_F(PopoverMenu, HoveringARowMovesTheKeyboardFocusThereButNotOntoADisabledRow)
{
    QMenu menu;
    for (const char* title : {"One", "Two", "Three", "Four"}) {
        menu.addAction(QString::fromLatin1(title));
    }
    menu.actions()[2]->setEnabled(false);
    engine().show(&menu, anchor);
    // Sends the event directly to the row, so the real pointer is neither moved nor needed.
    const auto hover = [](OrvelMenuRow* row) {
        QEnterEvent enter(QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)), row->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(row, &enter);
    };
    hover(rows()[1]);
    EXPECT_EQ(focusedRow(), 1);
    hover(rows()[2]);
    EXPECT_EQ(focusedRow(), 1) << "a disabled row takes no focus";
    // The keyboard goes on from where the mouse left the focus.
    press(Qt::Key_Down);
    // Down from index 1 skips the disabled row at 2 and stops at 3.
    EXPECT_EQ(focusedRow(), 3);
}

TEST_F(PopoverMenu, ShowingAnotherMenuDismissesTheFirst)
{
    QMenu first;
    QMenu second;
    second.addAction(QStringLiteral("Second"));
    engine().show(&first, anchor, nullptr, [this] {
        // Records what the engine looks like during the callback: the first popover must be gone
        // already and the second not yet open.
        order.push_back(engine().popover() ? QStringLiteral("still open") : QStringLiteral("first dismissed"));
    });
    // This callback runs only when the fixture closes the engine, so it may touch the fixture's
    // member but no local of the test.
    engine().show(&second, anchor, nullptr, [this] { order.push_back(QStringLiteral("second dismissed")); });
    // One entry only: the second menu has not been dismissed at this point.
    EXPECT_EQ(order, std::vector<QString>{QStringLiteral("first dismissed")});
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(openPopups(), 1);
}

TEST_F(PopoverMenu, ShowingFromADismissalCallbackLeavesOnePopover)
{
    QMenu first;
    QMenu fromCallback;
    QMenu second;
    second.addAction(QStringLiteral("Second"));
    int callbackDismissed = 0;
    // Runs in the middle of the show call for second, which has to dismiss the menu opened here as
    // well before it puts up its own. Otherwise two popovers would remain.
    engine().show(&first, anchor, nullptr, [&] {
        engine().show(&fromCallback, anchor, nullptr, [&callbackDismissed] { ++callbackDismissed; });
    });
    engine().show(&second, anchor);
    EXPECT_EQ(openPopups(), 1);
    EXPECT_EQ(callbackDismissed, 1);
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0]->title(), QStringLiteral("Second"));
}

TEST_F(PopoverMenu, ASubmenuTallerThanTheRoomBelowStaysOnScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QMenu menu;
    QMenu* tall = menu.addMenu(QStringLiteral("Tall"));
    // Leaves the submenu short enough for the screen but too tall for the room under the anchor.
    // With 1080 pixels that is 30 rows, or 30 * 34 + 16 = 1036 high, while the anchor a third of
    // the way down leaves fewer than 700 below it.
    const int count = (screen.height() - 40) / 34;
    for (int index = 0; index < count; ++index) {
        tall->addAction(QStringLiteral("Item %1").arg(index));
    }
    engine().show(&menu, QRect(screen.center().x(), screen.top() + screen.height() / 3, 40, 24));
    EXPECT_TRUE(screen.contains(engine().popover()->geometry()));
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    ASSERT_EQ(rows().size(), static_cast<std::size_t>(count));
    // Opening the submenu enlarges the popover in place, so it also has to move up to stay within
    // the screen.
    EXPECT_TRUE(screen.contains(engine().popover()->geometry()))
        << engine().popover()->geometry().top() << " " << engine().popover()->geometry().bottom();
    EXPECT_EQ(engine().popover()->size(), engine().contentView()->size());
}

TEST_F(PopoverMenu, ARowOutlivingItsActionKeepsItsTitleAndTriggersNothing)
{
    QMenu menu;
    auto* action = new QAction(QStringLiteral("Gone"), &menu);
    menu.addAction(action);
    int dismissed = 0;
    engine().show(&menu, anchor, nullptr, [&dismissed] { ++dismissed; });
    OrvelMenuRow* row = rows().at(0);
    delete action;
    // The menu lost its action, but the row built from it is still on screen.
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(row->action(), nullptr);
    EXPECT_EQ(row->title(), QStringLiteral("Gone"));
    row->click();
    // The click still closes the menu as a choice would, hence no dismissal either, though there
    // is no action left to trigger.
    EXPECT_EQ(engine().popover(), nullptr);
    EXPECT_EQ(dismissed, 0);
}

TEST_F(PopoverMenu, PopupButtonChoosesOnceHoweverOftenItOpened)
{
    QMenu menu;
    QAction* small = menu.addAction(QStringLiteral("Small"));
    QAction* medium = menu.addAction(QStringLiteral("Medium"));
    menu.addAction(QStringLiteral("Large"));
    // Declared after the menu, so the button is destroyed first and never holds a menu that is
    // gone.
    OrvelPopupButton button;
    button.setMenu(&menu);
    // With nothing chosen yet, the first action counts as selected.
    EXPECT_EQ(button.selectedAction(), small);
    int chosen = 0;
    QObject::connect(&button, &OrvelPopupButton::chosen, [&chosen] { ++chosen; });

    // Opening and escaping three times must leave nothing behind. If each opening added its own
    // handler, the single choice below would be reported more than once.
    for (int opening = 0; opening < 3; ++opening) {
        button.performClick();
        EXPECT_TRUE(button.isExpanded());
        EXPECT_EQ(focusedRow(), 0);
        EXPECT_TRUE(rows()[0]->isSelected());
        press(Qt::Key_Escape);
        EXPECT_FALSE(button.isExpanded());
    }
    button.performClick();
    // Opening puts the highlight on the selected row, index 0, so one Down reaches Medium.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(button.selectedAction(), medium);
    EXPECT_EQ(button.title(), QStringLiteral("Medium"));
    EXPECT_FALSE(button.isExpanded());
    EXPECT_EQ(button.sizeHint().height(), 30);
    EXPECT_GE(button.sizeHint().width(), 110);

    // Assistive technology opens it as a press would, and sees it expanded.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(engine().popover(), nullptr);
    EXPECT_TRUE(accessible->state().expanded);
    // Closed through the engine and not by the button, which must still notice and report itself
    // as collapsed.
    engine().close();
    EXPECT_FALSE(accessible->state().expanded);

    button.setEnabled(false);
    button.performClick();
    EXPECT_EQ(engine().popover(), nullptr);
}

TEST(MenuRow, ADisabledRowNeitherHighlightsNorChooses)
{
    QAction action(QStringLiteral("Off"));
    action.setEnabled(false);
    int chosen = 0;
    int hovered = 0;
    // The row stands alone here, without a popover, and reports choices through the callback it
    // was given.
    OrvelMenuRow row(&action, false, [&chosen](QAction*) { ++chosen; });
    row.hovered = [&hovered] { ++hovered; };
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&row, &enter);
    row.click();
    EXPECT_FALSE(row.isMenuHighlighted());
    EXPECT_EQ(hovered, 0);
    EXPECT_EQ(chosen, 0);

    // Enabled again, the same row highlights under the mouse and loses it on leaving, even
    // when the keyboard had put it there.
    action.setEnabled(true);
    QApplication::sendEvent(&row, &enter);
    EXPECT_TRUE(row.isMenuHighlighted());
    EXPECT_EQ(hovered, 1);
    row.setMenuHighlighted(true);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&row, &leave);
    EXPECT_FALSE(row.isMenuHighlighted());
    // Choosing depends on the action being enabled, not on the highlight, which has just been
    // cleared.
    row.click();
    EXPECT_EQ(chosen, 1);
}

TEST(StatusMenu, BindingsFollowTheirTrayIcons)
{
    // Expects that no tray icon is bound yet, so tests in this process must not leave a binding
    // behind.
    EXPECT_FALSE(OrvelStatusMenu::presentForAudit(anchor));
    EXPECT_EQ(engine().popover(), nullptr);

    QMenu menu;
    menu.addAction(QStringLiteral("Pause"));
    int updates = 0;
    QObject::connect(&menu, &QMenu::aboutToShow, [&updates] { ++updates; });
    auto tray = std::make_unique<QSystemTrayIcon>();
    OrvelStatusMenu::attach(tray.get(), &menu);
    EXPECT_EQ(OrvelStatusMenu::menu(tray.get()), &menu);
    // The tray icon itself gets no context menu; otherwise Qt would offer the native one besides
    // the popover.
    EXPECT_EQ(tray->contextMenu(), nullptr);

    EXPECT_TRUE(OrvelStatusMenu::presentForAudit(anchor));
    // The QMenu is never shown itself, yet aboutToShow has to fire on each opening, since owners
    // use it to bring their entries up to date.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(rows().size(), 1u);
    // Asking again while the menu is open replaces the popover: the signal fires a second time,
    // but only one popup remains.
    emit tray->activated(QSystemTrayIcon::Context);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(openPopups(), 1);
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(updates, 2);

    // Removing the binding also closes the popover that is showing its menu.
    OrvelStatusMenu::detach(tray.get());
    EXPECT_EQ(engine().popover(), nullptr);
    EXPECT_EQ(OrvelStatusMenu::menu(tray.get()), nullptr);

    OrvelStatusMenu::attach(tray.get(), &menu);
    // Destroying the tray icon without detaching it must drop the binding too, so that no later
    // call reaches a dead icon.
    tray.reset();
    EXPECT_FALSE(OrvelStatusMenu::presentForAudit(anchor));
}

}  // namespace
