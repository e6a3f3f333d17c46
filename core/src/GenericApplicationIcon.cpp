#include "GenericApplicationIcon.h"

#include <QIcon>

namespace ZintorCore {

const QImage& genericApplicationIcon(int pixels)
{
    static QImage icon;
    // Keyed by the size asked for, not the size given: a theme or the built-in image may
    // come out smaller, and must not be loaded again on every paint.
    static int loadedFor = 0;
    if (icon.isNull() || loadedFor < pixels) {
        loadedFor = pixels;
        const QIcon themed = QIcon::fromTheme(QStringLiteral("application-x-executable"));
        icon = themed.isNull() ? QImage() : themed.pixmap(pixels, pixels).toImage();
        if (icon.isNull()) {
            icon = QImage(QStringLiteral(":/ZintorCore/generic-application.png"));
        }
    }
    return icon;
}

}  // namespace ZintorCore
