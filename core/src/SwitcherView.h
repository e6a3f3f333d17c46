#pragma once

#include "SwitcherArtwork.h"

#include <ZintorCore/PanelModel.h>
#include <ZintorCore/SwitcherLayout.h>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>

namespace ZintorCore {

// The content of the switcher panel: a rounded dark card with one row of tiles, drawn from
// the panel model alone. The view keeps the finished frame and renders into it only what a
// change of the model changed (the tiles it touched, or everything when the row moved);
// painting the widget copies from the frame, so the frame can be handed to the window
// system before the window is ever shown.
class SwitcherView final : public QWidget {
    Q_OBJECT

public:
    SwitcherView(PanelModel& model, std::function<QColor()> accent, bool badgeUsesAccent, Localize localize);
    ~SwitcherView() override;

    // Translucent on a compositing desktop; opaque otherwise (the window is then shaped).
    void setTranslucent(bool translucent);
    // Whether the window system shows the frames (handed to it through onFrameRendered):
    // the widget then paints nothing itself.
    void setShownByWindowSystem(bool shown);
    QPaintEngine* paintEngine() const override;
    // The layout the next frame uses.
    const SwitcherLayout& currentLayout();
    // Lays out and renders what changed since the last frame; the widget repaints those
    // parts. The frame is in device pixels, premultiplied ARGB32.
    const QImage& renderFrame();
    // Draws the whole content into an image of the widget's size on a transparent background.
    QImage render();
    // What a click on the tile of the process does.
    void select(ProcessID id);

    // Told after every frame rendered, with the parts of it (in device pixels) that changed.
    std::function<void(const QImage& frame, const QRegion& changed)> onFrameRendered;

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
    void renderLater();
    void ensureLayout();
    void compose(const QRegion& region);
    void paintTile(QPainter& painter, const TileLayout& tile, const QColor& accent);
    const QImage& iconFor(ProcessID id);

    PanelModel& model_;
    std::function<QColor()> accent_;
    bool badgeUsesAccent_;
    Localize localize_;
    bool translucent_ = true;
    bool shownByWindowSystem_ = false;
    SwitcherFonts fonts_;
    SwitcherArtwork artwork_;
    SwitcherLayout layout_;
    bool layoutDirty_ = true;
    bool renderQueued_ = false;
    // The finished frame, and the parts of it (in the widget's coordinates) that no longer
    // show the model.
    QImage frame_;
    QRegion stale_;
    QColor frameAccent_;
    // Icons scaled to the tile, so that a frame does not scale large images again.
    QHash<qint64, QImage> scaledIcons_;
    QImage scaledGenericIcon_;
    std::optional<ProcessID> pressedID_;
};

}  // namespace ZintorCore
