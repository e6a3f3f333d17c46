#pragma once

#include <ZintorCore/ApplicationSwitcherPresenting.h>
#include <ZintorCore/SwitcherLayout.h>

#include <platform/Scheduler.h>
#include <platform/WindowServer.h>
#include <platform/WindowSurface.h>

#include <QColor>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace ZintorCore {

class OverlayWindow;
class SwitcherView;

// The floating panel in which a switch session is shown: centred on the screen under the
// mouse, above every window, never taking the keyboard focus, yet taking a click on a tile
// at once. Created once and reused; after the user changed virtual desktop the next show
// builds a new window around the same content. Main thread only.
class SwitcherPanel final : public ApplicationSwitcherPresenting {
public:
    // accent is asked at every paint; badgeUsesAccent fills the badges with it instead of
    // black; localize translates the panel's own texts. The scheduler runs the on-screen
    // checks; the window server answers them and reports desktop changes.
    SwitcherPanel(QString accessibilityLabel, std::function<QColor()> accent, bool badgeUsesAccent, Localize localize,
                  platform::Scheduler& scheduler, platform::WindowServer& windowServer);
    ~SwitcherPanel() override;

    PanelModel& model() override;
    void show(const SwitchSession& session, const IconMap& icons) override;
    void update(const SwitchSession& session) override;
    void update(const IconMap& icons) override;
    void hide() override;

    // Writes a PNG image of the panel's content to the file; when the image cannot be made
    // nothing is written, and a failed write is left at that.
    void capture(const QString& path);

    // The window in use now (replaced after a desktop change) and the content it holds.
    QWidget* window() const;
    QWidget* content() const;
    // Told after every frame of the content is rendered (the latency harness measures it).
    void setOnFramePainted(std::function<void()> callback);
    // Where the pointer was, in device pixels of the screen's root, when the key that opened
    // or changed the session was pressed: the panel goes on the screen under it without
    // asking the window system. Forgotten when the panel hides.
    void setPointerPosition(QPoint rootPosition);

private:
    void createWindow();
    void frameRendered(const QImage& frame, const QRegion& changed);
    void rebuildForCurrentSpaceIfNeeded();
    void resize(int entryCount);
    void present();
    void verifyOnScreen(int attempts);

    std::unique_ptr<PanelModel> model_;
    platform::Scheduler& scheduler_;
    platform::WindowServer& windowServer_;
    QString accessibilityLabel_;
    SwitcherView* view_;
    std::unique_ptr<OverlayWindow> window_;
    // The server's copy of the frame, which it shows at the map; goes before the window.
    std::unique_ptr<platform::WindowSurface> surface_;
    std::function<void()> onFramePainted_;
    std::optional<QPoint> pointer_;
    bool isPresented_ = false;
    bool needsSpaceRebuild_ = false;
    // Asynchronous checks hold this weakly and drop themselves once the panel is gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace ZintorCore
