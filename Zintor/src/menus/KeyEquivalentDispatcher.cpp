/*
 * Lets the main menu answer Control shortcuts before the focused widget or Qt's own shortcuts see
 * them. eventFilter tries the menu on ShortcutOverride, and performed_ carries a handled
 * combination over to the KeyPress that follows, so one stroke does not act twice.
 */
#include <Zintor/KeyEquivalentDispatcher.h>

#include <OrvelAppAppearance/KeyEquivalents.h>

#include <QKeyEvent>
#include <QWidget>

namespace Zintor {
namespace {

QKeyCombination combinationOf(const QKeyEvent& key)
{
    // The keypad flag is dropped, so a digit typed on the keypad matches the same digit of the
    // main keys.
    return QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key()));
}

}  // namespace

KeyEquivalentDispatcher::KeyEquivalentDispatcher(const QWidget& mainMenu, QObject* parent)
    : QObject(parent), mainMenu_(mainMenu)
{}

bool KeyEquivalentDispatcher::takesKeyEquivalents(const QWidget& window)
{
    // Popups, tool windows and other window types keep their keys.
    const Qt::WindowType type = window.windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

bool KeyEquivalentDispatcher::perform(const QKeySequence& shortcut) const
{
    return OrvelAppAppearance::performKeyEquivalent(mainMenu_, shortcut);
}

bool KeyEquivalentDispatcher::eventFilter(QObject* watched, QEvent* event)
{
    // After Ctrl+Q was performed, a KeyPress of Ctrl+Q is swallowed, while a KeyPress of A passes.
    // Either one clears the memory, so at most one press is held back.
    if (event->type() == QEvent::KeyPress && performed_) {
        const bool repeat = *performed_ == combinationOf(*static_cast<QKeyEvent*>(event));
        performed_.reset();
        return repeat;
    }
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    // A new stroke starts here, so a combination whose KeyPress never came is forgotten.
    performed_.reset();
    auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Objects that are not widgets have no window to judge, so their events pass on untouched.
    if (!(key->modifiers() & Qt::ControlModifier) || !widget || !takesKeyEquivalents(*widget->window()))
        return false;
    const QKeyCombination combination = combinationOf(*key);
    if (!perform(QKeySequence(combination)))
        return false;
    // Accepted, the event keeps Qt's own shortcuts from taking the key as well.
    key->accept();
    performed_ = combination;
    return true;
}

}  // namespace Zintor
