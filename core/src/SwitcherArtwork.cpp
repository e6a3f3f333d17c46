/*
 * Keeps the switcher's curved shapes as finished images, so that a frame is mostly put together by
 * copying. The card comes from one cached set of corners and two colours sampled from it, held for
 * a single pixel ratio and translucency at a time. Selections and badges share a second cache,
 * where a miss renders the piece and a hit only copies it. The card has to be drawn before a
 * tile's selection and badge, because it overwrites what lies beneath.
 */
#include "SwitcherArtwork.h"

#include <QPainterPath>

#include <cmath>

namespace ZintorCore {
namespace {

constexpr double kTileRadius = 15;
constexpr double kBadgeRadius = 8;
// Without a blur behind the window, a dark heads-up fill stands in for the glass.
const QColor kCardFill(30, 30, 32, 224);
const QColor kCardFillOpaque(38, 38, 40);
// More pieces than this (many accent colours or screens over a long session) start afresh.
constexpr qsizetype kMaximumPieces = 256;
constexpr int kBandRows = 4;

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// A line of the given width drawn inside the edge of the rounded rectangle.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& colour)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width and the radius shrinks
    // with it: a line of 1 on a radius of 8 runs at inset 0.5 with radius 7.5.
    const double half = width / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
}

// The whole card drawn directly, in device pixels: for the corners, and for cards too small
// to be put together from them.
void paintCard(QImage& image, double radius, double lineWidth, const QColor& fill)
{
    // A new QImage holds undefined pixels, and drawCard copies the area outside the curve as it
    // stands.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(image.rect()), radius, radius);
    painter.fillPath(shape, fill);
    strokeInside(painter, QRectF(image.rect()), radius, lineWidth, withAlpha(Qt::white, 0.18));
}

}  // namespace

QColor SwitcherArtwork::cardFill(bool translucent)
{
    return translucent ? kCardFill : kCardFillOpaque;
}

const SwitcherArtwork::CardCorners& SwitcherArtwork::cardCorners(qreal ratio, bool translucent)
{
    // The initial ratio of 0 matches no real device, so the first call draws.
    if (corners_.ratio == ratio && corners_.translucent == translucent)
        return corners_;
    const double radius = kCardCornerRadius * ratio;
    // Rounded up so that the square holds the whole curve. Two extra pixels leave a straight
    // stretch to sample between the corners: a ratio of 1.25 gives a radius of 30 and an image 62
    // pixels wide, sampled at column 31.
    corners_.corner = static_cast<int>(std::ceil(radius));
    corners_.line = std::max(1, static_cast<int>(std::lround(ratio)));
    corners_.image = QImage(2 * corners_.corner + 2, 2 * corners_.corner + 2, QImage::Format_ARGB32_Premultiplied);
    paintCard(corners_.image, radius, corners_.line, cardFill(translucent));
    corners_.edge = corners_.image.pixelColor(corners_.corner + 1, 0);
    corners_.inside = corners_.image.pixelColor(corners_.corner + 1, corners_.corner + 1);
    corners_.translucent = translucent;
    corners_.ratio = ratio;
    return corners_;
}

// Put together from corners drawn once and rectangles filled without blending, in device
// pixels: a card of any size costs copies only.
void SwitcherArtwork::drawCard(QPainter& painter, QSizeF size, bool translucent)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    const CardCorners& c = cardCorners(ratio, translucent);
    const int w = static_cast<int>(std::lround(size.width() * ratio));
    const int h = static_cast<int>(std::lround(size.height() * ratio));
    const int corner = c.corner, line = c.line;
    painter.save();
    // Source mode writes transparent pixels too, which clears the earlier frame outside the
    // rounded corners; blending would leave it there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Device pixels from here on.
    painter.scale(1 / ratio, 1 / ratio);
    // At a ratio of 1 this is a card under 50 pixels either way, where the corner squares could
    // overlap.
    if (w < 2 * corner + 2 || h < 2 * corner + 2) {
        QImage small(w, h, QImage::Format_ARGB32_Premultiplied);
        paintCard(small, kCardCornerRadius * ratio, line, cardFill(translucent));
        painter.drawImage(QPoint(0, 0), small);
        painter.restore();
        return;
    }
    // Two crossing bands cover everything but the corner squares. The edge lines come after them,
    // since they overwrite the bands' outer rows and columns.
    painter.fillRect(QRect(corner, 0, w - 2 * corner, h), c.inside);
    painter.fillRect(QRect(0, corner, w, h - 2 * corner), c.inside);
    painter.fillRect(QRect(corner, 0, w - 2 * corner, line), c.edge);
    painter.fillRect(QRect(corner, h - line, w - 2 * corner, line), c.edge);
    painter.fillRect(QRect(0, corner, line, h - 2 * corner), c.edge);
    painter.fillRect(QRect(w - line, corner, line, h - 2 * corner), c.edge);
    const int far = c.image.width() - corner;
    painter.drawImage(QPoint(0, 0), c.image, QRect(0, 0, corner, corner));
    painter.drawImage(QPoint(w - corner, 0), c.image, QRect(far, 0, corner, corner));
    painter.drawImage(QPoint(0, h - corner), c.image, QRect(0, far, corner, corner));
    painter.drawImage(QPoint(w - corner, h - corner), c.image, QRect(far, far, corner, corner));
    painter.restore();
}

void SwitcherArtwork::drawPiece(QPainter& painter, const QString& key, const QRectF& rect,
                                const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QPointF device = rect.topLeft() * ratio;
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    // The fraction shapes the antialiasing, so it is part of the key: at a ratio of 1.5 a left
    // edge of 101 lies at 151.5, which splits into 151 and 0.5.
    const QPointF offset = device - whole;
    // A colour or text the callback uses has to be in the caller's key, or a piece drawn for
    // another value would be copied.
    const QString fullKey = key + QLatin1Char('|') + QString::number(rect.width()) + QLatin1Char('x') +
                            QString::number(rect.height()) + QLatin1Char('@') + QString::number(offset.x()) +
                            QLatin1Char(',') + QString::number(offset.y()) + QLatin1Char('*') + QString::number(ratio);
    auto found = pieces_.find(fullKey);
    if (found == pieces_.end()) {
        if (pieces_.size() >= kMaximumPieces)
            pieces_.clear();
        // The offset pushes the shape to the right and down, so it counts here: 40 wide at a ratio
        // of 1.5 with offset 0.5 needs 61 pixels, not 60.
        const QSize size(static_cast<int>(std::ceil(offset.x() + rect.width() * ratio)),
                         static_cast<int>(std::ceil(offset.y() + rect.height() * ratio)));
        Piece piece{QImage(size, QImage::Format_ARGB32_Premultiplied), offset};
        piece.image.fill(Qt::transparent);
        QPainter piecePainter(&piece.image);
        piecePainter.setRenderHint(QPainter::Antialiasing);
        // In bands of few rows: the raster engine hands a fill of many rows to worker
        // threads, and waiting for them costs more than the fill.
        for (int top = 0; top < size.height(); top += kBandRows) {
            // The clip below is in device pixels, so the previous band's transform has to go
            // first. Each band runs the whole callback again, which therefore must set its own pen
            // and brush and draw the same every time.
            piecePainter.resetTransform();
            piecePainter.setClipRect(QRect(0, top, size.width(), kBandRows));
            piecePainter.translate(offset);
            piecePainter.scale(ratio, ratio);
            draw(piecePainter, QRectF(QPointF(0, 0), rect.size()));
        }
        piecePainter.end();
        // Set after drawing: a painter opened on an image with this ratio would apply it on top of
        // the explicit scale.
        piece.image.setDevicePixelRatio(ratio);
        found = pieces_.insert(fullKey, std::move(piece));
    }
    painter.drawImage(whole / ratio, found->image);
}

void SwitcherArtwork::drawSelection(QPainter& painter, const QRectF& tile, const QColor& accent)
{
    drawPiece(painter, QStringLiteral("selection ") + accent.name(QColor::HexArgb), tile,
              [&](QPainter& p, const QRectF& rect) {
                  p.setPen(Qt::NoPen);
                  p.setBrush(withAlpha(accent, 0.2));
                  p.drawRoundedRect(rect, kTileRadius, kTileRadius);
              });
}

void SwitcherArtwork::drawBadge(QPainter& painter, const QRectF& badge, const ShapedText& text, const QColor& fill)
{
    drawPiece(painter, QStringLiteral("badge ") + fill.name(QColor::HexArgb) + QLatin1Char(' ') + text.shown, badge,
              [&](QPainter& p, const QRectF& rect) {
                  p.setPen(Qt::NoPen);
                  p.setBrush(fill);
                  p.drawRoundedRect(rect, kBadgeRadius, kBadgeRadius);
                  // This leaves the painter without a brush, so the next band depends on the fill
                  // being set again above.
                  strokeInside(p, rect, kBadgeRadius, 1.0, withAlpha(Qt::white, 0.6));
                  p.setPen(Qt::white);
                  p.setFont(text.font);
                  const QSizeF size = text.glyphs.size();
                  p.drawStaticText(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2),
                                   text.glyphs);
              });
}

}  // namespace ZintorCore
