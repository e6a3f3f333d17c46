// The tray icon's popover on a real X server, with trayer as the tray host. There is no
// session bus here, so the toolkit docks its icon through XEmbed.
#include <OrvelAppAppearance/OrvelMenu.h>
#include <OrvelAppAppearance/OrvelStatusMenu.h>

#include <EventLoopWait.h>
#include <Trayer.h>
#include <XTestKeyboard.h>

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace OrvelAppAppearance;
using pellix::testing::processEventsUntil;
using pellix::testing::Trayer;

namespace {

// Before the application object exists: without a bus the toolkit cannot ask for a
// notifier-item host and takes the XEmbed tray.
[[maybe_unused]] const bool noSessionBus = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pellix-no-bus");
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}();

bool trayHostRuns(xcb_connection_t* connection)
{
    const char name[] = "_NET_SYSTEM_TRAY_S0";
    auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom) {
        return false;
    }
    auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool runs = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return runs;
}

class TrayPopover : public ::testing::Test {
protected:
    void SetUp() override
    {
        menu_.addAction(QStringLiteral("Off"))->setEnabled(false);
        menu_.addAction(QStringLiteral("First"));
        QAction* second = menu_.addAction(QStringLiteral("Second"));
        QObject::connect(second, &QAction::triggered, [this] { ++secondChosen_; });
    }

    void TearDown() override
    {
        OrvelMenu::shared().close();
        tray_.reset();
    }

    // Docks a tray icon bound to the menu and waits for its place in the tray (trayer stands
    // at the right end of its edge; before docking the icon's window sits at the origin).
    void dock(const char* edge)
    {
        trayer_ = std::make_unique<Trayer>(edge);
        ASSERT_TRUE(trayer_->running());
        ASSERT_TRUE(processEventsUntil([this] { return trayHostRuns(input_.connection()); }, 10000));
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::darkCyan);
        tray_ = std::make_unique<QSystemTrayIcon>(QIcon(pixmap));
        OrvelStatusMenu::attach(tray_.get(), &menu_);
        tray_->show();
        ASSERT_TRUE(processEventsUntil([this] { return Trayer::showsIconAt(tray_->geometry(), screen()); }, 10000))
            << "waited for the icon on show at the right of the tray";
    }

    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }

    void press(QPoint at, std::uint8_t button)
    {
        input_.movePointer(at.x(), at.y());
        input_.pressButton(button);
    }

    // Returns once the application has seen the button go up.
    bool release(std::uint8_t button)
    {
        input_.releaseButton(button);
        return processEventsUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; });
    }

    void click(QPoint at, std::uint8_t button)
    {
        press(at, button);
        release(button);
    }

    QWidget* openPopover()
    {
        QWidget* popover = nullptr;
        processEventsUntil([&popover] {
            popover = OrvelMenu::shared().popover();
            return popover && popover->isVisible();
        });
        return popover;
    }

    bool popoverGone()
    {
        return processEventsUntil([] { return OrvelMenu::shared().popover() == nullptr; });
    }

    pellix::testing::XTestKeyboard input_;
    QMenu menu_;
    int secondChosen_ = 0;
    std::unique_ptr<Trayer> trayer_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

TEST_F(TrayPopover, LeftAndRightClicksOpenTheSamePopoverBelowTheIcon)
{
    ASSERT_NO_FATAL_FAILURE(dock("top"));
    const QRect icon = tray_->geometry();
    QRect first;
    for (std::uint8_t button : {1, 3}) {
        // The press opens it; the release of that click leaves it open.
        press(icon.center(), button);
        QWidget* popover = openPopover();
        ASSERT_NE(popover, nullptr) << "button " << int(button);
        ASSERT_TRUE(release(button));
        ASSERT_EQ(OrvelMenu::shared().popover(), popover);
        ASSERT_TRUE(popover->isVisible());
        const QRect frame = popover->geometry();
        EXPECT_GE(frame.top(), icon.bottom());
        EXPECT_LE(frame.top(), icon.bottom() + 8);
        EXPECT_TRUE(screen().contains(frame));
        if (first.isNull()) {
            first = frame;
        } else {
            EXPECT_EQ(frame, first);
        }
        input_.type(XK_Escape);
        ASSERT_TRUE(popoverGone());
    }
}

TEST_F(TrayPopover, KeyboardChoosesTheSecondEnabledActionOnce)
{
    ASSERT_NO_FATAL_FAILURE(dock("top"));
    click(tray_->geometry().center(), 1);
    ASSERT_NE(openPopover(), nullptr);
    input_.type(XK_Down);
    input_.type(XK_Down);
    input_.type(XK_Return);
    ASSERT_TRUE(popoverGone());
    EXPECT_EQ(secondChosen_, 1);
}

TEST_F(TrayPopover, AClickOutsideClosesItAndRunsTheCallbackOnce)
{
    ASSERT_NO_FATAL_FAILURE(dock("top"));
    int dismissed = 0;
    OrvelMenu::shared().show(&menu_, tray_->geometry(), nullptr, [&dismissed] { ++dismissed; });
    ASSERT_NE(openPopover(), nullptr);
    click(QPoint(screen().left() + 40, screen().center().y()), 1);
    ASSERT_TRUE(popoverGone());
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(secondChosen_, 0);
}

TEST_F(TrayPopover, OnTheBottomEdgeItOpensAbove)
{
    ASSERT_NO_FATAL_FAILURE(dock("bottom"));
    const QRect icon = tray_->geometry();
    click(icon.center(), 1);
    QWidget* popover = openPopover();
    ASSERT_NE(popover, nullptr);
    EXPECT_LE(popover->geometry().bottom(), icon.top());
    EXPECT_TRUE(screen().contains(popover->geometry()));
}

}  // namespace
