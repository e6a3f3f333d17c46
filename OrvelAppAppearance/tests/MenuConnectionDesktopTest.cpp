// A popover asks what it needs of the X server on the toolkit's own connection: showing the
// first one opens no connection of its own. Alone in its process, so that no earlier popover
// has shown before.
#include <OrvelAppAppearance/OrvelMenu.h>

#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace {

[[maybe_unused]] const bool onX11 = [] {
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}();

// The sockets this process holds open.
int openSockets()
{
    int sockets = 0;
    std::error_code error;
    for (const auto& descriptor : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        sockets += std::filesystem::read_symlink(descriptor.path(), unreadable).string().rfind("socket:", 0) == 0;
    }
    return sockets;
}

TEST(MenuConnection, ThePopoverOpensNoConnectionOfItsOwn)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    QCoreApplication::processEvents();
    const int before = openSockets();
    ASSERT_GT(before, 0) << "the toolkit's own connection";
    OrvelAppAppearance::OrvelMenu::shared().show(&menu, QRect(100, 0, 40, 24));
    ASSERT_NE(OrvelAppAppearance::OrvelMenu::shared().popover(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(openSockets(), before);
    OrvelAppAppearance::OrvelMenu::shared().close();
}

}  // namespace
