#include "GenericApplicationIcon.h"

#include <QIcon>

namespace ZintorCore {

const QImage& genericApplicationIcon(int pixels)
{
    static QImage icon;
    if (icon.isNull() || icon.width() < pixels) {
        const QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        icon = themed.isNull() ? QImage() : themed.pixmap(pixels, pixels).toImage();
        if (icon.isNull()) {
            icon = QImage(QStringLiteral(":/ZintorCore/generic-application.png"));
        }
    }
    return icon;
}

}  // namespace ZintorCore
