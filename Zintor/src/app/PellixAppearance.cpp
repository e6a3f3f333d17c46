#include <Zintor/AppController.h>

#include <OrvelAppAppearance/OrvelIconRecoloring.h>
#include <platform/BoundedFile.h>
#include <platform/BundleInfo.h>

#include <QGuiApplication>
#include <QIcon>

namespace Zintor {
namespace {

constexpr double baseHue = 0.64;
constexpr int iconSize = 512;
// The bundle's artwork is a small PNG; anything larger is not ours.
constexpr std::size_t maximumArtworkSize = 8 * 1024 * 1024;

// The bundle's artwork as its file holds it, when it decodes; empty otherwise. Read as the PNG
// it is, so that no other image format's plugin is loaded to guess.
QByteArray artworkFile()
{
    const QString bundle = platform::BundleInfo::main().path();
    if (bundle.isEmpty()) {
        return {};
    }
    const std::optional<QByteArray> file =
        platform::readBoundedFile(bundle + QStringLiteral("/share/icons/AppIcon.png"), maximumArtworkSize);
    return file && !QImage::fromData(*file, "PNG").isNull() ? *file : QByteArray();
}

QImage fallbackIcon()
{
    const QIcon current = QGuiApplication::windowIcon();
    if (!current.isNull()) {
        return current.pixmap(iconSize, iconSize).toImage();
    }
    QImage empty(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    return empty;
}

}  // namespace

std::unique_ptr<OrvelAppAppearance::OrvelAppAppearance>
PellixAppearance::make(std::shared_ptr<platform::DefaultsStore> defaults)
{
    using OrvelAppAppearance::OrvelAccentPalette;
    // The artwork is kept compressed and decoded for each palette's icon, which is built once
    // (mostly at launch): its pixels, four times the icon's, would otherwise stay at rest.
    const QByteArray artwork = artworkFile();
    return std::make_unique<OrvelAppAppearance::OrvelAppAppearance>(
        OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(), std::move(defaults),
        [artwork, fallback = artwork.isEmpty() ? fallbackIcon() : QImage()](OrvelAccentPalette palette) {
            const QImage base = artwork.isEmpty() ? fallback : QImage::fromData(artwork, "PNG");
            // In the window system's own pixel format the application icon's pixmap shares
            // the image's pixels instead of holding a converted copy.
            return OrvelAppAppearance::OrvelIconRecoloring::replacingDominantHue(base, baseHue, palette.color(),
                                                                                 iconSize)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        });
}

}  // namespace Zintor
