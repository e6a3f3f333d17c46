#pragma once

#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

namespace ZintorCore {

// One screen as the panel sees it: its whole frame (to find the mouse) and the part not
// covered by panels and docks (to place the switcher in).
struct ScreenArea {
    QRect frame;
    QRect available;
    // Device pixels per logical pixel.
    double ratio = 1;
};

struct PanelFrame {
    QRect frame;
    bool needsSelectionScrolling = false;
};

// Where the switcher panel goes for entryCount tiles: centred in the available area of the
// screen under the mouse, else of the primary screen, else of a 1200x800 area at the origin.
// The row is as wide as its tiles unless that would leave less than 40 on either side of
// the area (but never narrower than 200); then the row scrolls.
PanelFrame panelFrame(int entryCount, const std::vector<ScreenArea>& screens, std::optional<std::size_t> primary,
                      QPoint mouse);

// The same for the screens Qt knows and the mouse at the given place in device pixels of the
// root window (as key events carry it), else where it is now.
PanelFrame panelFrameOnCurrentScreens(int entryCount, std::optional<QPoint> rootPointer = std::nullopt);

// A point in device pixels of the root window in the toolkit's coordinates: scaled by the
// ratio of the screen it lies on, from that screen's corner.
// Outside every screen, the point is taken as it is.
QPoint logicalPoint(QPoint devicePoint, const std::vector<ScreenArea>& screens);

inline constexpr int kTileWidth = 112;
inline constexpr int kPanelHeight = 156;

}  // namespace ZintorCore
