#pragma once

#include <QKeySequence>
#include <QString>

class QWidget;

namespace OrvelAppAppearance {

// The modifier flags of a menu item's key equivalent.
enum KeyEquivalentModifier : unsigned {
    ControlModifier = 0x40000,
    OptionModifier = 0x80000,
    ShiftModifier = 0x20000,
    CommandModifier = 0x100000,
};

// The shortcut of an in-application key equivalent: Command is Ctrl, Option Alt, Control
// Meta; an upper-case letter means Shift, so "Z" with Command is Ctrl+Shift+Z.
QKeySequence keySequence(const QString& keyEquivalent, unsigned modifiers = CommandModifier);

// A shortcut as menus on this desktop write it ("Ctrl+Shift+Z").
QString keyEquivalentText(const QKeySequence& shortcut);

// Triggers the first enabled, visible action of the menu (a QMenu or QMenuBar) whose shortcut
// is this one, searching submenus depth-first; false when none answers.
bool performKeyEquivalent(const QWidget& menu, const QKeySequence& shortcut);

}  // namespace OrvelAppAppearance
