#include "OverlayWindow.h"

#include <platform/CardWindow.h>

namespace ZintorCore {

OverlayWindow::OverlayWindow(bool translucent, double cornerRadius)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint |
                           Qt::WindowDoesNotAcceptFocus),
      translucent_(translucent), cornerRadius_(cornerRadius)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The window is never active, and the failure mark's help must still show.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    platform::setCardTranslucent(*this, translucent);
    setFocusPolicy(Qt::NoFocus);
}

void OverlayWindow::adopt(QWidget* content)
{
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
}

QWidget* OverlayWindow::release()
{
    QWidget* content = content_;
    content_ = nullptr;
    if (content) {
        content->setParent(nullptr);
    }
    return content;
}

void OverlayWindow::leavePaintingToWindowSystem()
{
    paintedByWindowSystem_ = true;
    // Painted on screen, a widget has no backing store to fill and flush: exposures and
    // updates reach its paint events alone, which draw nothing.
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QPaintEngine* OverlayWindow::paintEngine() const
{
    return paintedByWindowSystem_ ? nullptr : QWidget::paintEngine();
}

void OverlayWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_) {
        content_->setGeometry(rect());
    }
    platform::shapeCard(*this, cornerRadius_);
}

}  // namespace ZintorCore
