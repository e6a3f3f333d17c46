#pragma once

#include <OrvelAppAppearance/OrvelEnvironment.h>

#include <QColor>
#include <QPalette>

class QPainter;
class QRectF;
class QWidget;

namespace Zintor {

// The look the settings screen shares between its cards, texts and controls. The screen puts
// the accent into its palette's highlight and link roles and its secondary text colour into
// the placeholder role, so every widget of the screen reads the current look from its own
// palette and follows a change of either at once.
class Theme {
public:
    static constexpr qreal cardRadius = 16;
    static constexpr qreal keyCapRadius = 6;
    static constexpr qreal strokeWidth = 1;
    static constexpr qreal cardStrokeOpacity = 0.06;
    static constexpr qreal keyCapStrokeOpacity = 0.12;
    static constexpr qreal separatorOpacity = 0.1;
    // Of the primary text colour, for subtitles, captions and quiet buttons.
    static constexpr qreal secondaryOpacity = 0.55;

    explicit Theme(const QPalette& palette);
    static Theme of(const QWidget& widget);

    // What the screen sets on its palette over the application's: the accent and the
    // secondary text colour of current in their roles, and no other role, so that everything
    // else keeps following the application palette.
    static QPalette screenPalette(const QPalette& current, const QColor& accent);

    OrvelAppAppearance::OrvelColorScheme scheme() const { return scheme_; }
    QColor accent() const { return accent_; }
    QColor primary(qreal opacity = 1) const;
    QColor secondary() const { return primary(secondaryOpacity); }
    // White at 0.8 in light, at 0.045 in dark: the fill of the cards and key caps.
    QColor surfaceFill() const;

    // A rounded surface: the fill, and a hairline of the primary colour at strokeOpacity drawn
    // inside the border, so the surface keeps its size.
    void paintSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                      qreal strokeOpacity) const;

private:
    OrvelAppAppearance::OrvelColorScheme scheme_;
    QColor accent_;
    QColor primary_;
};

}  // namespace Zintor
