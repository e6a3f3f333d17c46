/*
 * Describes the menu widgets to assistive technology through Qt's accessibility interfaces.
 * installMenuAccessibility() registers one factory, which Qt calls when an object needs an
 * interface and which picks the wrapper by the object's type. The wrappers keep no copies of
 * titles, rows or open state; they read them from the widget on each query, so a change shows in
 * the next answer.
 */
#include "MenuAccessibility.h"

#include "MenuContentView.h"

#include <OrvelAppAppearance/OrvelMenuRow.h>
#include <OrvelAppAppearance/OrvelPopupButton.h>

#include <QAccessibleWidget>

#include <algorithm>

namespace OrvelAppAppearance {
namespace {

// Only the name is replaced, by the row's title; other kinds of text come from QAccessibleWidget.
class MenuRowAccessible final : public QAccessibleWidget {
public:
    explicit MenuRowAccessible(OrvelMenuRow* row) : QAccessibleWidget(row, QAccessible::MenuItem) {}

    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Name ? static_cast<const OrvelMenuRow*>(widget())->title()
                                         : QAccessibleWidget::text(type);
    }
};

// The separator lines are children of the content too; only the rows are menu items.
class MenuContentAccessible final : public QAccessibleWidget {
public:
    explicit MenuContentAccessible(MenuContentView* view) : QAccessibleWidget(view, QAccessible::PopupMenu) {}

    // Count, child and index all rest on rows(), so they share one numbering: with a separator
    // between two rows the count is 2 and the second row is child 1.
    int childCount() const override { return static_cast<int>(rows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Qt makes the row's interface through the factory below on first use and returns its
        // cached one afterwards.
        return QAccessible::queryAccessibleInterface(rows()[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child) {
            return -1;
        }
        // The match is on the widget behind the interface. rows() returns a reference, so the
        // iterators compared here belong to one vector.
        const auto found = std::find(rows().begin(), rows().end(), child->object());
        return found == rows().end() ? -1 : static_cast<int>(found - rows().begin());
    }

private:
    const std::vector<OrvelMenuRow*>& rows() const { return static_cast<const MenuContentView*>(widget())->rows(); }
};

// The button's title is reported as the combo box's value, not its name, so the name still comes
// from QAccessibleWidget.
class PopupButtonAccessible final : public QAccessibleWidget {
public:
    explicit PopupButtonAccessible(OrvelPopupButton* button) : QAccessibleWidget(button, QAccessible::ComboBox) {}

    QString text(QAccessible::Text type) const override
    {
        return type == QAccessible::Value ? button()->title() : QAccessibleWidget::text(type);
    }
    QAccessible::State state() const override
    {
        // Starting from the base state keeps flags such as focused and disabled. Expanded and
        // collapsed are set as opposites, so exactly one of them holds.
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = button()->isExpanded();
        state.collapsed = !button()->isExpanded();
        return state;
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    void doAction(const QString& name) override
    {
        // Both offered actions do the same as a click on the button; other names are ignored.
        if (name == pressAction() || name == showMenuAction()) {
            static_cast<OrvelPopupButton*>(widget())->performClick();
        }
    }

private:
    const OrvelPopupButton* button() const { return static_cast<const OrvelPopupButton*>(widget()); }
};

// The casts also accept subclasses. Qt takes over the returned interface, and null lets it go on
// to its other factories.
QAccessibleInterface* menuAccessibleFactory(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<OrvelMenuRow*>(object)) {
        return new MenuRowAccessible(row);
    }
    if (auto* view = qobject_cast<MenuContentView*>(object)) {
        return new MenuContentAccessible(view);
    }
    if (auto* button = qobject_cast<OrvelPopupButton*>(object)) {
        return new PopupButtonAccessible(button);
    }
    return nullptr;
}

}  // namespace

void installMenuAccessibility()
{
    // A function static is initialised once, even with calls from several threads, so the factory
    // is registered a single time however many content views are made.
    static const bool installed = [] {
        QAccessible::installFactory(menuAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace OrvelAppAppearance
