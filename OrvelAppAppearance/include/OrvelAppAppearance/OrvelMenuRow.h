#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class QAction;

namespace OrvelAppAppearance {

// One action of a menu drawn as a row of the kit's menus. The row reads what it shows from
// its action whenever it paints, highlights itself under the mouse or the keyboard focus, and
// on a click hands its action to its owner, who decides what choosing means.
// The row holds its action weakly: once the action is gone it keeps its last title, stays
// choosable and hands over nothing.
class OrvelMenuRow final : public QAbstractButton {
    Q_OBJECT
public:
    using Choose = std::function<void(QAction* action)>;

    OrvelMenuRow(QAction* action, bool selected, Choose choose, QWidget* parent = nullptr);

    QAction* action() const { return action_; }
    QString title() const;
    bool isSelected() const { return selected_; }
    // True when a click chooses the row: its action is enabled, or gone.
    bool isChoosable() const;

    bool isMenuHighlighted() const { return highlighted_; }
    void setMenuHighlighted(bool highlighted);
    // Called when the mouse enters a choosable row.
    std::function<void()> hovered;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void activate();
    void refresh();

    QPointer<QAction> action_;
    bool selected_;
    Choose choose_;
    bool highlighted_ = false;
    QString lastTitle_;
};

}  // namespace OrvelAppAppearance
