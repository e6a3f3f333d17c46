/*
 * Builds a window that shows one icon at several sizes, each scaled for the display's pixel ratio.
 * The window owns the row and its labels through Qt parenting, so destroying the returned pointer
 * destroys them too.
 */
#include "DockIconWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace OrvelAppAppearance {
namespace {

QLabel* iconView(const QImage& icon, int side, QWidget* parent)
{
    auto* view = new QLabel(parent);
    view->setFixedSize(side, side);
    view->setAlignment(Qt::AlignCenter);
    // Without an icon the label stays empty but keeps its size, so the row's layout does not
    // change.
    if (!icon.isNull()) {
        const qreal ratio = parent->devicePixelRatioF();
        // Scaled in device pixels: 160 points at ratio 2 become 320 pixels, and the ratio set on
        // the pixmap brings them back to 160 points, sharp.
        const int pixels = qRound(side * ratio);
        QPixmap pixmap = QPixmap::fromImage(icon.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        view->setPixmap(pixmap);
    }
    return view;
}

}  // namespace

std::unique_ptr<QWidget> makeDockIconWindow(const QImage& icon, const QString& rawValue)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Dock icon · ") + rawValue);
    window->setFixedSize(640, 240);

    auto* row = new QWidget(window.get());
    row->setGeometry(28, 32, 580, 176);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);
    for (const int side : {160, 64, 32, 16}) {
        layout->addWidget(iconView(icon, side, row));
    }
    // The icons and their three gaps take 272 + 72 = 344 of the 580 points; the stretch takes the
    // rest, so the icons stay together at the leading edge.
    layout->addStretch();
    return window;
}

}  // namespace OrvelAppAppearance
