// The settings window on a desktop of two screens side by side (the primary one on the left).
#include "SettingsWindowParts.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(SettingsWindowScreens, OpensCentredOnTheScreenUnderThePointerThenStaysWhereItWas)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2) << "the test runs on two offscreen screens";
    ASSERT_EQ(QGuiApplication::primaryScreen(), screens[0]);
    const QRect right = screens[1]->availableGeometry();

    SettingsWindowParts parts;
    QCursor::setPos(right.center() + QPoint(300, 200));
    parts.window.show();
    QWidget* window = parts.window.window();
    ASSERT_NE(window, nullptr);
    // The height follows that screen too: 1200 - 80 is more than the window ever takes.
    EXPECT_EQ(window->size(), QSize(600, 880));
    // Centred there, give or take the frame the window system puts around it.
    EXPECT_TRUE(right.contains(window->frameGeometry())) << "on the screen under the pointer";
    EXPECT_LE((window->geometry().center() - right.center()).manhattanLength(), 6) << "centred on it";

    const QPoint placed = window->pos();
    window->close();
    QCursor::setPos(screens[0]->geometry().center());
    parts.window.show();
    EXPECT_EQ(window->pos(), placed) << "shown again where it was, wherever the pointer is";
}

}  // namespace
