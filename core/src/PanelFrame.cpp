#include <ZintorCore/PanelFrame.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace ZintorCore {
namespace {

constexpr int kSideMargins = 40;
constexpr int kScreenMargins = 80;
constexpr int kMinimumLimit = 200;
const QRect kAreaWithoutScreens(0, 0, 1200, 800);

QRect areaUnderMouse(const std::vector<ScreenArea>& screens, std::optional<std::size_t> primary, QPoint mouse)
{
    const auto underMouse =
        std::find_if(screens.begin(), screens.end(), [&](const ScreenArea& s) { return s.frame.contains(mouse); });
    if (underMouse != screens.end()) {
        return underMouse->available;
    }
    if (primary && *primary < screens.size()) {
        return screens[*primary].available;
    }
    return screens.empty() ? kAreaWithoutScreens : screens.front().available;
}

}  // namespace

PanelFrame panelFrame(int entryCount, const std::vector<ScreenArea>& screens, std::optional<std::size_t> primary,
                      QPoint mouse)
{
    const QRect area = areaUnderMouse(screens, primary, mouse);
    const int desired = std::max(entryCount, 0) * kTileWidth + kSideMargins;
    const int limit = std::max(area.width() - kScreenMargins, kMinimumLimit);
    const int width = std::min(desired, limit);
    // Integer halves keep the frame on whole logical pixels; the areas and widths met in
    // practice are even, where this is the exact centre.
    const int x = area.x() + area.width() / 2 - width / 2;
    const int y = area.y() + area.height() / 2 - kPanelHeight / 2;
    return {QRect(x, y, width, kPanelHeight), limit < desired};
}

QPoint logicalPoint(QPoint devicePoint, const std::vector<ScreenArea>& screens)
{
    for (const ScreenArea& screen : screens) {
        // A screen keeps its corner in both coordinates; only its extent is scaled.
        const QRect device(screen.frame.topLeft(), QSizeF(screen.frame.size() * screen.ratio).toSize());
        if (device.contains(devicePoint)) {
            // Rounded down, so that a point stays on the screen it is on.
            const QPointF offset = QPointF(devicePoint - device.topLeft()) / screen.ratio;
            return screen.frame.topLeft() +
                   QPoint(static_cast<int>(std::floor(offset.x())), static_cast<int>(std::floor(offset.y())));
        }
    }
    return devicePoint;
}

PanelFrame panelFrameOnCurrentScreens(int entryCount, std::optional<QPoint> rootPointer)
{
    std::vector<ScreenArea> screens;
    std::optional<std::size_t> primary;
    const QList<QScreen*> all = QGuiApplication::screens();
    for (QScreen* screen : all) {
        if (screen == QGuiApplication::primaryScreen()) {
            primary = screens.size();
        }
        screens.push_back({screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()});
    }
    // The key event's pointer spares a round trip to the server.
    const QPoint mouse = rootPointer ? logicalPoint(*rootPointer, screens) : QCursor::pos();
    return panelFrame(entryCount, screens, primary, mouse);
}

}  // namespace ZintorCore
