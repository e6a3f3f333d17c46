/*
 * Implements a button that shows one accent palette with its icon, name and tick, and selects it
 * when clicked. A click only asks the shared appearance to select the palette; the tile's own
 * state changes when selectionChanged comes back to followSelection, so choices made elsewhere
 * take the same path. Painting reads the cached state through accentTileLook. An accessibility
 * interface, registered when the first tile is built, presents the same label, state and press
 * action to assistive tools.
 */
#include "OrvelAccentTile.h"

#include "ControlPainting.h"
#include "OrvelAppearanceLanguage.h"

#include <OrvelAppAppearance/OrvelAppAppearance.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace OrvelAppAppearance {
namespace {

constexpr int tileHeight = 56;
constexpr int padding = 11;
constexpr int iconSide = 38;
constexpr int spacing = 10;
constexpr int tickSide = 16;
constexpr qreal cornerRadius = 11;

// "checkmark.circle.fill": a filled disc with a white tick cut into it.
void paintTick(QPainter& painter, const QRectF& disc, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(disc);
    QPainterPath tick;
    tick.moveTo(disc.left() + disc.width() * 0.28, disc.top() + disc.height() * 0.52);
    tick.lineTo(disc.left() + disc.width() * 0.44, disc.top() + disc.height() * 0.68);
    tick.lineTo(disc.left() + disc.width() * 0.72, disc.top() + disc.height() * 0.34);
    // The brush is cleared so that the open tick path is stroked and not also filled as a
    // triangle.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, disc.width() * 0.11, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
}

// Describes a tile to assistive tools as a checkable button. Text it does not handle itself falls
// back to the base class, as do other actions.
class AccentTileAccessible final : public QAccessibleWidget {
public:
    explicit AccentTileAccessible(OrvelAccentTile* tile) : QAccessibleWidget(tile, QAccessible::Button) {}

    QString text(QAccessible::Text type) const override
    {
        switch (type) {
        case QAccessible::Name:
            return tile()->accessibleLabel();
        case QAccessible::Value:
            return tile()->accessibleValue();
        default:
            return QAccessibleWidget::text(type);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Set by hand because the tile keeps its selection in its own field and does not use the
        // button's checked state.
        state.checkable = true;
        state.checked = tile()->isSelected();
        return state;
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            // Goes through click() so that a press from an assistive tool emits clicked and
            // selects just as the mouse does.
            tile()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    // The cast holds because the constructor accepts nothing but an OrvelAccentTile.
    OrvelAccentTile* tile() const { return static_cast<OrvelAccentTile*>(widget()); }
};

QAccessibleInterface* accentTileAccessibleFactory(const QString&, QObject* object)
{
    if (auto* tile = qobject_cast<OrvelAccentTile*>(object)) {
        return new AccentTileAccessible(tile);
    }
    // Null tells the toolkit that this factory does not handle the object, so it can try others.
    return nullptr;
}

void installAccentTileAccessibility()
{
    // The static initializer runs once per process, however many tiles are built, so the factory
    // is not registered again for each tile.
    static const bool installed = [] {
        QAccessible::installFactory(accentTileAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace

// Selection changes only strength, line width and font weight; the hue stays that of the palette
// in both states.
OrvelAccentTileLook accentTileLook(OrvelAccentPalette palette, bool selected)
{
    const QColor colour = palette.color();
    return {
        .background = withOpacity(colour, selected ? 0.12 : 0.045),
        .outline = withOpacity(colour, selected ? 0.62 : 0.12),
        .outlineWidth = selected ? 1.5 : 1,
        .nameWeight = selected ? QFont::DemiBold : QFont::Normal,
        .tickOpacity = selected ? 1.0 : 0.0,
    };
}

// The appearance is kept by reference and used on each click, so it must outlive the tile.
OrvelAccentTile::OrvelAccentTile(OrvelAppAppearance& appearance, OrvelAccentPalette palette, const QString& language,
                                 QWidget* parent)
    : QAbstractButton(parent), appearance_(appearance), palette_(palette), language_(language),
      selected_(appearance.selection() == palette), icon_(appearance.icon(palette))
{
    installAccentTileAccessibility();
    // Reached with Tab; a click selects without leaving a focus mark behind.
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { appearance_.select(palette_); });
    connect(&appearance, &OrvelAppAppearance::selectionChanged, this, &OrvelAccentTile::followSelection);
}

QString OrvelAccentTile::name() const
{
    return palette_.title(language_);
}

QString OrvelAccentTile::accessibleLabel() const
{
    // The English text starts with a space to separate it from the name, as in "Coral icon color";
    // the Chinese texts follow the name directly.
    return name() + OrvelAppearanceLanguage::from(language_).pick(
                        QStringLiteral(" icon color"), QStringLiteral("图标颜色"), QStringLiteral("圖示顏色"));
}

QString OrvelAccentTile::accessibleValue() const
{
    const OrvelAppearanceLanguage language = OrvelAppearanceLanguage::from(language_);
    return selected_
               ? language.pick(QStringLiteral("Selected"), QStringLiteral("已选择"), QStringLiteral("已選取"))
               : language.pick(QStringLiteral("Not selected"), QStringLiteral("未选择"), QStringLiteral("未選取"));
}

void OrvelAccentTile::followSelection()
{
    const bool selected = appearance_.selection() == palette_;
    // The signal reaches all connected tiles, but only those whose state really changed repaint
    // and notify assistive tools.
    if (selected == selected_) {
        return;
    }
    selected_ = selected;
    update();
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true on deselection too; the new
    // value is read from state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

QFont OrvelAccentTile::nameFont(QFont::Weight weight) const
{
    QFont name = font();
    name.setPixelSize(12);
    name.setWeight(weight);
    return name;
}

const QPixmap& OrvelAccentTile::scaledIcon()
{
    // Scales on first use and keeps the result, so later paints reuse it. A null icon stays null,
    // and drawing it paints nothing.
    if (scaledIcon_.isNull() && !icon_.isNull()) {
        const qreal ratio = devicePixelRatioF();
        // Rounded up to whole device pixels: at a ratio of 1.25, 38 becomes 47.5 and then 48.
        const int pixels = static_cast<int>(std::ceil(iconSide * ratio));
        scaledIcon_ = QPixmap::fromImage(icon_.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaledIcon_.setDevicePixelRatio(ratio);
        // The full-size image is no longer needed once the pixmap exists, so its memory is
        // released.
        icon_ = QImage();
    }
    return scaledIcon_;
}

QSize OrvelAccentTile::sizeHint() const
{
    // Measured in the heavier weight of a selected tile, so selecting it does not call for more
    // width. A name of 40 gives 136: 96 for padding, icon, gaps and tick, plus the name.
    const int nameWidth = QFontMetrics(nameFont(QFont::DemiBold)).horizontalAdvance(name());
    return {padding + iconSide + spacing + nameWidth + spacing + tickSide + padding, tileHeight};
}

QSize OrvelAccentTile::minimumSizeHint() const
{
    // Lets a layout squeeze the tile far below its hint; the name is then shortened, down to
    // nothing.
    return {10, tileHeight};
}

void OrvelAccentTile::paintEvent(QPaintEvent*)
{
    const OrvelAccentTileLook look = accentTileLook(palette_, selected_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    // Inset so that the widest outline, centred on the edge, stays inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(look.outline, look.outlineWidth));
    painter.setBrush(look.background);
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    paintFocusRing(painter, *this, frame, cornerRadius);

    const qreal middle = height() / 2.0;
    const QPixmap& icon = scaledIcon();
    // The target is in widget units while the source rectangle is in the pixmap's own pixels, so
    // the whole pixmap fills the 38 unit square at any ratio.
    painter.drawPixmap(QRectF(padding, middle - iconSide / 2.0, iconSide, iconSide), icon, QRectF(icon.rect()));

    // The tick keeps its place when hidden, so the name never shifts.
    const QRectF tick(width() - padding - tickSide, middle - tickSide / 2.0, tickSide, tickSide);
    const qreal nameLeft = padding + iconSide + spacing;
    // The width is held at zero when the tile is too narrow. At the hinted width of 136 the tick
    // starts at 109 and the name at 59, leaving 109 - 10 - 59 = 40, just the name's width.
    const QRectF nameArea(nameLeft, 0, std::max<qreal>(0, tick.left() - spacing - nameLeft), height());
    const QFont font = nameFont(look.nameWeight);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(name(), Qt::ElideRight, static_cast<int>(nameArea.width())));

    if (look.tickOpacity > 0) {
        painter.setOpacity(look.tickOpacity);
        paintTick(painter, tick, palette_.color());
    }
}

}  // namespace OrvelAppAppearance
