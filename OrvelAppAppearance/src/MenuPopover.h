#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace OrvelAppAppearance {

// The popover's window: a frameless popup that the toolkit closes on a click outside it,
// holding one content view at a time and sized to it.
class MenuPopover final : public QWidget {
    Q_OBJECT
public:
    MenuPopover(bool translucent, const QRect& anchor);

    QWidget* content() const { return content_; }
    // Takes the new content, lets the old one go later (it may be the sender of the event
    // being handled), and places the window again for the new size.
    void setContent(QWidget* content);

    // Called once the popover has gone from the screen, however it went.
    std::function<void(const MenuPopover*)> onClosed;

protected:
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QRect anchor_;
    QPointer<QWidget> content_;
};

}  // namespace OrvelAppAppearance
