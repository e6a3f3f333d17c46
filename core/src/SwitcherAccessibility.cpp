/*
 * Presents a switcher view to assistive technology as a list whose children are its tiles. Qt
 * calls the factory for an object, which yields a SwitcherViewAccessible for a switcher view; that
 * creates a TileAccessible when a position is first asked for and keeps its registered ID. A tile
 * interface stores only the view and an index and reads the view's current layout on each query,
 * so it follows layout changes. A press goes back to the view through select.
 */
#include "SwitcherAccessibility.h"

#include "SwitcherView.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace ZintorCore {
namespace {

// A tile has no QObject of its own, so object() is null and Qt cannot tie the interface's lifetime
// to one; the view's interface registers and deletes it instead.
class TileAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TileAccessible(SwitcherView* view, int index) : view_(view), index_(index) {}

    bool isValid() const override { return tile() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override
    {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text type) const override
    {
        const TileLayout* t = tile();
        return t && type == QAccessible::Name ? t->accessibleLabel : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        const TileLayout* t = tile();
        // The tile's rectangle is in view coordinates, while accessibility clients expect screen
        // coordinates.
        return t ? QRect(view_->mapToGlobal(t->tile.topLeft().toPoint()), t->tile.size().toSize()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        const TileLayout* t = tile();
        // An interface can outlast its tile when the layout shrinks; it then reports itself
        // invalid, with no name and an empty rectangle.
        state.invalid = t == nullptr;
        state.selectable = true;
        state.selected = t && t->selected;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed because the action interface is a second base class, whose address
        // differs from that of the object; a void pointer would lose that adjustment.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (const TileLayout* t = tile(); t && name == pressAction()) {
            // The ID is read at the time of the press, so the action selects whichever application
            // holds this position now.
            view_->select(t->id);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Null once the view is destroyed, which QPointer notices, or when the index lies past the
    // last tile. The result points into the view's layout, so fetch it anew for each query instead
    // of storing it.
    const TileLayout* tile() const
    {
        if (!view_) {
            return nullptr;
        }
        const auto& tiles = view_->currentLayout().tiles;
        return index_ < static_cast<int>(tiles.size()) ? &tiles[static_cast<std::size_t>(index_)] : nullptr;
    }

    QPointer<SwitcherView> view_;
    int index_;
};

class SwitcherViewAccessible final : public QAccessibleWidget {
public:
    explicit SwitcherViewAccessible(SwitcherView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~SwitcherViewAccessible() override
    {
        // The cache holds IDs, not owning pointers, so the tile interfaces would stay registered
        // with Qt if they were not deleted here.
        for (QAccessible::Id id : std::as_const(children_)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    int childCount() const override { return static_cast<int>(view()->currentLayout().tiles.size()); }
    QAccessibleInterface* child(int index) const override
    {
        // Checked against the current layout and not the cache, which may still hold positions
        // from a longer one.
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        auto it = children_.constFind(index);
        if (it == children_.cend()) {
            // Registering hands the interface to Qt's cache, and the ID finds it again on later
            // calls.
            it = children_.insert(index, QAccessible::registerAccessibleInterface(new TileAccessible(view(), index)));
        }
        return QAccessible::accessibleInterface(*it);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches only interfaces already made; a tile that was never asked for has none that
        // could be passed in.
        for (auto it = children_.cbegin(); it != children_.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) {
                return it.key();
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const TileLayout* tile = view()->currentLayout().tileAt(QPointF(view()->mapFromGlobal(QPoint(x, y))));
        if (!tile) {
            return nullptr;
        }
        const auto& tiles = view()->currentLayout().tiles;
        // tileAt points into the tiles array, so the distance from its start is the tile's index.
        return child(static_cast<int>(tile - tiles.data()));
    }

private:
    SwitcherView* view() const { return static_cast<SwitcherView*>(widget()); }

    // Tiles are addressed by position; their interfaces are made once and kept.
    mutable QHash<int, QAccessible::Id> children_;
};

QAccessibleInterface* switcherAccessibleFactory(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<SwitcherView*>(object)) {
        return new SwitcherViewAccessible(view);
    }
    // Null lets Qt go on to its other factories for objects that are not switcher views.
    return nullptr;
}

}  // namespace

void installSwitcherAccessibility()
{
    // A static's initializer runs once, even with concurrent callers, so repeated calls install
    // nothing further.
    static const bool installed = [] {
        QAccessible::installFactory(switcherAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace ZintorCore
