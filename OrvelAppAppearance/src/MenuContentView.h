#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace OrvelAppAppearance {

class OrvelMenuRow;

// The content of a popover menu: one row per visible action and a line per visible
// separator, all direct children at the layout's frames. It holds the keyboard focus and
// moves the highlight over the choosable rows; the rows never take the focus themselves.
class MenuContentView final : public QWidget {
    Q_OBJECT
public:
    using Choose = std::function<void(QAction* action)>;

    MenuContentView(QMenu& menu, QAction* selected, std::function<void()> back, std::function<void()> close,
                    Choose choose, QWidget* parent);

    const std::vector<OrvelMenuRow*>& rows() const { return rows_; }
    int focused() const { return focused_; }
    // Moves the keyboard focus to that row, when it is choosable.
    void focus(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<OrvelMenuRow*> rows_;
    int focused_ = -1;
    std::function<void()> back_;
    std::function<void()> close_;
};

}  // namespace OrvelAppAppearance
