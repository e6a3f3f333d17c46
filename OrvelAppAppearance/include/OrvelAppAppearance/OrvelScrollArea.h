#pragma once

class QScrollArea;
class QWidget;

namespace OrvelAppAppearance {

// The first QScrollArea of a widget tree, depth first: the widget itself, then each child in
// order with all of its descendants before the next child. Other scrolling widgets (a list,
// a text field, a combo box's popup list) are not scroll areas of a window's content and are
// passed over. Null when the tree holds none.
QScrollArea* findScrollArea(QWidget* view);

// Lays the tree out now, as the next turn of the event loop would: a scroll bar's range is
// only right once its content has its size.
void settleLayout(QWidget& view);

// Scrolls the first scroll area of view (findScrollArea) to its leading edge and to its top or
// its bottom, once the layout has settled, and settles it again, so that what is drawn next
// shows the content where it was scrolled to. Nothing without a view or a scroll area.
void scrollToTopOrBottom(QWidget* view, bool toBottom);

}  // namespace OrvelAppAppearance
