/*
 * Fills a widget fixed at one pixel high with a faint theme colour, asked for on each paint rather
 * than stored.
 */
#include "SettingsDivider.h"

#include "SettingsTheme.h"

#include <QPainter>

namespace Zintor {

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::of(*this).primary(Theme::separatorOpacity));
}

}  // namespace Zintor
