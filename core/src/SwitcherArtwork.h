#pragma once

#include <ZintorCore/SwitcherLayout.h>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <functional>

namespace ZintorCore {

// The card's corners, shared with the shape of an opaque window.
inline constexpr double kCardCornerRadius = 24;

// The antialiased parts of the switcher (the card with its outline, the selection, the
// badges), drawn once for each size and colour and from then on only copied: copying keeps
// a frame free of curve filling, which is what costs (and what the raster engine hands to
// worker threads). Main thread only.
class SwitcherArtwork {
public:
    // Replaces what is under the painter's clip with the card of the given size: its fill and
    // its one-pixel outline, transparent outside the rounded corners. Translucent over a
    // compositing desktop.
    void drawCard(QPainter& painter, QSizeF size, bool translucent);
    // Draws the selection behind the tile.
    void drawSelection(QPainter& painter, const QRectF& tile, const QColor& accent);
    // Draws the badge, fill, border and text, in its rectangle.
    void drawBadge(QPainter& painter, const QRectF& badge, const ShapedText& text, const QColor& fill);

    static QColor cardFill(bool translucent);

private:
    struct Piece {
        QImage image;
        QPointF offset;
    };
    // A piece drawn into its own image at the rectangle's place within a device pixel, so
    // that a copy at the whole pixel below lands where drawing it directly would have.
    void drawPiece(QPainter& painter, const QString& key, const QRectF& rect,
                   const std::function<void(QPainter&, const QRectF&)>& draw);

    // The four corners in one small card, and the colours of the straight edge and inside.
    struct CardCorners {
        QImage image;
        int corner = 0;
        int line = 0;
        QColor edge;
        QColor inside;
        bool translucent = false;
        qreal ratio = 0;
    };
    const CardCorners& cardCorners(qreal ratio, bool translucent);

    CardCorners corners_;
    QHash<QString, Piece> pieces_;
};

}  // namespace ZintorCore
