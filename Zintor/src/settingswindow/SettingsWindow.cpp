#include <Zintor/SettingsWindow.h>

#include "SettingsView.h"

#include <Zintor/Preferences.h>

#include <OrvelAppAppearance/OrvelScrollArea.h>

#include <platform/PngFile.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace Zintor {
namespace {

constexpr int screenMargin = 80;
constexpr int maximumHeight = 880;
// Below this the screen could show nothing of use; a placeholder screen can be a few pixels.
constexpr int minimumHeight = 200;

// The screen the user works on: the one under the pointer, else that of the active window,
// else the primary one.
std::optional<QRect> workingScreenArea()
{
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen && QApplication::activeWindow()) {
        screen = QApplication::activeWindow()->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? std::optional(screen->availableGeometry()) : std::nullopt;
}

}  // namespace

SettingsWindow::SettingsWindow(Preferences& preferences, OrvelAppUpdater::OrvelUpdater& updater,
                               OrvelAppAppearance::OrvelAppAppearance& appearance,
                               std::function<void()> requestPermission, std::function<void()> terminate)
    : preferences_(preferences), updater_(updater), appearance_(appearance),
      requestPermission_(std::move(requestPermission)), terminate_(std::move(terminate))
{}

SettingsWindow::~SettingsWindow() = default;

int SettingsWindow::height(std::optional<QRect> availableGeometry)
{
    // A screen without an output reports an empty area: as good as no screen.
    if (!availableGeometry || availableGeometry->isEmpty()) {
        return maximumHeight;
    }
    return std::clamp(availableGeometry->height() - screenMargin, minimumHeight, maximumHeight);
}

void SettingsWindow::build()
{
    window_ = std::make_unique<SettingsView>(preferences_, updater_, appearance_, requestPermission_, terminate_,
                                             titlebarControlsClearance);
    // A titled window with close and minimise buttons, of a fixed size, so never maximised.
    window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window_->setWindowTitle(QStringLiteral("Pellix"));
    // Closing hides the window; it neither ends the application nor destroys the window.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->setAttribute(Qt::WA_DeleteOnClose, false);

    const std::optional<QRect> area = workingScreenArea();
    const QSize size(width, height(area));
    window_->setFixedSize(size);
    if (area && !area->isEmpty()) {
        window_->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, *area).topLeft());
    }
}

void SettingsWindow::show()
{
    if (!window_) {
        build();
    }
    preferences_.refreshLoginStatus();
    // A window the user minimised stays iconic under some window managers unless asked back.
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QWidget* SettingsWindow::window() const
{
    return window_.get();
}

void SettingsWindow::capture(const QString& path, bool scrollToBottom) const
{
    if (!window_) {
        return;
    }
    if (scrollToBottom) {
        OrvelAppAppearance::scrollToTopOrBottom(window_.get(), true);
    } else {
        OrvelAppAppearance::settleLayout(*window_);
    }
    const qreal ratio = window_->devicePixelRatioF();
    QImage image(window_->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    window_->render(&image);
    try {
        platform::writePngFile(image, path);
    } catch (const platform::PngWriteError&) {
        // The screenshot mode reports nothing: no file is the answer.
    }
}

}  // namespace Zintor
