/*
 * Finds the application's visible top-level windows that ask for a title bar, judged by window
 * type and flags, not by the frame on screen.
 */
#include <OrvelAppAppearance/TitledWindows.h>

#include <QApplication>
#include <QWidget>

namespace OrvelAppAppearance {

bool isTitledWindow(const QWidget& widget)
{
    const Qt::WindowType type = widget.windowType();
    // Popups, tool windows and splash screens have other types and drop out here.
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
           !widget.windowFlags().testFlag(Qt::FramelessWindowHint);
}

QList<QWidget*> visibleTitledWindows()
{
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && isTitledWindow(*widget)) {
            windows.append(widget);
        }
    }
    return windows;
}

}  // namespace OrvelAppAppearance
