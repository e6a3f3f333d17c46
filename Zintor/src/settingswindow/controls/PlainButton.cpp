/*
 * Paints a button as bare text and sizes it to that text. The font set in the constructor is used
 * for both measuring and drawing, so the two agree.
 */
#include "PlainButton.h"

#include "settingswindow/SettingsText.h"
#include "settingswindow/SettingsTheme.h"

#include <QPainter>

namespace Zintor {
namespace {

// How much of its colour a held-down button keeps.
constexpr qreal pressedOpacity = 0.6;

}  // namespace

PlainButton::PlainButton(const QString& text, int pixelSize, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setFont(settingsFont(font(), pixelSize, QFont::Normal));
    setFocusPolicy(Qt::StrongFocus);
    // Fixed in both directions, so a layout keeps the button at its sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PlainButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = Theme::of(*this).secondary();
    if (isDown()) {
        // Scales the alpha the colour already has: 0.5 would become 0.3.
        color.setAlphaF(color.alphaF() * pressedOpacity);
    }
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace Zintor
