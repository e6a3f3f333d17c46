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

const QColor kFailureOrange(255, 149, 0);

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

void paintFailureMark(QPainter& painter, const QRectF& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFailureOrange);
    painter.drawEllipse(rect);
    const double w = rect.width();
    painter.setBrush(Qt::white);
    const QRectF bar(rect.center().x() - w * 0.07, rect.top() + w * 0.2, w * 0.14, w * 0.38);
    painter.drawRoundedRect(bar, w * 0.07, w * 0.07);
    painter.drawEllipse(QPointF(rect.center().x(), rect.top() + w * 0.74), w * 0.085, w * 0.085);
    painter.setRenderHint(QPainter::Antialiasing, false);
}

QRect enclosing(const QRectF& rect)
{
    return rect.toAlignedRect().adjusted(-1, -1, 1, 1);
}

}  // namespace

SwitcherView::SwitcherView(PanelModel& model, std::function<QColor()> accent, bool badgeUsesAccent, Localize localize)
    : model_(model), accent_(std::move(accent)), badgeUsesAccent_(badgeUsesAccent), localize_(std::move(localize))
{
    installSwitcherAccessibility();
    setFocusPolicy(Qt::NoFocus);
    // Every pixel comes from the frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&model_, &PanelModel::sessionChanged, this, &SwitcherView::modelChanged);
    connect(&model_, &PanelModel::failedIDChanged, this, &SwitcherView::modelChanged);
    connect(&model_, &PanelModel::needsSelectionScrollingChanged, this, &SwitcherView::modelChanged);
    connect(&model_, &PanelModel::iconsChanged, this, &SwitcherView::iconsChanged);
}

SwitcherView::~SwitcherView() = default;

void SwitcherView::setTranslucent(bool translucent)
{
    translucent_ = translucent;
    stale_ = QRegion(rect());
    renderLater();
}

void SwitcherView::setShownByWindowSystem(bool shown)
{
    shownByWindowSystem_ = shown;
    setAttribute(Qt::WA_PaintOnScreen, shown);
}

QPaintEngine* SwitcherView::paintEngine() const
{
    return shownByWindowSystem_ ? nullptr : QWidget::paintEngine();
}

// Several fields of the model change together when a session is shown; the frame is
// rendered once, from all of them: by the panel before it shows, else on the next turn.
void SwitcherView::modelChanged()
{
    layoutDirty_ = true;
    renderLater();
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
    stale_ = QRegion(rect());
    renderLater();
}

void SwitcherView::renderLater()
{
    if (renderQueued_) {
        return;
    }
    renderQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            renderQueued_ = false;
            // A hidden panel renders when it is presented next: no frame is kept at rest
            // for a session nobody sees.
            if (isVisible()) {
                renderFrame();
            }
        },
        Qt::QueuedConnection);
}

void SwitcherView::ensureLayout()
{
    if (!layoutDirty_ && layout_.size == QSizeF(size())) {
        return;
    }
    layoutDirty_ = false;
    SwitcherLayout next = layoutSwitcher(model_.session(), model_.failedID(), model_.needsSelectionScrolling(),
                                         QSizeF(size()), fonts_, localize_);
    if (next.size != layout_.size || next.scrollOffset != layout_.scrollOffset ||
        next.tiles.size() != layout_.tiles.size()) {
        stale_ = QRegion(rect());
    } else {
        for (std::size_t i = 0; i < next.tiles.size(); ++i) {
            if (!(next.tiles[i] == layout_.tiles[i])) {
                stale_ += enclosing(layout_.tiles[i].tile | next.tiles[i].tile) & rect();
            }
        }
    }
    layout_ = std::move(next);
}

const SwitcherLayout& SwitcherView::currentLayout()
{
    ensureLayout();
    return layout_;
}

const QImage& SwitcherView::renderFrame()
{
    ensureLayout();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (frame_.size() != pixels || frame_.devicePixelRatio() != ratio) {
        frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        frame_.setDevicePixelRatio(ratio);
        stale_ = QRegion(rect());
    }
    const QColor accent = accent_();
    if (accent != frameAccent_) {
        frameAccent_ = accent;
        stale_ = QRegion(rect());
    }
    if (stale_.isEmpty() || frame_.isNull()) {
        return frame_;
    }
    const QRegion changed = std::exchange(stale_, QRegion());
    compose(changed);
    if (!shownByWindowSystem_) {
        update(changed);
    }
    if (onFrameRendered) {
        const qreal ratio = frame_.devicePixelRatio();
        QRegion device;
        for (const QRect& part : changed) {
            device += QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio).toAlignedRect();
        }
        onFrameRendered(frame_, device);
    }
    return frame_;
}

void SwitcherView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutDirty_ = true;
}

const QImage& SwitcherView::iconFor(ProcessID id)
{
    const int pixels = static_cast<int>(std::ceil(80 * devicePixelRatioF()));
    const auto found = model_.icons().constFind(id);
    if (found == model_.icons().cend() || found->isNull()) {
        // Kept apart from the icons' copies, which go whenever the icon map changes.
        if (scaledGenericIcon_.width() != pixels) {
            scaledGenericIcon_ = genericApplicationIcon()
                                     .scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
        return scaledGenericIcon_;
    }
    const QImage& source = *found;
    auto cached = scaledIcons_.find(source.cacheKey());
    if (cached == scaledIcons_.end() || cached->width() != pixels) {
        // In the frame's own format, so that drawing it is a plain copy with blending.
        cached = scaledIcons_.insert(source.cacheKey(),
                                     source.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                         .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return *cached;
}

void SwitcherView::paintTile(QPainter& painter, const TileLayout& tile, const QColor& accent)
{
    if (tile.selected) {
        artwork_.drawSelection(painter, tile.tile, accent);
    }
    const QImage& icon = iconFor(tile.id);
    painter.drawImage(QRectF(tile.icon.topLeft(),
                             QSizeF(icon.size()) / icon.devicePixelRatio() / painter.device()->devicePixelRatioF()),
                      icon);

    const QColor badgeFill = badgeUsesAccent_ ? withAlpha(accent, 0.88) : QColor(0, 0, 0, 166);
    artwork_.drawBadge(painter, tile.badge, fonts_.badge(tile.badgeText), badgeFill);

    const ShapedText& name = fonts_.name(tile.fullName);
    painter.setFont(name.font);
    painter.setPen(withAlpha(Qt::white, tile.selected ? 1.0 : 0.6));
    const QSizeF size = name.glyphs.size();
    painter.drawStaticText(
        QPointF(tile.name.center().x() - size.width() / 2, tile.name.center().y() - size.height() / 2), name.glyphs);

    if (tile.mark) {
        paintFailureMark(painter, *tile.mark);
    }
}

// Each part of the region is filled from the card and then gets the tiles that reach into
// it. A tile that the scrolled row cuts at the card's edge is clipped to the card's rounded
// inside; every other tile lies within it already.
void SwitcherView::compose(const QRegion& region)
{
    const double width = layout_.size.width();
    QPainterPath inside;
    inside.addRoundedRect(QRectF(QPointF(0, 0), layout_.size).adjusted(1, 1, -1, -1), kCardCornerRadius - 1,
                          kCardCornerRadius - 1);

    QPainter painter(&frame_);
    for (const QRect& part : region) {
        painter.setClipRect(part);
        artwork_.drawCard(painter, layout_.size, translucent_);
        for (const TileLayout& tile : layout_.tiles) {
            if (!tile.tile.intersects(part)) {
                continue;
            }
            const bool cut = tile.tile.left() < 1 || tile.tile.right() > width - 1;
            if (cut) {
                painter.setClipPath(inside, Qt::IntersectClip);
            }
            paintTile(painter, tile, frameAccent_);
            if (cut) {
                painter.setClipRect(part);
            }
        }
    }
}

void SwitcherView::paintEvent(QPaintEvent* event)
{
    // On screen the window system shows the frame; a paint led somewhere else (a grab of the
    // widget) still draws it.
    if (shownByWindowSystem_ && !redirected(nullptr)) {
        return;
    }
    renderFrame();
    QPainter painter(this);
    // Plain copies: a translucent window's store has the frame's format; an opaque one's has
    // no alpha, and the frame is blended onto it (copying across formats goes pixel by pixel).
    painter.setCompositionMode(translucent_ ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
    const qreal ratio = frame_.devicePixelRatio();
    for (const QRect& part : event->region()) {
        // One rectangle of clip at a time keeps the copy on the raster engine's direct path.
        painter.setClipRect(part);
        painter.drawImage(QRectF(part), frame_, QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
    }
}

QImage SwitcherView::render()
{
    QImage image = renderFrame().copy();
    image.setDevicePixelRatio(frame_.devicePixelRatio());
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

// The failure mark's help would otherwise outlive the panel by several seconds. The names of
// applications no longer listed need no shapes kept.
void SwitcherView::hideEvent(QHideEvent* event)
{
    QToolTip::hideText();
    QSet<QString> shown;
    for (const TileLayout& tile : layout_.tiles) {
        shown.insert(tile.fullName);
    }
    fonts_.keepNames(shown);
    QWidget::hideEvent(event);
}

bool SwitcherView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const TileLayout* tile = currentLayout().tileAt(QPointF(help->pos()));
        if (tile && tile->mark && tile->mark->contains(QPointF(help->pos()))) {
            const QString text = localize_(QT_TRANSLATE_NOOP("Localizable", "暂时无法切换，请重试"));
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
