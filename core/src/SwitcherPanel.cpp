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
    : model_(std::make_unique<PanelModel>()),
      scheduler_(scheduler),
      windowServer_(windowServer),
      accessibilityLabel_(std::move(accessibilityLabel)),
      view_(new SwitcherView(*model_, std::move(accent), badgeUsesAccent, std::move(localize)))
{
    createWindow();
    // Removed again by the destructor.
    windowServer_.setSpaceChangeHandler([this] { needsSpaceRebuild_ = true; });
}

SwitcherPanel::~SwitcherPanel()
{
    windowServer_.setSpaceChangeHandler({});
    // The view belongs to the window; it goes with it, before the model it watches.
    window_.reset();
}

PanelModel& SwitcherPanel::model() { return *model_; }

QWidget* SwitcherPanel::window() const { return window_.get(); }

QWidget* SwitcherPanel::content() const { return view_; }

void SwitcherPanel::setOnFramePainted(std::function<void()> callback) { view_->onFramePainted = std::move(callback); }

void SwitcherPanel::createWindow()
{
    const bool translucent = windowServer_.hasCompositor();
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
    window->winId();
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
    const PanelFrame frame = panelFrameOnCurrentScreens(entryCount);
    model_->setNeedsSelectionScrolling(frame.needsSelectionScrolling);
    window_->setGeometry(frame.frame);
}

void SwitcherPanel::present()
{
    if (!isPresented_) {
        return;
    }
    if (!window_->isVisible()) {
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
