#pragma once

#include <ZintorCore/PanelModel.h>
#include <ZintorCore/SwitcherLayout.h>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <functional>

namespace ZintorCore {

// The card's corners, shared with the shape of an opaque window.
inline constexpr double kCardCornerRadius = 24;

// The content of the switcher panel: a rounded dark card with one row of tiles, drawn from
// the panel model alone. A change of the model repaints only the tiles it changed, unless
// the row moved.
class SwitcherView final : public QWidget {
    Q_OBJECT

public:
    SwitcherView(PanelModel& model, std::function<QColor()> accent, bool badgeUsesAccent, Localize localize);
    ~SwitcherView() override;

    // Translucent on a compositing desktop; opaque otherwise (the window is then shaped).
    void setTranslucent(bool translucent);
    // The layout the next paint uses.
    const SwitcherLayout& currentLayout();
    // Draws the whole content into an image of the widget's size on a transparent background.
    QImage render();
    // What a click on the tile of the process does.
    void select(ProcessID id);

    std::function<void()> onFramePainted;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void modelChanged();
    void iconsChanged();
    void ensureLayout();
    void paint(QPainter& painter, const QRectF& dirty);
    void paintTile(QPainter& painter, const TileLayout& tile, const QColor& accent);
    const QImage& iconFor(ProcessID id);

    PanelModel& model_;
    std::function<QColor()> accent_;
    bool badgeUsesAccent_;
    Localize localize_;
    bool translucent_ = true;
    SwitcherFonts fonts_;
    SwitcherLayout layout_;
    bool layoutDirty_ = true;
    bool relayoutQueued_ = false;
    // Icons scaled to the tile, so that a repaint does not scale large images again.
    QHash<qint64, QImage> scaledIcons_;
    QImage scaledGenericIcon_;
    std::optional<ProcessID> pressedID_;
};

}  // namespace ZintorCore
