/*
 * Calls a palette dark when its window colour's lightness is below 128 on a scale to 255, and
 * keeps one reduce-motion flag for the process, false until set.
 */
#include <OrvelAppAppearance/OrvelEnvironment.h>

#include <QGuiApplication>

namespace OrvelAppAppearance {
namespace {

bool reduceMotionSetting = false;

}  // namespace

OrvelColorScheme colorScheme(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? OrvelColorScheme::dark : OrvelColorScheme::light;
}

OrvelColorScheme colorScheme()
{
    return colorScheme(QGuiApplication::palette());
}

bool reduceMotion()
{
    return reduceMotionSetting;
}

void setReduceMotion(bool reduce)
{
    reduceMotionSetting = reduce;
}

}  // namespace OrvelAppAppearance
