/*
 * Turns a key equivalent with its modifier mask into a QKeySequence, gives its display text, and
 * triggers the menu action that carries a given shortcut. The search goes through submenus depth
 * first, in menu order, and stops at the first match.
 */
#include <OrvelAppAppearance/KeyEquivalents.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace OrvelAppAppearance {

QKeySequence keySequence(const QString& keyEquivalent, unsigned modifiers)
{
    if (keyEquivalent.isEmpty()) {
        return {};
    }
    // Upper-cased so that "s" and "S" name the same key; the case of the original text is looked
    // at again below, for Shift.
    const QKeySequence key = QKeySequence::fromString(keyEquivalent.toUpper(), QKeySequence::PortableText);
    if (key.isEmpty()) {
        return {};
    }
    Qt::KeyboardModifiers qtModifiers;
    // On macOS Qt's ControlModifier stands for the Command key and MetaModifier for the Control
    // key, so "s" with CommandModifier becomes Qt's Ctrl+S, shown there as ⌘S.
    if (modifiers & CommandModifier) {
        qtModifiers |= Qt::ControlModifier;
    }
    if (modifiers & ControlModifier) {
        qtModifiers |= Qt::MetaModifier;
    }
    if (modifiers & OptionModifier) {
        qtModifiers |= Qt::AltModifier;
    }
    // A single capital means Shift by itself: "S" gives the same sequence as "s" with
    // ShiftModifier. The length test keeps longer key names from counting as capitals.
    const bool upperCaseLetter = keyEquivalent.size() == 1 && keyEquivalent[0].isUpper();
    if ((modifiers & ShiftModifier) || upperCaseLetter) {
        qtModifiers |= Qt::ShiftModifier;
    }
    return QKeySequence(QKeyCombination(qtModifiers, key[0].key()));
}

QString keyEquivalentText(const QKeySequence& shortcut)
{
    return shortcut.toString(QKeySequence::NativeText);
}

namespace {

bool performIn(const QList<QAction*>& actions, const QKeySequence& shortcut)
{
    for (QAction* action : actions) {
        // Skipping a disabled or hidden action also skips the whole submenu under it.
        if (!action->isEnabled() || !action->isVisible()) {
            continue;
        }
        if (QMenu* submenu = action->menu()) {
            if (performIn(submenu->actions(), shortcut)) {
                return true;
            }
            // An action with a submenu is not triggered itself, even if the shortcut is its own.
            continue;
        }
        if (!action->isSeparator() && action->shortcuts().contains(shortcut)) {
            action->trigger();
            return true;
        }
    }
    return false;
}

}  // namespace

bool performKeyEquivalent(const QWidget& menu, const QKeySequence& shortcut)
{
    // keySequence() returns an empty sequence for a key it cannot parse, and that performs
    // nothing.
    return !shortcut.isEmpty() && performIn(menu.actions(), shortcut);
}

}  // namespace OrvelAppAppearance
