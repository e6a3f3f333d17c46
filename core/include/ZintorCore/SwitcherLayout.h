#pragma once

#include <ZintorCore/AppEntry.h>
#include <ZintorCore/SwitchSession.h>

#include <QFont>
#include <QFontMetricsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ZintorCore {

using Localize = std::function<QString(const QString&)>;

// The two fonts of the switcher, by pixel size so that they keep their size on every screen.
struct SwitcherFonts {
    SwitcherFonts();

    QFont badge;
    QFont name;
    QFontMetricsF badgeMetrics;
    QFontMetricsF nameMetrics;
};

// Where one tile and its parts go, in the coordinates of the switcher's content.
struct TileLayout {
    ProcessID id = 0;
    QRectF tile;
    QRectF icon;
    QRectF badge;
    QString badgeText;
    QRectF name;
    QString elidedName;
    bool selected = false;
    std::optional<QRectF> mark;
    QString accessibleLabel;

    friend bool operator==(const TileLayout&, const TileLayout&) = default;
};

struct SwitcherLayout {
    QSizeF size;
    // How far the row is scrolled to the left.
    double scrollOffset = 0;
    std::vector<TileLayout> tiles;

    const TileLayout* tileAt(QPointF point) const;
    friend bool operator==(const SwitcherLayout&, const SwitcherLayout&) = default;
};

// Lays out the row of tiles of a session in content of the given size. When the row needs
// scrolling, it is scrolled so that the selected tile sits in the middle, as far as the
// row's ends allow.
SwitcherLayout layoutSwitcher(const SwitchSession& session, std::optional<ProcessID> failedID,
                              bool needsSelectionScrolling, QSizeF size, const SwitcherFonts& fonts,
                              const Localize& localize);

}  // namespace ZintorCore
