/*
 * Turns a drawing callback into a QIcon that is drawn afresh at the size asked for. image() hands
 * the artwork's bounds and the callback to an icon engine, which maps the artwork onto a 1024-unit
 * square canvas, maps that canvas onto the target rectangle and then runs the callback. Bounds
 * that yield no transform leave the target untouched, so the icon comes out blank instead of
 * failing.
 */
#include <OrvelAppAppearance/OrvelIconRecoloring.h>

#include <QIconEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace OrvelAppAppearance {
namespace {

constexpr double kCanvasSize = 1024;
// The artwork's longer side covers 824 of the 1024 units, which leaves a margin of (1024 - 824) /
// 2 = 100 at both ends.
constexpr double kArtworkSpan = 824;

class AppIconEngine final : public QIconEngine {
public:
    AppIconEngine(const QRectF& artworkBounds, OrvelAppIcon::Drawing drawing)
        : artworkBounds_(artworkBounds), drawing_(std::move(drawing))
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const std::optional<QTransform> canvas = OrvelAppIcon::canvasTransform(artworkBounds_);
        if (!canvas || !drawing_ || rect.isEmpty()) {
            return;
        }
        painter->save();
        QTransform toRect;
        toRect.translate(rect.x(), rect.y());
        toRect.scale(rect.width() / kCanvasSize, rect.height() / kCanvasSize);
        // In Qt's product the left factor applies first: artwork to canvas, then canvas to rect.
        // Passing true adds this to the painter's own transform instead of replacing it.
        painter->setTransform(*canvas * toRect, true);
        drawing_(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is moved from.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        }
        return QPixmap::fromImage(std::move(image));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QIconEngine* clone() const override { return new AppIconEngine(artworkBounds_, drawing_); }
    QString key() const override { return QStringLiteral("OrvelAppIcon"); }

private:
    QRectF artworkBounds_;
    OrvelAppIcon::Drawing drawing_;
};

}  // namespace

std::optional<QTransform> OrvelAppIcon::canvasTransform(const QRectF& artworkBounds)
{
    const double longer = std::max(artworkBounds.width(), artworkBounds.height());
    // The negated comparison rejects a NaN side as well as zero and negative ones.
    if (!(longer > 0) || !std::isfinite(longer)) {
        return std::nullopt;
    }
    const double scale = kArtworkSpan / longer;
    QTransform transform;
    // The calls take effect from the last to the first: centre to the origin, scale, then to (512,
    // 512). Bounds of 412 by 206 get scale 2 and cover 100 to 924 across and 306 to 718 down.
    transform.translate(kCanvasSize / 2, kCanvasSize / 2);
    transform.scale(scale, scale);
    transform.translate(-artworkBounds.center().x(), -artworkBounds.center().y());
    return transform;
}

QIcon OrvelAppIcon::image(const QRectF& artworkBounds, Drawing drawing)
{
    return QIcon(new AppIconEngine(artworkBounds, std::move(drawing)));
}

}  // namespace OrvelAppAppearance
