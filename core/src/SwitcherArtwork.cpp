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
    const double half = width / 2;
    painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
}

// The whole card drawn directly, in device pixels: for the corners, and for cards too small
// to be put together from them.
void paintCard(QImage& image, double radius, double lineWidth, const QColor& fill)
{
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(image.rect()), radius, radius);
    painter.fillPath(shape, fill);
    strokeInside(painter, QRectF(image.rect()), radius, lineWidth, withAlpha(Qt::white, 0.18));
}

}  // namespace

QColor SwitcherArtwork::cardFill(bool translucent) { return translucent ? kCardFill : kCardFillOpaque; }

// Put together from four corners drawn once and rectangles filled without blending, so a
// new size (a session with another number of applications) costs copies only.
const QImage& SwitcherArtwork::card(QSize devicePixels, qreal ratio, bool translucent)
{
    if (card_.size() == devicePixels && cardTranslucent_ == translucent && cardRatio_ == ratio)
        return card_;
    cardTranslucent_ = translucent;
    cardRatio_ = ratio;
    const double radius = kCardCornerRadius * ratio;
    const int corner = static_cast<int>(std::ceil(radius));
    const int line = std::max(1, static_cast<int>(std::lround(ratio)));
    const QColor fill = cardFill(translucent);
    card_ = QImage(devicePixels, QImage::Format_ARGB32_Premultiplied);
    if (devicePixels.width() < 2 * corner + 2 || devicePixels.height() < 2 * corner + 2) {
        paintCard(card_, radius, line, fill);
        card_.setDevicePixelRatio(ratio);
        return card_;
    }
    // A small card holds the four corners and, between them, the straight edge's colours.
    QImage corners(2 * corner + 2, 2 * corner + 2, QImage::Format_ARGB32_Premultiplied);
    paintCard(corners, radius, line, fill);
    const QColor edge = corners.pixelColor(corner + 1, 0);
    const QColor inside = corners.pixelColor(corner + 1, corner + 1);

    const int w = devicePixels.width(), h = devicePixels.height();
    card_.fill(Qt::transparent);
    QPainter painter(&card_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(corner, 0, w - 2 * corner, h), inside);
    painter.fillRect(QRect(0, corner, w, h - 2 * corner), inside);
    painter.fillRect(QRect(corner, 0, w - 2 * corner, line), edge);
    painter.fillRect(QRect(corner, h - line, w - 2 * corner, line), edge);
    painter.fillRect(QRect(0, corner, line, h - 2 * corner), edge);
    painter.fillRect(QRect(w - line, corner, line, h - 2 * corner), edge);
    const int far = corners.width() - corner;
    painter.drawImage(QPoint(0, 0), corners, QRect(0, 0, corner, corner));
    painter.drawImage(QPoint(w - corner, 0), corners, QRect(far, 0, corner, corner));
    painter.drawImage(QPoint(0, h - corner), corners, QRect(0, far, corner, corner));
    painter.drawImage(QPoint(w - corner, h - corner), corners, QRect(far, far, corner, corner));
    painter.end();
    card_.setDevicePixelRatio(ratio);
    return card_;
}

void SwitcherArtwork::drawPiece(QPainter& painter, const QString& key, const QRectF& rect,
                                const std::function<void(QPainter&, const QRectF&)>& draw)
{
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QPointF device = rect.topLeft() * ratio;
    const QPointF whole(std::floor(device.x()), std::floor(device.y()));
    const QPointF offset = device - whole;
    const QString fullKey = key + QLatin1Char('|') + QString::number(rect.width()) + QLatin1Char('x') +
                            QString::number(rect.height()) + QLatin1Char('@') + QString::number(offset.x()) +
                            QLatin1Char(',') + QString::number(offset.y()) + QLatin1Char('*') +
                            QString::number(ratio);
    auto found = pieces_.find(fullKey);
    if (found == pieces_.end()) {
        if (pieces_.size() >= kMaximumPieces)
            pieces_.clear();
        const QSize size(static_cast<int>(std::ceil(offset.x() + rect.width() * ratio)),
                         static_cast<int>(std::ceil(offset.y() + rect.height() * ratio)));
        Piece piece{QImage(size, QImage::Format_ARGB32_Premultiplied), offset};
        piece.image.fill(Qt::transparent);
        QPainter piecePainter(&piece.image);
        piecePainter.setRenderHint(QPainter::Antialiasing);
        piecePainter.translate(offset);
        piecePainter.scale(ratio, ratio);
        draw(piecePainter, QRectF(QPointF(0, 0), rect.size()));
        piecePainter.end();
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
                  strokeInside(p, rect, kBadgeRadius, 1.0, withAlpha(Qt::white, 0.6));
                  p.setPen(Qt::white);
                  p.setFont(text.font);
                  const QSizeF size = text.glyphs.size();
                  p.drawStaticText(QPointF(rect.center().x() - size.width() / 2,
                                           rect.center().y() - size.height() / 2),
                                   text.glyphs);
              });
}

}  // namespace ZintorCore
