#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPalette>

namespace Zintor {

// The tray icon: a rabbit head with two ears and two eyes cut out, drawn as a mask in one
// colour. Trays on this desktop do not tint icons for a light or a dark panel, so the
// colour is the one the tray asks for.
class RabbitMenuIcon {
public:
    RabbitMenuIcon() = delete;

    // Side of the design in points.
    static constexpr int size = 20;

    // The mask at pixels by pixels, transparent outside the head and ears and inside the eyes.
    static QImage image(int pixels, const QColor& color);
    // The mask at 1x and 2x and at the sizes trays usually ask for.
    static QIcon icon(const QColor& color);

    // The tray's foreground colour when it publishes one, else the window text of the
    // desktop's own palette (never the appearance Pellix applied to its windows: a dark
    // Pellix on a light panel would make the icon vanish).
    static QColor trayColor(const QPalette& startupPalette);
};

}  // namespace Zintor
