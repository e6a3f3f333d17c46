#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QAction;
#include <QMenu>
class QWidget;

namespace OrvelAppAppearance {

class MenuPopover;

// Shows any menu as a popover of the kit's own rows, with keyboard navigation and submenus
// shown in place. The menu stays the model: choosing a row triggers its action, as the
// toolkit's own menu would; a checkable action flips before it reports, so an owner whose
// mark follows a setting of its own sets the mark again from that setting.
// One engine serves the process; main thread only.
class OrvelMenu final : public QObject {
    Q_OBJECT
public:
    static OrvelMenu& shared();

    // Opens the menu in a popover under the anchor, a rectangle in global coordinates (a tray
    // icon is no widget). The selected action is marked and focused; onDismiss runs once when
    // this popover goes away without a choice. A menu that is open already goes away first.
    void show(QMenu* menu, const QRect& anchor, QAction* selected = nullptr, std::function<void()> onDismiss = {});
    // Closes whatever is open and runs the pending dismissal callback.
    void close();
    // Leaves the submenu shown, or closes the popover at the root.
    void back();

    // The content of the open popover: its rows and separator lines are its direct children.
    // Null when nothing is open.
    QWidget* contentView() const;
    // The popover's window; null when nothing is open.
    QWidget* popover() const;

private:
    OrvelMenu();
    ~OrvelMenu() override;

    void replace(QMenu* menu, bool append);
    // The content of one level; its closures hold the engine weakly.
    QWidget* makeContent(QMenu& menu, QAction* selected, QWidget* parent);
    void choose(QAction* action);
    void popoverClosed(const MenuPopover* popover);

    QPointer<MenuPopover> popover_;
    std::function<void()> dismissed_;
    std::vector<QPointer<QMenu>> menuStack_;
};

}  // namespace OrvelAppAppearance
