#include "SwitcherView.h"

#include "GenericApplicationIcon.h"
#include "SwitcherAccessibility.h"

#include <QHelpEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>

namespace ZintorCore {
namespace {

constexpr double kTileRadius = 15;
constexpr double kBadgeRadius = 8;
// Without a blur behind the window, a dark heads-up fill stands in for the glass.
const QColor kCardFill(30, 30, 32, 224);
const QColor kCardFillOpaque(38, 38, 40);
const QColor kFailureOrange(255, 149, 0);

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// A one-point line drawn inside the edge of the rounded rectangle.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QColor& colour)
{
    QPen pen(colour, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

void paintFailureMark(QPainter& painter, const QRectF& rect)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFailureOrange);
    painter.drawEllipse(rect);
    const double w = rect.width();
    painter.setBrush(Qt::white);
    const QRectF bar(rect.center().x() - w * 0.07, rect.top() + w * 0.2, w * 0.14, w * 0.38);
    painter.drawRoundedRect(bar, w * 0.07, w * 0.07);
    painter.drawEllipse(QPointF(rect.center().x(), rect.top() + w * 0.74), w * 0.085, w * 0.085);
}

QRect enclosing(const QRectF& rect) { return rect.toAlignedRect().adjusted(-1, -1, 1, 1); }

}  // namespace

SwitcherView::SwitcherView(PanelModel& model, std::function<QColor()> accent, bool badgeUsesAccent, Localize localize)
    : model_(model), accent_(std::move(accent)), badgeUsesAccent_(badgeUsesAccent), localize_(std::move(localize))
{
    installSwitcherAccessibility();
    setFocusPolicy(Qt::NoFocus);
    connect(&model_, &PanelModel::sessionChanged, this, &SwitcherView::modelChanged);
    connect(&model_, &PanelModel::failedIDChanged, this, &SwitcherView::modelChanged);
    connect(&model_, &PanelModel::needsSelectionScrollingChanged, this, &SwitcherView::modelChanged);
    connect(&model_, &PanelModel::iconsChanged, this, &SwitcherView::iconsChanged);
}

SwitcherView::~SwitcherView() = default;

void SwitcherView::setTranslucent(bool translucent)
{
    translucent_ = translucent;
    update();
}

// Several fields of the model change together when a session is shown; the layout is
// worked out once, on the next turn, from all of them.
void SwitcherView::modelChanged()
{
    layoutDirty_ = true;
    if (!relayoutQueued_) {
        relayoutQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                relayoutQueued_ = false;
                ensureLayout();
            },
            Qt::QueuedConnection);
    }
}

void SwitcherView::iconsChanged()
{
    const IconMap& icons = model_.icons();
    QHash<qint64, QImage> kept;
    for (const QImage& icon : icons) {
        if (const auto it = scaledIcons_.constFind(icon.cacheKey()); it != scaledIcons_.cend()) {
            kept.insert(it.key(), it.value());
        }
    }
    scaledIcons_ = std::move(kept);
    update();
}

void SwitcherView::ensureLayout()
{
    if (!layoutDirty_) {
        return;
    }
    layoutDirty_ = false;
    SwitcherLayout next = layoutSwitcher(model_.session(), model_.failedID(), model_.needsSelectionScrolling(),
                                         QSizeF(size()), fonts_, localize_);
    if (next.size != layout_.size || next.scrollOffset != layout_.scrollOffset ||
        next.tiles.size() != layout_.tiles.size()) {
        update();
    } else {
        QRegion changed;
        for (std::size_t i = 0; i < next.tiles.size(); ++i) {
            if (!(next.tiles[i] == layout_.tiles[i])) {
                changed += enclosing(layout_.tiles[i].tile | next.tiles[i].tile);
            }
        }
        if (!changed.isEmpty()) {
            update(changed);
        }
    }
    layout_ = std::move(next);
}

const SwitcherLayout& SwitcherView::currentLayout()
{
    ensureLayout();
    return layout_;
}

void SwitcherView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutDirty_ = true;
    ensureLayout();
}

const QImage& SwitcherView::iconFor(ProcessID id)
{
    const int pixels = static_cast<int>(std::ceil(80 * devicePixelRatioF()));
    const auto found = model_.icons().constFind(id);
    if (found == model_.icons().cend() || found->isNull()) {
        // Kept apart from the icons' copies, which go whenever the icon map changes.
        if (scaledGenericIcon_.width() != pixels) {
            scaledGenericIcon_ = genericApplicationIcon(pixels).scaled(pixels, pixels, Qt::IgnoreAspectRatio,
                                                                       Qt::SmoothTransformation);
        }
        return scaledGenericIcon_;
    }
    const QImage& source = *found;
    auto cached = scaledIcons_.find(source.cacheKey());
    if (cached == scaledIcons_.end() || cached->width() != pixels) {
        cached = scaledIcons_.insert(source.cacheKey(),
                                     source.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return *cached;
}

void SwitcherView::paintTile(QPainter& painter, const TileLayout& tile, const QColor& accent)
{
    if (tile.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(accent, 0.2));
        painter.drawRoundedRect(tile.tile, kTileRadius, kTileRadius);
    }
    painter.drawImage(tile.icon, iconFor(tile.id));

    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeUsesAccent_ ? withAlpha(accent, 0.88) : QColor(0, 0, 0, 166));
    painter.drawRoundedRect(tile.badge, kBadgeRadius, kBadgeRadius);
    strokeInside(painter, tile.badge, kBadgeRadius, withAlpha(Qt::white, 0.6));
    painter.setFont(fonts_.badge);
    painter.setPen(Qt::white);
    painter.drawText(tile.badge, Qt::AlignCenter | Qt::TextSingleLine, tile.badgeText);

    painter.setFont(fonts_.name);
    painter.setPen(withAlpha(Qt::white, tile.selected ? 1.0 : 0.6));
    painter.drawText(tile.name, Qt::AlignCenter | Qt::TextSingleLine, tile.elidedName);

    if (tile.mark) {
        paintFailureMark(painter, *tile.mark);
    }
}

void SwitcherView::paint(QPainter& painter, const QRectF& dirty)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card(QPointF(0, 0), layout_.size);
    QPainterPath cardShape;
    cardShape.addRoundedRect(card, kCardCornerRadius, kCardCornerRadius);

    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(dirty, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillPath(cardShape, translucent_ ? kCardFill : kCardFillOpaque);

    painter.save();
    painter.setClipPath(cardShape, Qt::IntersectClip);
    const QColor accent = accent_();
    for (const TileLayout& tile : layout_.tiles) {
        if (tile.tile.intersects(dirty)) {
            paintTile(painter, tile, accent);
        }
    }
    painter.restore();
    strokeInside(painter, card, kCardCornerRadius, withAlpha(Qt::white, 0.18));
}

void SwitcherView::paintEvent(QPaintEvent* event)
{
    ensureLayout();
    QPainter painter(this);
    paint(painter, QRectF(event->rect()));
    painter.end();
    if (onFramePainted) {
        onFramePainted();
    }
}

QImage SwitcherView::render()
{
    ensureLayout();
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(rect()));
    return image;
}

void SwitcherView::mousePressEvent(QMouseEvent* event)
{
    const TileLayout* tile = event->button() == Qt::LeftButton ? currentLayout().tileAt(event->position()) : nullptr;
    pressedID_ = tile ? std::optional(tile->id) : std::nullopt;
    event->accept();
}

// Like a button: the click counts when it is released over the tile it started on.
void SwitcherView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto pressed = std::exchange(pressedID_, std::nullopt);
    const TileLayout* tile = event->button() == Qt::LeftButton ? currentLayout().tileAt(event->position()) : nullptr;
    event->accept();
    if (pressed && tile && tile->id == *pressed) {
        select(*pressed);
    }
}

void SwitcherView::select(ProcessID id)
{
    if (model_.onSelect()) {
        model_.onSelect()(id);
    }
}

// The failure mark's help would otherwise outlive the panel by several seconds.
void SwitcherView::hideEvent(QHideEvent* event)
{
    QToolTip::hideText();
    QWidget::hideEvent(event);
}

bool SwitcherView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const TileLayout* tile = currentLayout().tileAt(QPointF(help->pos()));
        if (tile && tile->mark && tile->mark->contains(QPointF(help->pos()))) {
            const QString text = localize_(QStringLiteral("暂时无法切换，请重试"));
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal), this,
                               tile->mark->toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace ZintorCore
