/*
 * Adds an editing menu and a window menu to the widget that serves as main menu. Each install()
 * passes its titles through the translate function, sets the shortcuts and connects the actions.
 * Targets are looked up when an action is triggered, not when it is installed: edit commands
 * search upwards from the focus widget, and closing takes the active window or else the first
 * visible titled one.
 */
#include <OrvelAppAppearance/OrvelStandardMenus.h>

#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/TitledWindows.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace OrvelAppAppearance {
namespace {

// Sends the edit command to the focus widget or the nearest parent that has it as a slot.
void sendToFocus(const char* slot)
{
    // indexOfMethod() looks for a full signature such as "undo()", while invokeMethod() below
    // takes the bare name "undo".
    const QByteArray signature = QByteArray(slot) + "()";
    // The nearest widget with the method gets the command and ends the search. With no focus
    // widget, or no match up to the window, nothing happens.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0) {
            QMetaObject::invokeMethod(widget, slot);
            return;
        }
    }
}

// Null if no window is active and no titled one is visible; the close action then does nothing.
QWidget* windowToClose()
{
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    const QList<QWidget*> titled = visibleTitledWindows();
    return titled.isEmpty() ? nullptr : titled.first();
}

QMenu* appendMenu(QWidget& mainMenu, const QString& title)
{
    // The main menu owns the new menu as its parent; adding the menu's own action is what makes it
    // appear there.
    auto* menu = new QMenu(title, &mainMenu);
    mainMenu.addAction(menu->menuAction());
    return menu;
}

}  // namespace

void OrvelEditingMenu::install(QWidget& mainMenu, const Translate& translate)
{
    struct Command {
        const char* key;
        const char* slot;
        const char* keyEquivalent;
    };
    // Marked for the application's catalogues, which the translate function reads.
    static constexpr Command commands[] = {
        {QT_TRANSLATE_NOOP("Localizable", "撤销"), "undo", "z"},
        {QT_TRANSLATE_NOOP("Localizable", "重做"), "redo", "Z"},
        {QT_TRANSLATE_NOOP("Localizable", "剪切"), "cut", "x"},
        {QT_TRANSLATE_NOOP("Localizable", "复制"), "copy", "c"},
        {QT_TRANSLATE_NOOP("Localizable", "粘贴"), "paste", "v"},
        {QT_TRANSLATE_NOOP("Localizable", "全选"), "selectAll", "a"},
    };
    QMenu* menu = appendMenu(mainMenu, translate(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "编辑"))));
    for (const Command& command : commands) {
        QAction* action = menu->addAction(translate(QString::fromUtf8(command.key)));
        action->setShortcut(keySequence(QString::fromLatin1(command.keyEquivalent)));
        // The lambda keeps only this pointer. It stays valid after install() returns, because it
        // points to a string literal.
        const char* slot = command.slot;
        QObject::connect(action, &QAction::triggered, action, [slot] { sendToFocus(slot); });
    }
}

void OrvelWindowMenu::install(QWidget& mainMenu, const Translate& translate)
{
    QMenu* menu = appendMenu(mainMenu, translate(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "窗口"))));
    QAction* close = menu->addAction(translate(QStringLiteral(QT_TRANSLATE_NOOP("Localizable", "关闭窗口"))));
    close->setShortcut(keySequence(QStringLiteral("w"), CommandModifier));
    QObject::connect(close, &QAction::triggered, close, [] {
        if (QWidget* window = windowToClose()) {
            window->close();
        }
    });
}

}  // namespace OrvelAppAppearance
