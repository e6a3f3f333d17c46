/*
 * Builds the appearance object with its default accent, its settings key and a function that
 * recolours the application icon for a chosen accent.
 */
#include <Zintor/AppController.h>

#include <OrvelAppAppearance/OrvelIconRecoloring.h>
#include <platform/BundleInfo.h>

#include <QGuiApplication>
#include <QIcon>

namespace Zintor {
namespace {

constexpr double baseHue = 0.64;
constexpr int iconSize = 512;

// Tries the bundle's artwork, then the current window icon, and ends with a transparent square, so
// the result is never a null image for want of a file.
QImage baseIcon()
{
    const QString bundle = platform::BundleInfo::main().path();
    if (!bundle.isEmpty()) {
        QImage artwork(bundle + QStringLiteral("/share/icons/AppIcon.png"));
        if (!artwork.isNull()) {
            return artwork;
        }
    }
    const QIcon current = QGuiApplication::windowIcon();
    if (!current.isNull()) {
        return current.pixmap(iconSize, iconSize).toImage();
    }
    QImage empty(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

}  // namespace

std::unique_ptr<OrvelAppAppearance::OrvelAppAppearance> PellixAppearance::make(
    std::shared_ptr<platform::DefaultsStore> defaults)
{
    using OrvelAppAppearance::OrvelAccentPalette;
    return std::make_unique<OrvelAppAppearance::OrvelAppAppearance>(
        OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(), std::move(defaults),
        [base = baseIcon()](OrvelAccentPalette palette) {
            return OrvelAppAppearance::OrvelIconRecoloring::replacingDominantHue(base, baseHue, palette.color(),
                                                                                 iconSize);
        });
}

}  // namespace Zintor
