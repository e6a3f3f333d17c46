/*
 * Checks the Edit and Window menus and the lookup that turns a key sequence into a menu action.
 * Each test builds its own menu, on a QMenu or a QMenuBar, and reads the result from titles, a
 * real line edit, counters or window visibility. Shortcuts are handed straight to
 * performKeyEquivalent, so no key events are involved. The focus and close tests need a
 * QApplication and an active window first, because the commands act on whatever has focus or is
 * active.
 */
#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/OrvelStandardMenus.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace OrvelAppAppearance;

namespace {

// The brackets make a translated title differ from its key, so a title set without the translate
// function fails the comparison.
QString marked(const QString& key)
{
    return QStringLiteral("[") + key + QStringLiteral("]");
}

// The closure from translate() holds a pointer to this object, so the recording must stay in place
// for as long as a menu may call it.
struct Recording {
    QStringList keys;
    Translate translate()
    {
        return [this](const QString& key) {
            keys.append(key);
            return marked(key);
        };
    }
};

QStringList titles(const QMenu& menu)
{
    // A separator is an action too and would add an entry here, so the exact lists compared below
    // also rule out separators.
    QStringList all;
    for (const QAction* action : menu.actions()) {
        all.append(action->text());
    }
    return all;
}

TEST(StandardMenus, TitlesGoThroughTheTranslateFunction)
{
    QMenuBar mainMenu;
    Recording recording;
    OrvelEditingMenu::install(mainMenu, recording.translate());
    OrvelWindowMenu::install(mainMenu, recording.translate());
    // One recording serves both installs, so this pins the order of the calls and a single lookup
    // for each key.
    EXPECT_EQ(recording.keys,
              (QStringList{"编辑", "撤销", "重做", "剪切", "复制", "粘贴", "全选", "窗口", "关闭窗口"}));

    ASSERT_EQ(mainMenu.actions().size(), 2);
    QMenu* edit = mainMenu.actions()[0]->menu();
    QMenu* window = mainMenu.actions()[1]->menu();
    ASSERT_TRUE(edit && window);
    EXPECT_EQ(edit->title(), marked("编辑"));
    EXPECT_EQ(titles(*edit), (QStringList{marked("撤销"), marked("重做"), marked("剪切"), marked("复制"),
                                          marked("粘贴"), marked("全选")}));
    std::vector<QString> shortcuts;
    for (const QAction* action : edit->actions()) {
        shortcuts.push_back(keyEquivalentText(action->shortcut()));
    }
    EXPECT_EQ(shortcuts, (std::vector<QString>{"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Ctrl+A"}));
    EXPECT_EQ(window->title(), marked("窗口"));
    ASSERT_EQ(window->actions().size(), 1);
    EXPECT_EQ(window->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
}

TEST(StandardMenus, EditCommandsGoToTheFocusWidget)
{
    QMenu mainMenu;
    OrvelEditingMenu::install(mainMenu, [](const QString& key) { return key; });

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QStringLiteral("hello"));
    layout->addWidget(field);
    window.show();
    // Qt gives keyboard focus only within the active window; without this, focusWidget() would not
    // return the field.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);

    // Select all, then cut through the key equivalents, as the main menu would.
    EXPECT_TRUE(performKeyEquivalent(mainMenu, QKeySequence(Qt::CTRL | Qt::Key_A)));
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello"));
    EXPECT_TRUE(performKeyEquivalent(mainMenu, QKeySequence(Qt::CTRL | Qt::Key_X)));
    EXPECT_EQ(field->text(), QString());
    // The text goes from "hello" to empty by the cut, back to "hello" by undo, and to empty again
    // by redo.
    EXPECT_TRUE(performKeyEquivalent(mainMenu, QKeySequence(Qt::CTRL | Qt::Key_Z)));
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
    EXPECT_TRUE(performKeyEquivalent(mainMenu, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    EXPECT_EQ(field->text(), QString());

    // Nothing answers without a focus widget: the command is dropped.
    field->clearFocus();
    // True means that an action matched the shortcut, not that anything was pasted; Ctrl+K matches
    // no action and gives false.
    EXPECT_TRUE(performKeyEquivalent(mainMenu, QKeySequence(Qt::CTRL | Qt::Key_V)));
    EXPECT_FALSE(performKeyEquivalent(mainMenu, QKeySequence(Qt::CTRL | Qt::Key_K)));
}

TEST(StandardMenus, KeyEquivalentsSkipDisabledAndHiddenActions)
{
    QMenu mainMenu;
    QMenu* file = mainMenu.addMenu(QStringLiteral("File"));
    // Counts triggers of both the disabled and the hidden action.
    int disabled = 0;
    int reached = 0;
    QAction* off = file->addAction(QStringLiteral("Off"));
    off->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    off->setEnabled(false);
    QObject::connect(off, &QAction::triggered, [&disabled] { ++disabled; });
    QAction* hidden = file->addAction(QStringLiteral("Hidden"));
    hidden->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    hidden->setVisible(false);
    QObject::connect(hidden, &QAction::triggered, [&disabled] { ++disabled; });
    // Third holder of Ctrl+Q and in a later submenu, so a search that stopped at the first match
    // would never reach it.
    QAction* quit = mainMenu.addMenu(QStringLiteral("App"))->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QObject::connect(quit, &QAction::triggered, [&reached] { ++reached; });

    EXPECT_TRUE(performKeyEquivalent(mainMenu, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    EXPECT_EQ(disabled, 0);
    EXPECT_EQ(reached, 1);
}

TEST(StandardMenus, CloseWindowClosesTheActiveWindow)
{
    QMenu mainMenu;
    OrvelWindowMenu::install(mainMenu, [](const QString& key) { return key; });
    QWidget first;
    first.setWindowTitle(QStringLiteral("First"));
    first.show();
    QApplication::setActiveWindow(&first);
    EXPECT_TRUE(performKeyEquivalent(mainMenu, QKeySequence(Qt::CTRL | Qt::Key_W)));
    // Closing a widget hides it without deleting it by default, so the stack object can still be
    // queried.
    EXPECT_FALSE(first.isVisible());
}

}  // namespace
