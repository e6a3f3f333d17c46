#pragma once

#include <QAbstractButton>
#include <QPointer>

class QAction;
#include <QMenu>

namespace OrvelAppAppearance {

// A pop-up button: shows the title of its selected action and opens its menu as the kit's
// popover, with the selected action marked and focused. Choosing an action selects it and
// emits chosen().
class OrvelPopupButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit OrvelPopupButton(QWidget* parent = nullptr);

    // The first action becomes the selected one when none is.
    void setMenu(QMenu* menu);
    QMenu* menu() const { return menu_; }
    QAction* selectedAction() const { return selected_; }
    void selectAction(QAction* action);
    QString title() const;
    // True while the button's menu is open.
    bool isExpanded() const { return expanded_; }

    // Opens the menu; nothing when the button is disabled or has none.
    void performClick();

    QSize sizeHint() const override;

signals:
    void chosen(QAction* action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void chooseSender();

private:
    void setExpanded(bool expanded);

    QPointer<QMenu> menu_;
    QPointer<QAction> selected_;
    bool expanded_ = false;
};

}  // namespace OrvelAppAppearance
