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
constexpr double kIconSize = 80;
constexpr double kIconBottomPadding = 13;
constexpr double kNameSpacing = 4;
constexpr double kBadgeSidePadding = 10;
constexpr double kBadgeVerticalPadding = 3;
constexpr double kMarkSize = 16;
constexpr double kMarkPadding = 5;

QFont mediumFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

QString accessibleLabel(const QString& name, const QString& badge, bool selected, const Localize& localize)
{
    return platform::formatText(localize(QStringLiteral("%@，%@%@")),
                                {name, badge, selected ? localize(QStringLiteral("，已选中")) : QString()});
}

}  // namespace

SwitcherFonts::SwitcherFonts()
    : badge(mediumFont(18)), name(mediumFont(11)), badgeMetrics(badge), nameMetrics(name)
{
}

const TileLayout* SwitcherLayout::tileAt(QPointF point) const
{
    if (!QRectF(QPointF(0, 0), size).contains(point)) {
        return nullptr;
    }
    const auto it = std::find_if(tiles.begin(), tiles.end(), [&](const TileLayout& t) { return t.tile.contains(point); });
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
            const double centre = kRowSidePadding + static_cast<double>(it - apps.begin()) * kTileWidth + kTileWidth / 2.0;
            const double maximum = std::max(0.0, rowWidth - size.width());
            layout.scrollOffset = std::clamp(centre - size.width() / 2, 0.0, maximum);
        }
    }

    const double nameHeight = fonts.nameMetrics.height();
    const double badgeHeight = fonts.badgeMetrics.height() + 2 * kBadgeVerticalPadding;
    const double tileHeight = 2 * kTileVerticalPadding + kIconSize + kIconBottomPadding + kNameSpacing + nameHeight;
    const double nameWidth = kTileWidth - 2 * kTileSidePadding;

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
        const double badgeWidth = fonts.badgeMetrics.horizontalAdvance(tile.badgeText) + 2 * kBadgeSidePadding;
        const double iconAreaBottom = iconTop + kIconSize + kIconBottomPadding;
        tile.badge = QRectF(centreX - badgeWidth / 2, iconAreaBottom - badgeHeight, badgeWidth, badgeHeight);

        const QString name = QString::fromStdString(entry.name());
        tile.elidedName = fonts.nameMetrics.elidedText(name, Qt::ElideMiddle, nameWidth);
        tile.name = QRectF(left + kTileSidePadding, iconAreaBottom + kNameSpacing, nameWidth, nameHeight);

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
