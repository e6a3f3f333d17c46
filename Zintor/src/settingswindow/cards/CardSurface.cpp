#include "CardSurface.h"

#include "settingswindow/SettingsTheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Zintor {

CardSurface::CardSurface(int padding, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
}

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Theme theme = Theme::of(*this);
    theme.paintSurface(painter, QRectF(rect()), Theme::cardRadius, theme.surfaceFill(), Theme::cardStrokeOpacity);
}

}  // namespace Zintor
