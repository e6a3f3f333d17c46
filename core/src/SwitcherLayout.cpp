/*
 * Turns a switch session and a card size into rectangles and texts for one row of tiles, and finds
 * the tile under a point. Text is measured through SwitcherFonts, which shapes each string on
 * first use and keeps the result, so that painting later reuses what the layout measured. The row
 * is centred when it fits; when it does not, it can be shifted to bring the selected tile towards
 * the middle.
 */
#include <ZintorCore/SwitcherLayout.h>

#include <ZintorCore/PanelFrame.h>

#include <platform/TextFormat.h>

#include <algorithm>

namespace ZintorCore {
namespace {

constexpr double kCardTopPadding = 18;
constexpr double kRowSidePadding = 16;
constexpr double kTileVerticalPadding = 8;
constexpr double kTileSidePadding = 5;
// SwitcherView scales its icons to 80 by a number of its own, so the two have to change together.
constexpr double kIconSize = 80;
constexpr double kIconBottomPadding = 13;
constexpr double kNameSpacing = 4;
constexpr double kBadgeSidePadding = 10;
constexpr double kBadgeVerticalPadding = 3;
constexpr double kMarkSize = 16;
constexpr double kMarkPadding = 5;
constexpr double kNameWidth = kTileWidth - 2 * kTileSidePadding;
// Beyond this many names (a day of applications coming and going) the shapes start afresh.
constexpr qsizetype kMaximumShapes = 512;

QFont mediumFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

QString accessibleLabel(const QString& name, const QString& badge, bool selected, const Localize& localize)
{
    const QString selectedSuffix = selected ? localize(QT_TRANSLATE_NOOP("Localizable", "，已选中")) : QString();
    return platform::formatText(localize(QT_TRANSLATE_NOOP("Localizable", "%@，%@%@")), {name, badge, selectedSuffix});
}

}  // namespace

// Members are initialised in the order the class declares them, so each font has to be declared
// before the metrics built from it.
SwitcherFonts::SwitcherFonts()
    : badgeFont(mediumFont(18)), nameFont(mediumFont(11)), badgeMetrics(badgeFont), nameMetrics(nameFont)
{}

// The reference points into the hash and may dangle after a later lookup inserts or clears, so use
// it before asking for another name.
const ShapedText& SwitcherFonts::name(const QString& name) const
{
    return shaped(names_, name, nameFont, nameMetrics, kNameWidth);
}

const ShapedText& SwitcherFonts::badge(const QString& badge) const
{
    // A maximum of 0 means that the badge is never shortened.
    return shaped(badges_, badge, badgeFont, badgeMetrics, 0);
}

void SwitcherFonts::keepNames(const QSet<QString>& names)
{
    names_.removeIf([&names](const auto& shape) { return !names.contains(shape.key()); });
}

const ShapedText& SwitcherFonts::shaped(QHash<QString, ShapedText>& shapes, const QString& text, const QFont& font,
                                        const QFontMetricsF& metrics, double maximumWidth) const
{
    if (const auto found = shapes.constFind(text); found != shapes.cend())
        return *found;
    if (shapes.size() >= kMaximumShapes)
        shapes.clear();
    ShapedText shape;
    // The hash key stays the full text; the width below is measured on the shortened one.
    shape.shown = maximumWidth > 0 ? metrics.elidedText(text, Qt::ElideMiddle, maximumWidth) : text;
    shape.width = metrics.horizontalAdvance(shape.shown);
    shape.font = font;
    shape.glyphs.setText(shape.shown);
    // Keeps a name that looks like markup from being read as rich text.
    shape.glyphs.setTextFormat(Qt::PlainText);
    // Laid out for this font, so a painter has to set the shape's font before drawing the glyphs.
    shape.glyphs.prepare(QTransform(), font);
    return *shapes.insert(text, std::move(shape));
}

const TileLayout* SwitcherLayout::tileAt(QPointF point) const
{
    // A scrolled row has tiles reaching past the card, and their outer parts must not react. A
    // point on the edge shared by two tiles goes to the left one.
    if (!QRectF(QPointF(0, 0), size).contains(point)) {
        return nullptr;
    }
    const auto it =
        std::find_if(tiles.begin(), tiles.end(), [&](const TileLayout& t) { return t.tile.contains(point); });
    return it == tiles.end() ? nullptr : &*it;
}

SwitcherLayout layoutSwitcher(const SwitchSession& session, std::optional<ProcessID> failedID,
                              bool needsSelectionScrolling, QSizeF size, const SwitcherFonts& fonts,
                              const Localize& localize)
{
    SwitcherLayout layout;
    layout.size = size;
    const auto& apps = session.apps();
    const double rowWidth = static_cast<double>(apps.size()) * kTileWidth + 2 * kRowSidePadding;
    const double rowLeft = std::max(0.0, (size.width() - rowWidth) / 2);

    const auto selected = session.selectedID();
    if (needsSelectionScrolling && selected) {
        const auto it = std::find_if(apps.begin(), apps.end(), [&](const AppEntry& e) { return e.id() == *selected; });
        if (it != apps.end()) {
            // Leaving out rowLeft is right here: it is 0 when the row overflows, and when the row
            // fits, the maximum below is 0 and so is the offset.
            const double centre =
                kRowSidePadding + static_cast<double>(it - apps.begin()) * kTileWidth + kTileWidth / 2.0;
            const double maximum = std::max(0.0, rowWidth - size.width());
            // With a card of 1000 and a row of 1300 the maximum is 300: a tile centred at 700
            // scrolls by 200 and lands at 500, while one near either end stops at the limit and
            // leaves no gap.
            layout.scrollOffset = std::clamp(centre - size.width() / 2, 0.0, maximum);
        }
    }

    const double nameHeight = fonts.nameMetrics.height();
    const double badgeHeight = fonts.badgeMetrics.height() + 2 * kBadgeVerticalPadding;
    const double tileHeight = 2 * kTileVerticalPadding + kIconSize + kIconBottomPadding + kNameSpacing + nameHeight;

    layout.tiles.reserve(apps.size());
    double left = rowLeft + kRowSidePadding - layout.scrollOffset;
    for (const AppEntry& entry : apps) {
        TileLayout tile;
        tile.id = entry.id();
        tile.selected = selected == entry.id();
        tile.tile = QRectF(left, kCardTopPadding, kTileWidth, tileHeight);
        const double centreX = left + kTileWidth / 2.0;
        const double iconTop = kCardTopPadding + kTileVerticalPadding;
        tile.icon = QRectF(centreX - kIconSize / 2, iconTop, kIconSize, kIconSize);

        tile.badgeText = QString::fromStdString(session.badge(entry));
        const double badgeWidth = fonts.badge(tile.badgeText).width + 2 * kBadgeSidePadding;
        const double iconAreaBottom = iconTop + kIconSize + kIconBottomPadding;
        // The badge ends where the icon's bottom padding ends, at 119, while the icon ends at 106,
        // so a badge taller than 13 covers the icon's lower part.
        tile.badge = QRectF(centreX - badgeWidth / 2, iconAreaBottom - badgeHeight, badgeWidth, badgeHeight);

        const QString name = QString::fromStdString(entry.name());
        // Painting looks the shape up again by this full name, and hiding the view keeps shapes by
        // it.
        tile.fullName = name;
        tile.elidedName = fonts.name(name).shown;
        tile.name = QRectF(left + kTileSidePadding, iconAreaBottom + kNameSpacing, kNameWidth, nameHeight);

        // An empty failedID equals no id, so no tile gets a mark then.
        if (failedID == entry.id()) {
            tile.mark = QRectF(left + kTileWidth - kMarkPadding - kMarkSize, kCardTopPadding + kMarkPadding, kMarkSize,
                               kMarkSize);
        }
        tile.accessibleLabel = accessibleLabel(name, tile.badgeText, tile.selected, localize);
        layout.tiles.push_back(std::move(tile));
        left += kTileWidth;
    }
    return layout;
}

}  // namespace ZintorCore
