#include <OrvelAppAppearance/OrvelScrollArea.h>

#include <QCoreApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

namespace OrvelAppAppearance {

QScrollArea* findScrollArea(QWidget* view)
{
    if (!view) {
        return nullptr;
    }
    if (auto* area = qobject_cast<QScrollArea*>(view)) {
        return area;
    }
    for (QObject* child : view->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            if (QScrollArea* area = findScrollArea(widget)) {
                return area;
            }
        }
    }
    return nullptr;
}

void settleLayout(QWidget& view)
{
    if (QLayout* layout = view.layout()) {
        layout->activate();
    }
    // Nested layouts and the scroll area's content ask for their layout through posted
    // requests; activating the outer layout alone leaves those waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void scrollToTopOrBottom(QWidget* view, bool toBottom)
{
    if (!view) {
        return;
    }
    // The range of a scroll bar is right only once the content has its size.
    settleLayout(*view);
    QScrollArea* area = findScrollArea(view);
    if (!area) {
        return;
    }
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->minimum());
    QScrollBar* vertical = area->verticalScrollBar();
    vertical->setValue(toBottom ? vertical->maximum() : vertical->minimum());
    settleLayout(*view);
}

}  // namespace OrvelAppAppearance
