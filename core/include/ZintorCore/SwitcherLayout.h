#pragma once

#include <ZintorCore/AppEntry.h>
#include <ZintorCore/SwitchSession.h>

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QSet>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ZintorCore {

using Localize = std::function<QString(const QString&)>;

// A text shaped once: what it shows (a name elided to fit its tile), how wide that is, and
// its glyphs laid out, ready to draw.
struct ShapedText {
    QString shown;
    double width = 0;
    QFont font;
    QStaticText glyphs;
};

// The two fonts of the switcher, by pixel size so that they keep their size on every screen,
// and the texts shaped in them. Shaping is the costly part of drawing a tile, so each name and
// badge is shaped once and kept; the layout and the painting use the same shapes.
struct SwitcherFonts {
    SwitcherFonts();

    // A name elided in the middle to the width of a tile. Each reference is good until the
    // next call.
    const ShapedText& name(const QString& name) const;
    const ShapedText& badge(const QString& badge) const;
    // Forgets the shapes of every other name: those of applications that have gone.
    void keepNames(const QSet<QString>& names);

    QFont badgeFont;
    QFont nameFont;
    QFontMetricsF badgeMetrics;
    QFontMetricsF nameMetrics;

private:
    const ShapedText& shaped(QHash<QString, ShapedText>& shapes, const QString& text, const QFont& font,
                             const QFontMetricsF& metrics, double maximumWidth) const;

    // Caches, hence mutable: a name stays as long as the switcher, bounded by kMaximumShapes.
    mutable QHash<QString, ShapedText> names_;
    mutable QHash<QString, ShapedText> badges_;
};

// Where one tile and its parts go, in the coordinates of the switcher's content.
struct TileLayout {
    ProcessID id = 0;
    QRectF tile;
    QRectF icon;
    QRectF badge;
    QString badgeText;
    QRectF name;
    QString fullName;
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
