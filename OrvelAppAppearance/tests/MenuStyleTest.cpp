/*
 * Checks the style that gives ordinary Qt menus their own row look, from its installation to the
 * pixels it draws. OrvelMenuStyle::install() acts on the whole application and stays in force, so
 * the tests call it themselves and rely on repeated calls adding nothing. Sizes are read from
 * menus that are polished but not shown; the last two tests compare rendered images instead. Light
 * and dark are switched through the applier, which is application-wide as well.
 */
#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/OrvelMenuStyle.h>

#include <platform/QtAppearanceApplier.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionMenuItem>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace OrvelAppAppearance;

namespace {

// Adds letters until the text measures at least the given width in the application font, so it can
// overshoot by up to one W. A width of 0 or less gives an empty string.
QString titleOfWidth(double width)
{
    const QFontMetricsF metrics(QGuiApplication::font());
    QString title;
    while (metrics.horizontalAdvance(title) < width) {
        title.append(u'W');
    }
    return title;
}

// Searches the whole object tree below qApp by name, so the count relies on the installed object
// keeping both that name and its place under the application.
int restylers()
{
    return static_cast<int>(qApp->findChildren<QObject*>(QStringLiteral("OrvelMenuStyle")).size());
}

TEST(MenuStyle, InstallsOnceAndRestylesMenusPolishedBefore)
{
    QMenu early;
    early.addAction(QStringLiteral("Early"));
    early.ensurePolished();
    // Taken before the first install(). Had the style been installed earlier in the process, this
    // menu would already carry it and the comparison below would see no change, so this test has
    // to come first.
    const QStyle* before = early.style();

    OrvelMenuStyle::install();
    OrvelMenuStyle::install();
    EXPECT_EQ(restylers(), 1);
    EXPECT_NE(early.style(), before);
    // The menu gets a style of its own while the application's stays in place, which is how other
    // widgets keep their look.
    EXPECT_NE(early.style(), QApplication::style());

    QMenu late;
    late.ensurePolished();
    EXPECT_EQ(late.style(), early.style());
}

TEST(MenuStyle, AMenuBarKeepsItsLookWhileItsMenusAreRestyled)
{
    OrvelMenuStyle::install();
    QMenuBar bar;
    QMenu* edit = bar.addMenu(QStringLiteral("Edit"));
    bar.ensurePolished();
    edit->ensurePolished();
    // QWidget::style() falls back to the application's style when a widget has none of its own, so
    // equality means the bar was left alone.
    EXPECT_EQ(bar.style(), QApplication::style());
    EXPECT_NE(edit->style(), QApplication::style());
}

TEST(MenuStyle, RowsAre34HighAndAsWideAsTheWidestTitleAllows)
{
    OrvelMenuStyle::install();
    struct Case {
        const char* name;
        std::function<void(QMenu&)> fill;
        int width;
    };
    // The width is the widest title plus 100, within 260 to 440, so a title of 500 reaches the
    // upper limit, hidden or not. The two shortcut cases start at that limit to show that a key
    // text, set as a shortcut or written after a tab, does not push the rows past it.
    const std::vector<Case> cases = {
        {"short titles", [](QMenu& menu) { menu.addAction(QStringLiteral("Open")); }, 260},
        {"a hidden 500-wide title",
         [](QMenu& menu) {
             menu.addAction(QStringLiteral("Open"));
             menu.addAction(titleOfWidth(500))->setVisible(false);
         },
         440},
        {"a shortcut item",
         [](QMenu& menu) {
             menu.addAction(titleOfWidth(500));
             menu.addAction(QStringLiteral("Quit"))->setShortcut(keySequence(QStringLiteral("q")));
         },
         440},
        {"a shortcut written after a tab",
         [](QMenu& menu) {
             menu.addAction(titleOfWidth(500));
             menu.addAction(QStringLiteral("&Undo\tCtrl+Z"));
         },
         440},
    };
    for (const Case& c : cases) {
        QMenu menu;
        c.fill(menu);
        // Polishing puts the style on the menu without showing it, so rows can be measured with no
        // window on screen.
        menu.ensurePolished();
        (void)menu.sizeHint();
        for (QAction* action : menu.actions()) {
            if (action->isVisible()) {
                EXPECT_EQ(menu.actionGeometry(action).size(), QSize(c.width, 34)) << c.name;
            }
        }
    }
}

// The fixed row leaves 28 points beside the title for a key text; this desktop's are longer
// ("Ctrl+Shift+Z"), and the rows grow by what they need beyond that.
TEST(MenuStyle, ALongKeyTextWidensTheRowsSoTheTitleKeepsItsRoom)
{
    OrvelMenuStyle::install();
    // About 200 + 100 = 300 lies above the minimum of 260, so the growth shows in full, and it
    // leaves some 140 before the maximum of 440.
    const QString title = titleOfWidth(200);
    const QString keyText = QStringLiteral("Ctrl+Shift+Z");
    const auto rowWidth = [](const QString& text) {
        QMenu menu;
        QAction* action = menu.addAction(text);
        menu.ensurePolished();
        (void)menu.sizeHint();
        return menu.actionGeometry(action).width();
    };
    // Repeats the font of the key text, the application font at 11 pixels, to learn how much room
    // the style has to find.
    QFont keyFont = QGuiApplication::font();
    keyFont.setPixelSize(11);
    const double keyWidth = QFontMetricsF(keyFont).horizontalAdvance(keyText);
    // With a much narrower key text the growth demanded below would shrink to almost nothing and
    // prove little.
    ASSERT_GT(keyWidth, 40);
    // The key text ends 12 short of the edge and keeps 8 from the title, which the fixed
    // layout ends 40 short of the edge.
    EXPECT_GE(rowWidth(title + u'\t' + keyText) - rowWidth(title), keyWidth + 12 + 8 - 40 - 1);
}

TEST(MenuStyle, SeparatorsAndWidgetsKeepTheToolkitLook)
{
    OrvelMenuStyle::install();
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    QAction* line = menu.addSeparator();
    auto* custom = new QWidgetAction(&menu);
    auto* field = new QLineEdit;
    field->setFixedHeight(22);
    // The action takes ownership of the field, and the menu owns the action, so neither is deleted
    // here.
    custom->setDefaultWidget(field);
    menu.addAction(custom);
    menu.ensurePolished();
    (void)menu.sizeHint();
    EXPECT_LT(menu.actionGeometry(line).height(), 34);
    EXPECT_EQ(menu.actionGeometry(custom).height(), 22);
}

TEST(MenuStyle, LineEditMenuShowsTitlesWithoutMnemonics)
{
    OrvelMenuStyle::install();
    QLineEdit edit;
    edit.setText(QStringLiteral("text"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    menu->ensurePolished();
    QAction* undo = menu->actions().value(0);
    ASSERT_NE(undo, nullptr);
    // Without a mnemonic in the toolkit's text the two drawings would match whatever the style
    // does.
    ASSERT_TRUE(undo->text().contains(u'&'));
    QStyleOptionMenuItem option;
    option.initFrom(menu.get());
    option.text = undo->text();
    option.menuItemType = QStyleOptionMenuItem::Normal;
    // The row drawn for it matches the row of the plain title, shortcut column and all.
    const qsizetype tab = undo->text().indexOf(u'\t');
    // Keeps what follows the tab, so "&Undo\tCtrl+Z" is compared with "Undo\tCtrl+Z" and the
    // ampersand is the one difference.
    const QString plainText = QStringLiteral("Undo") + (tab >= 0 ? undo->text().mid(tab) : QString());
    QImage drawn(260, 34, QImage::Format_ARGB32_Premultiplied);
    QImage plain(260, 34, QImage::Format_ARGB32_Premultiplied);
    // Both rounds share one option and differ in the text alone. The painter ends with its round,
    // so drawing is finished before the images are compared.
    for (auto [image, text] : {std::pair{&drawn, undo->text()}, std::pair{&plain, plainText}}) {
        image->fill(Qt::white);
        option.text = text;
        option.rect = image->rect();
        QPainter painter(image);
        menu->style()->drawControl(QStyle::CE_MenuItem, &option, &painter, menu.get());
    }
    EXPECT_EQ(drawn, plain);
}

TEST(MenuStyle, AMenuShownAcrossALightToDarkSwitch)
{
    OrvelMenuStyle::install();
    platform::QtAppearanceApplier applier;
    applier.apply(platform::WindowAppearance::light);
    QMenu menu;
    menu.addAction(QStringLiteral("Open"))->setShortcut(keySequence(QStringLiteral("o")));
    menu.addMenu(QStringLiteral("More"))->addAction(QStringLiteral("Deep"));
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    const QImage light = menu.grab().toImage();
    // The menu stays open, so the change has to reach a widget that is already polished and
    // painted. Events are processed before the second picture is taken.
    applier.apply(platform::WindowAppearance::dark);
    QCoreApplication::processEvents();
    const QImage dark = menu.grab().toImage();
    ASSERT_EQ(dark.size(), light.size());
    // The rows are drawn again in the dark palette: a dark ground and light titles, in the
    // row of each item.
    for (QAction* action : menu.actions()) {
        const QRect row = menu.actionGeometry(action);
        SCOPED_TRACE(action->text().toStdString());
        // Three pixels below the row's top is above the letters, so this samples plain ground.
        const QPoint ground(row.right() - 50, row.top() + 3);
        EXPECT_GT(light.pixelColor(ground).lightness(), 160);
        EXPECT_LT(dark.pixelColor(ground).lightness(), 100);
        // Starting from the opposite extremes, the loop finds the darkest pixel of the light title
        // and the lightest of the dark one, along the row's middle from 32, where titles begin. An
        // average would be swamped by the ground between the letters.
        int lightTitle = 255;
        int darkTitle = 0;
        for (int x = row.left() + 32; x < row.left() + 80; ++x) {
            lightTitle = std::min(lightTitle, light.pixelColor(x, row.center().y()).lightness());
            darkTitle = std::max(darkTitle, dark.pixelColor(x, row.center().y()).lightness());
        }
        EXPECT_LT(lightTitle, 100);
        EXPECT_GT(darkTitle, 160);
    }
    menu.hide();
    // The appearance belongs to the application, so it is put back for the tests that follow.
    applier.apply(platform::WindowAppearance::system);
}

}  // namespace
