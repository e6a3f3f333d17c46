#pragma once

#include <QList>

class QWidget;

namespace OrvelAppAppearance {

// Whether the widget is one of the application's titled windows: a top-level window or dialog
// that keeps its title bar. The switcher panel, popover menus and the tray icon's embedded
// window are frameless or of another type, so they never count.
bool isTitledWindow(const QWidget& widget);

// The application's visible titled windows, in the order Qt lists its top-level widgets.
QList<QWidget*> visibleTitledWindows();

}  // namespace OrvelAppAppearance
