// A host of the icon audit over the user's standard settings and the real icon pipeline: the
// kit's canvas, drawn at 512 and recoloured from its base hue for the palette.
//   --output FOLDER   where the audit writes
//   --icon KIND       "canvas" (the default), "wrong-margin-terracotta" (terracotta's artwork
//                     spans 40 to 472 of 512) or "transparent"
#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppAppearance/OrvelDockIconAudit.h>
#include <OrvelAppAppearance/OrvelIconRecoloring.h>

#include <platform/OrderlyQuit.h>
#include <platform/QtScheduler.h>
#include <platform/StandardDefaults.h>

#include <QApplication>
#include <QPainter>

namespace {

using OrvelAppAppearance::OrvelAccentPalette;

constexpr double kBaseHue = 0.64;
constexpr int kIconSize = 512;

// Artwork in the base hue with some shading, so the recolouring has something to keep.
void drawArtwork(QPainter& painter, const QRectF& bounds)
{
    painter.fillRect(bounds, QColor::fromHsvF(kBaseHue, 0.8, 0.9));
    const QRectF inner =
        bounds.adjusted(bounds.width() / 4, bounds.height() / 4, -bounds.width() / 4, -bounds.height() / 4);
    painter.fillRect(inner, QColor::fromHsvF(kBaseHue + 0.01, 0.6, 0.7));
    painter.fillRect(inner.adjusted(8, 8, -8, -8), Qt::white);
}

QImage canvasIcon()
{
    const QRectF artwork(0, 0, 100, 100);
    const QIcon icon = OrvelAppAppearance::OrvelAppIcon::image(
        artwork, [artwork](QPainter& painter) { drawArtwork(painter, artwork); });
    return icon.pixmap(QSize(kIconSize, kIconSize), 1.0).toImage();
}

QImage wrongMarginIcon()
{
    QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawArtwork(painter, QRectF(40, 40, 432, 432));
    return image;
}

QImage recoloured(const QImage& icon, OrvelAccentPalette palette)
{
    return OrvelAppAppearance::OrvelIconRecoloring::replacingDominantHue(icon, kBaseHue, palette.color(), kIconSize);
}

OrvelAppAppearance::OrvelAppAppearance::IconBuilder builder(const QString& kind)
{
    if (kind == u"transparent") {
        return [](OrvelAccentPalette) {
            QImage image(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };
    }
    const bool wrongTerracotta = kind == u"wrong-margin-terracotta";
    return [wrongTerracotta](OrvelAccentPalette palette) {
        const bool wrong = wrongTerracotta && palette == OrvelAccentPalette::terracotta;
        return recoloured(wrong ? wrongMarginIcon() : canvasIcon(), palette);
    };
}

QString option(const QStringList& arguments, const QString& name, const QString& fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    platform::quitOnTerminationSignals();
    const QStringList arguments = QCoreApplication::arguments();

    platform::QtScheduler scheduler;
    OrvelAppAppearance::OrvelAppAppearance appearance(
        OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(), platform::standardDefaults(),
        builder(option(arguments, QStringLiteral("--icon"), QStringLiteral("canvas"))));
    appearance.applyApplicationIcon();
    if (!OrvelAppAppearance::OrvelDockIconAudit::runIfRequested(
            appearance, option(arguments, QStringLiteral("--output"), QString()), scheduler)) {
        return 0;
    }
    return application.exec();
}
