#include <ZintorCore/SwitcherPanel.h>

#include "OverlayWindow.h"
#include "SwitcherView.h"

#include <ZintorCore/PanelFrame.h>

#include <platform/PngFile.h>

namespace ZintorCore {
namespace {

constexpr double kOnScreenCheckDelay = 0.12;
constexpr int kOnScreenAttempts = 2;

}  // namespace

SwitcherPanel::SwitcherPanel(QString accessibilityLabel, std::function<QColor()> accent, bool badgeUsesAccent,
                             Localize localize, platform::Scheduler& scheduler, platform::WindowServer& windowServer)
    : model_(std::make_unique<PanelModel>()), scheduler_(scheduler), windowServer_(windowServer),
      accessibilityLabel_(std::move(accessibilityLabel)),
      view_(new SwitcherView(*model_, std::move(accent), badgeUsesAccent, std::move(localize)))
{
    view_->onFrameRendered = [this](const QImage& frame, const QRegion& changed) { frameRendered(frame, changed); };
    createWindow();
    // Removed again by the destructor.
    windowServer_.setSpaceChangeHandler([this] { needsSpaceRebuild_ = true; });
}

SwitcherPanel::~SwitcherPanel()
{
    windowServer_.setSpaceChangeHandler({});
    surface_.reset();
    // The view belongs to the window; it goes with it, before the model it watches.
    window_.reset();
}

PanelModel& SwitcherPanel::model()
{
    return *model_;
}

QWidget* SwitcherPanel::window() const
{
    return window_.get();
}

QWidget* SwitcherPanel::content() const
{
    return view_;
}

void SwitcherPanel::setOnFramePainted(std::function<void()> callback)
{
    onFramePainted_ = std::move(callback);
}

// While the window is shown each frame goes to the server's copy, which then shows the parts
// that changed; with a surface nothing else draws into the window.
void SwitcherPanel::frameRendered(const QImage& frame, const QRegion& changed)
{
    if (surface_ && window_ && window_->isVisible()) {
        surface_->present(frame, changed);
    }
    if (onFramePainted_) {
        onFramePainted_();
    }
}

void SwitcherPanel::setPointerPosition(QPoint rootPosition)
{
    pointer_ = rootPosition;
}

void SwitcherPanel::createWindow()
{
    const bool translucent = windowServer_.hasCompositor();
    surface_.reset();
    auto window = std::make_unique<OverlayWindow>(translucent, kCardCornerRadius);
    window->setAccessibleName(accessibilityLabel_);
    if (window_) {
        window->setGeometry(window_->geometry());
        window_->hide();
        window_->release();
    }
    view_->setTranslucent(translucent);
    window->adopt(view_);
    // The native window is made now, not on the first Command-Tab.
    surface_ = windowServer_.makeSurface(window->winId());
    // With a surface the server paints every frame, the first one at the map: the toolkit's
    // own exposure painting would only send the same pixels again.
    view_->setShownByWindowSystem(surface_ != nullptr);
    if (surface_) {
        window->leavePaintingToWindowSystem();
    }
    window_ = std::move(window);
}

void SwitcherPanel::show(const SwitchSession& session, const IconMap& icons)
{
    rebuildForCurrentSpaceIfNeeded();
    model_->setIcons(icons);
    model_->setFailedID(std::nullopt);
    model_->setSession(session);
    resize(static_cast<int>(session.apps().size()));
    isPresented_ = true;
    present();
    verifyOnScreen(kOnScreenAttempts);
}

void SwitcherPanel::update(const SwitchSession& session)
{
    const std::size_t previousCount = model_->session().apps().size();
    model_->setSession(session);
    if (session.apps().size() != previousCount) {
        resize(static_cast<int>(session.apps().size()));
    }
    present();
}

void SwitcherPanel::update(const IconMap& icons)
{
    model_->setIcons(icons);
    present();
}

void SwitcherPanel::hide()
{
    isPresented_ = false;
    pointer_.reset();
    window_->hide();
    // Whether a compositor runs is asked here, off the Command-Tab path; when it started or
    // stopped, the next show makes a window of the right kind.
    if (windowServer_.hasCompositor() != window_->isTranslucent()) {
        needsSpaceRebuild_ = true;
    }
}

void SwitcherPanel::rebuildForCurrentSpaceIfNeeded()
{
    if (!needsSpaceRebuild_) {
        return;
    }
    needsSpaceRebuild_ = false;
    createWindow();
}

void SwitcherPanel::resize(int entryCount)
{
    const PanelFrame frame = panelFrameOnCurrentScreens(entryCount, pointer_);
    model_->setNeedsSelectionScrolling(frame.needsSelectionScrolling);
    window_->setGeometry(frame.frame);
    // A hidden window hears of its new size only when it shows; the frame is rendered before.
    view_->setGeometry(QRect(QPoint(0, 0), frame.frame.size()));
}

void SwitcherPanel::present()
{
    if (!isPresented_) {
        return;
    }
    const QImage& frame = view_->renderFrame();
    if (!window_->isVisible()) {
        // The server holds the finished frame before the map and shows it with it.
        if (surface_) {
            surface_->present(frame, QRegion(frame.rect()));
        }
        window_->show();
    }
    window_->raise();
}

void SwitcherPanel::verifyOnScreen(int attempts)
{
    if (!isPresented_ || attempts <= 0) {
        return;
    }
    std::weak_ptr<int> alive = lifetime_;
    scheduler_.after(kOnScreenCheckDelay, [this, alive, attempts] {
        if (alive.expired() || !isPresented_) {
            return;
        }
        if (!windowServer_.isOnScreen(window_->winId())) {
            // Qt still believes the window is shown; unmap it so that showing maps it again.
            window_->hide();
            present();
            verifyOnScreen(attempts - 1);
        }
    });
}

void SwitcherPanel::capture(const QString& path)
{
    const QImage image = view_->render();
    if (image.isNull()) {
        return;
    }
    try {
        platform::writePngFile(image, path);
    } catch (const platform::PngWriteError&) {
        // The screenshot mode reports nothing: no file is the answer.
    }
}

}  // namespace ZintorCore
