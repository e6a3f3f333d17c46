/*
 * Drives the applier through dark, light and back to system on a live QApplication, reading the
 * application-wide style and palette after each step. The start-up values are noted before the
 * applier is made, since they are what system must bring back.
 */
#include <platform/QtAppearanceApplier.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

using platform::WindowAppearance;

TEST(QtAppearanceApplier, SwitchesBetweenLightDarkAndTheStartupLook)
{
    int argc = 1;
    // QApplication keeps references to argc and argv, so these must outlive it.
    char name[] = "appearance";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // A start-up look other than Fusion, so that returning to it shows.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    const QString startupStyle = QApplication::style()->name();
    const QPalette startupPalette = QApplication::palette();

    ASSERT_EQ(startupStyle, u"windows");
    platform::QtAppearanceApplier applier;
    EXPECT_EQ(applier.current(), WindowAppearance::system);
    EXPECT_EQ(applier.startupPalette(), startupPalette);

    applier.apply(WindowAppearance::dark);
    EXPECT_EQ(applier.current(), WindowAppearance::dark);
    EXPECT_EQ(QApplication::style()->name(), u"fusion");
    // Lightness runs from 0 to 255: the gap between 96 and 160 keeps mid-greys from passing as
    // dark or light, without fixing exact colours.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 96);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 160);

    applier.apply(WindowAppearance::light);
    EXPECT_EQ(QApplication::style()->name(), u"fusion");
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 160);
    EXPECT_LT(QApplication::palette().color(QPalette::WindowText).lightness(), 96);

    applier.apply(WindowAppearance::system);
    EXPECT_EQ(applier.current(), WindowAppearance::system);
    EXPECT_EQ(QApplication::style()->name(), startupStyle);
    EXPECT_EQ(QApplication::palette(), startupPalette);
}
