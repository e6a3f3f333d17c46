#pragma once

#include <QWidget>

namespace ZintorCore {

// The window of the switcher panel: frameless, above everything, past the window manager
// (override-redirect), shown without activation and never given the keyboard focus, so the
// front application keeps typing while a click on it still arrives at once.
class OverlayWindow final : public QWidget {
public:
    // Translucent when a compositor blends it; otherwise opaque and cut to the rounded card.
    OverlayWindow(bool translucent, double cornerRadius);

    bool isTranslucent() const { return translucent_; }
    // Places the content inside, filling the window.
    void adopt(QWidget* content);
    QWidget* content() const { return content_; }
    // Gives up the content without destroying it.
    QWidget* release();
    // From now on the window system paints the window from pixels it holds (a surface): the
    // toolkit draws nothing into it, so that no frame reaches the server twice.
    void leavePaintingToWindowSystem();
    QPaintEngine* paintEngine() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool translucent_;
    double cornerRadius_;
    QWidget* content_ = nullptr;
    bool paintedByWindowSystem_ = false;
};

}  // namespace ZintorCore
