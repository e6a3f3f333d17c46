/*
 * Checks the menu builders, the application-wide key filter and the menu icon against real Qt
 * objects. The menu tests pass in callbacks that append a name to a shared log, then trigger items
 * or send key combinations and compare the log, which proves both the wiring and the order. The
 * dispatch tests install the filter on the application and send presses to a counting widget, so a
 * press shows up either in the widget or in the log. The icon tests render at fixed sizes and
 * sample single pixels. Widgets and qApp are used throughout, so a QApplication has to exist
 * before the tests run.
 */
#include <Zintor/ApplicationMenus.h>
#include <Zintor/KeyEquivalentDispatcher.h>
#include <Zintor/RabbitMenuIcon.h>

#include <OrvelAppAppearance/KeyEquivalents.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using OrvelAppAppearance::performKeyEquivalent;

namespace {

// The callbacks capture this, so a Calls object has to stay at its address and outlive every menu
// built from its actions.
struct Calls {
    std::vector<std::string> log;
    Zintor::MenuActions actions()
    {
        // The actions are filled in by position. Two swapped callbacks would still compile and
        // show up only as a wrong name in the log.
        return {[this] { log.push_back("showSettings"); }, [this] { log.push_back("toggleEnabled"); },
                [this] { log.push_back("checkForUpdates"); }, [this] { log.push_back("quit"); }};
    }
};

QKeySequence ctrl(Qt::Key key, Qt::KeyboardModifiers more = {})
{
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, key));
}

TEST(StatusMenu, ListsFiveEntriesWithOnlyQuitOnAKey)
{
    Calls calls;
    const Zintor::StatusMenu status = Zintor::buildStatusMenu(calls.actions(), true);
    const QList<QAction*> items = status.menu->actions();
    // Stops the test on a wrong count, because the loop below uses the item index to read from the
    // five titles.
    ASSERT_EQ(items.size(), 5);
    const QStringList titles = {QStringLiteral("打开 Pellix"), QStringLiteral("暂停 / 恢复切换"),
                                QStringLiteral("检查更新…"), QString(), QStringLiteral("退出 Pellix")};
    for (int index = 0; index < items.size(); ++index) {
        // Index 3 is the separator, which has an empty title and no key. Index 4 is the only entry
        // expected to carry a shortcut, Ctrl+Q.
        EXPECT_EQ(items[index]->isSeparator(), index == 3);
        EXPECT_EQ(items[index]->text(), titles[index]);
        EXPECT_EQ(items[index]->shortcut(), index == 4 ? ctrl(Qt::Key_Q) : QKeySequence());
    }
    // Compares pointers: the handle has to be the second entry itself, so that a check mark set
    // through it shows in the menu.
    EXPECT_EQ(status.enabledItem, items[1]);

    const char* expected[] = {"showSettings", "toggleEnabled", "checkForUpdates", "quit"};
    for (QAction* item : items) {
        if (!item->isSeparator())
            item->trigger();
    }
    // The whole log is compared, so a callback that fires twice, not at all or out of order fails
    // as well.
    EXPECT_EQ(calls.log, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

TEST(StatusMenu, ThePauseItemIsCheckedWhileSwitchingIsOnAndFlipsBeforeItsActionRuns)
{
    for (const bool enabled : {false, true}) {
        // Stays empty until the callback runs. An empty optional equals neither true nor false, so
        // a callback that never ran fails in both rounds.
        std::optional<bool> markSeen;
        // Declared before the callback, which captures it by reference, and filled in once the
        // menu exists. It is null until then, so the callback may not run while the menu is being
        // built.
        QAction* item = nullptr;
        Zintor::MenuActions actions;
        actions.toggleEnabled = [&] { markSeen = item->isChecked(); };
        const Zintor::StatusMenu status = Zintor::buildStatusMenu(actions, enabled);
        item = status.enabledItem;
        EXPECT_TRUE(item->isCheckable());
        EXPECT_EQ(item->isChecked(), enabled);
        item->trigger();
        // Qt flips a checkable action before it emits triggered. Starting from false, the callback
        // sees true, and starting from true it sees false.
        EXPECT_EQ(markSeen, !enabled);
    }
}

TEST(MainMenu, HoldsPellixThenEditAndWindow)
{
    Calls calls;
    const std::unique_ptr<QMenu> mainMenu = Zintor::buildMainMenu(calls.actions());
    const QList<QAction*> top = mainMenu->actions();
    // The first three entries are read by index below; further ones are allowed.
    ASSERT_GE(top.size(), 3);
    // A submenu's title is the text of its item in this toolkit: the item reads "Pellix".
    EXPECT_EQ(top[0]->text(), QStringLiteral("Pellix"));
    // An item without a submenu gives null here, hence the assertion before the first use.
    QMenu* pellix = top[0]->menu();
    ASSERT_NE(pellix, nullptr);
    EXPECT_EQ(pellix->title(), QStringLiteral("Pellix"));
    const QList<QAction*> items = pellix->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("设置…"));
    EXPECT_EQ(items[0]->shortcut(), ctrl(Qt::Key_Comma));
    EXPECT_EQ(items[1]->text(), QStringLiteral("检查更新…"));
    EXPECT_TRUE(items[1]->shortcut().isEmpty());
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("退出 Pellix"));
    EXPECT_EQ(items[3]->shortcut(), ctrl(Qt::Key_Q));
    // The kit's Edit and Window menus follow, each a submenu.
    EXPECT_TRUE(top[1]->menu() && top[2]->menu());
}

TEST(MainMenu, KeyEquivalentsReachTheirActions)
{
    Calls calls;
    const std::unique_ptr<QMenu> mainMenu = Zintor::buildMainMenu(calls.actions());
    // Gives Ctrl+W a visible window to close. Closing only hides this widget, since it is not set
    // to delete itself on close, so its visibility can still be read afterwards.
    QWidget window;
    window.setWindowTitle(QStringLiteral("设置"));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(window.isVisible());

    EXPECT_TRUE(performKeyEquivalent(*mainMenu, ctrl(Qt::Key_Comma)));
    EXPECT_TRUE(performKeyEquivalent(*mainMenu, ctrl(Qt::Key_Q)));
    // No entry has Ctrl+K, so the answer is false and the log keeps just the two names from above.
    EXPECT_FALSE(performKeyEquivalent(*mainMenu, ctrl(Qt::Key_K)));
    EXPECT_EQ(calls.log, (std::vector<std::string>{"showSettings", "quit"}));

    // Close Window closes the window and nothing else.
    EXPECT_TRUE(performKeyEquivalent(*mainMenu, ctrl(Qt::Key_W)));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(calls.log.size(), 2u);
}

// A key press sent by the program goes through the toolkit's shortcut override first, as
// a typed one does.
class KeyDispatch : public ::testing::Test {
protected:
    KeyDispatch() : mainMenu(Zintor::buildMainMenu(calls.actions())), dispatcher(*mainMenu)
    {
        // A filter on the application object sees events for the widgets of this thread before
        // they do, so it needs no link to any single window.
        qApp->installEventFilter(&dispatcher);
    }
    // Taken off before the members are destroyed, so later tests in this process get their keys
    // unfiltered.
    ~KeyDispatch() override { qApp->removeEventFilter(&dispatcher); }

    // A focused widget that counts the key presses it is given.
    class Field final : public QWidget {
    public:
        using QWidget::QWidget;
        int presses = 0;

    protected:
        void keyPressEvent(QKeyEvent* event) override
        {
            ++presses;
            // An accepted press is not passed on to the parent window.
            event->accept();
        }
    };

    // Whether the press reached the widget.
    static bool type(Field& field, QKeyCombination key)
    {
        // The event can live on the stack because sendEvent delivers it before returning, which
        // also makes the count final by the time it is compared.
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        const int before = field.presses;
        QCoreApplication::sendEvent(&field, &press);
        return field.presses != before;
    }

    // The order of these members matters: the menu's callbacks point into calls, and the
    // dispatcher is built from the menu. Destruction runs the other way round.
    Calls calls;
    std::unique_ptr<QMenu> mainMenu;
    Zintor::KeyEquivalentDispatcher dispatcher;
};

TEST_F(KeyDispatch, CtrlCombinationsInAPellixWindowGoToTheMainMenuOnce)
{
    QWidget window;
    // The window owns the field as its parent and deletes it.
    auto* field = new Field(&window);
    window.show();

    // False means the press was taken before the widget got it. The one-entry log then shows that
    // the action did not run once for the override and again for the press.
    EXPECT_FALSE(type(*field, QKeyCombination(Qt::ControlModifier, Qt::Key_Comma)));
    EXPECT_EQ(calls.log, std::vector<std::string>{"showSettings"});
    // Not an equivalent of the menu, or no Ctrl: the widget has it.
    EXPECT_TRUE(type(*field, QKeyCombination(Qt::NoModifier, Qt::Key_X)));
    EXPECT_TRUE(type(*field, QKeyCombination(Qt::ControlModifier, Qt::Key_K)));
    EXPECT_TRUE(type(*field, QKeyCombination(Qt::AltModifier, Qt::Key_Q)));
    EXPECT_EQ(calls.log, std::vector<std::string>{"showSettings"});
}

TEST_F(KeyDispatch, ThePanelAndPopoversKeepTheirKeys)
{
    for (const Qt::WindowType type : {Qt::Tool, Qt::Popup}) {
        QWidget window(nullptr, type);
        auto* field = new Field(&window);
        window.show();
        // Ctrl+Q is a real equivalent of the main menu, so it is the window type that lets the
        // press through. The explicit this is needed because the loop variable hides the method of
        // the same name.
        EXPECT_TRUE(this->type(*field, QKeyCombination(Qt::ControlModifier, Qt::Key_Q)));
        window.hide();
    }
    EXPECT_TRUE(calls.log.empty());
}

// Design points measured from the top left: the head's middle, both eyes, two corners.
TEST(RabbitMenuIcon, IsAMaskOpaqueOnTheHeadAndClearInTheEyes)
{
    // The three channels differ, so a mix-up of red and blue would be noticed.
    const QColor color(10, 200, 30);
    // The eye points at 20 pixels are those at 40 halved and rounded down: (16, 23) becomes (8,
    // 11).
    struct Case {
        int pixels;
        QPoint head, leftEye, rightEye;
    } const cases[] = {
        {40, {20, 23}, {16, 23}, {24, 23}},
        {20, {10, 14}, {8, 11}, {12, 11}},
    };
    for (const Case& each : cases) {
        const QImage image = Zintor::RabbitMenuIcon::image(each.pixels, color);
        ASSERT_EQ(image.size(), QSize(each.pixels, each.pixels));
        const QColor head = image.pixelColor(each.head);
        EXPECT_EQ(head.alpha(), 255) << each.pixels;
        EXPECT_EQ(head.rgb(), color.rgb()) << each.pixels;
        if (each.pixels == 40) {
            for (const QPoint clear : {each.leftEye, each.rightEye})
                EXPECT_EQ(image.pixelColor(clear).alpha(), 0) << each.pixels;
        } else {
            // The small size only has to be less than half opaque at the eyes, while the large one
            // has to be fully clear there.
            for (const QPoint eye : {each.leftEye, each.rightEye})
                EXPECT_LT(image.pixelColor(eye).alpha(), 128) << each.pixels;
        }
        for (const QPoint corner : {QPoint(0, 0), QPoint(each.pixels - 1, each.pixels - 1)})
            EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << each.pixels;
    }
}

TEST(RabbitMenuIcon, TheEarsStandAboveTheHead)
{
    // y grows downwards in the image: the ears fill the upper part, left of and right of the
    // middle, and the gap between them stays clear.
    const QImage image = Zintor::RabbitMenuIcon::image(40, Qt::black);
    // The middle column is x = 20, so these samples lie 9 pixels to its left and 5 to its right,
    // with the gap sampled on the column itself.
    EXPECT_EQ(image.pixelColor(11, 10).alpha(), 255);
    EXPECT_EQ(image.pixelColor(25, 10).alpha(), 255);
    EXPECT_EQ(image.pixelColor(20, 8).alpha(), 0);
}

}  // namespace
