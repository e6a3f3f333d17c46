#include "GenericApplicationIcon.h"

namespace ZintorCore {

const QImage& genericApplicationIcon()
{
    // Artwork of our own, never the icon theme's: the panel paints this on the first
    // Super+Tab, and a theme file that blocks its reader would hang that paint for good.
    static const QImage icon(QStringLiteral(":/ZintorCore/generic-application.png"));
    return icon;
}

}  // namespace ZintorCore
