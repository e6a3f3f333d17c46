/*
 * Shows one content widget in a popup window placed against an anchor rectangle. Each new content
 * sets the window's geometry from its own size, and the resize that follows reshapes the card's
 * corners. Hiding the window, for whatever reason, reports through onClosed.
 */
#include "MenuPopover.h"

#include <OrvelAppAppearance/MenuLayout.h>

#include <platform/CardWindow.h>

#include <QGuiApplication>
#include <QScreen>

namespace OrvelAppAppearance {
namespace {

constexpr double kCornerRadius = 12;

QRect availableAreaUnder(const QRect& anchor)
{
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // With no screen at all the rectangle is invalid, and place() then puts the window directly at
    // the anchor's bottom left.
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

MenuPopover::MenuPopover(bool translucent, const QRect& anchor)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), anchor_(anchor)
{
    platform::setCardTranslucent(*this, translucent);
    // Closing only hides the window, so the pointer handed to onClosed is still alive; the window
    // has no parent to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void MenuPopover::setContent(QWidget* content)
{
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    content_->setParent(this);
    content_->move(0, 0);
    content_->show();
    place();
}

void MenuPopover::place()
{
    const QRect available = availableAreaUnder(anchor_);
    const QSize size = content_ ? content_->size() : QSize();
    setGeometry(available.isValid() ? popoverFrame(anchor_, size, available) : QRect(anchor_.bottomLeft(), size));
}

void MenuPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (onClosed) {
        onClosed(this);
    }
}

void MenuPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    platform::shapeCard(*this, kCornerRadius);
}

}  // namespace OrvelAppAppearance
