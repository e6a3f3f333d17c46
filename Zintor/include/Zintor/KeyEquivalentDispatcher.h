#pragma once

#include <QKeyCombination>
#include <QKeySequence>
#include <QObject>

#include <optional>

class QWidget;

namespace Zintor {

// The one road of the application's key equivalents: every Ctrl combination pressed in one
// of Pellix's windows is offered to the main menu, as a menu bar would be if this desktop had
// one. The switcher panel and popover menus (tool and popup windows) keep their keys.
// Installed on the application; the main menu must outlive it.
class KeyEquivalentDispatcher final : public QObject {
public:
    explicit KeyEquivalentDispatcher(const QWidget& mainMenu, QObject* parent = nullptr);

    // Whether the window answers key equivalents: an ordinary window or a dialog.
    static bool takesKeyEquivalents(const QWidget& window);

    // Offers the shortcut to the main menu; true when the menu performed it. Key presses in
    // Pellix's windows come here, and so do synthetic ones.
    bool perform(const QKeySequence& shortcut) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget& mainMenu_;
    // The key press that follows an equivalent the menu performed: the focused widget must
    // not act on it a second time.
    std::optional<QKeyCombination> performed_;
};

}  // namespace Zintor
