#include "SettingsCard.h"

#include "settingswindow/SettingsTheme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Zintor {

SettingsCard::SettingsCard(int padding, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Theme theme = Theme::of(*this);
    theme.paintSurface(painter, QRectF(rect()), Theme::cardRadius, theme.surfaceFill(), Theme::cardStrokeOpacity);
}

SettingsDivider::SettingsDivider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::of(*this).primary(Theme::separatorOpacity));
}

}  // namespace Zintor
