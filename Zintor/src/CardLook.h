#pragma once

#include <OrvelAppAppearance/OrvelEnvironment.h>

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QPainter;
class QRectF;
class QWidget;

namespace Zintor {

enum class StatusColor;

// The colours of the cards, read from the widget's own palette: the settings screen keeps its
// accent in the highlight role, so a new accent reaches every card with the palette.
QColor cardAccent(const QWidget& widget);
QColor cardPrimary(const QWidget& widget, qreal opacity = 1);
QColor cardSecondary(const QWidget& widget);
OrvelAppAppearance::OrvelColorScheme cardScheme(const QWidget& widget);
// Fixed per scheme, so that they read the same whatever the accent.
QColor statusColor(StatusColor color, OrvelAppAppearance::OrvelColorScheme scheme);

// White at 0.8 in light and at 0.045 in dark: the fill of key caps.
QColor surfaceFill(OrvelAppAppearance::OrvelColorScheme scheme);
// A rounded fill with a hairline of the primary colour at strokeOpacity inside its border;
// no hairline for 0.
void paintRoundedSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, QColor stroke);

// A ring in the accent just inside a control's rounded shape, for keyboard focus.
void paintCardFocusRing(QPainter& painter, const QRectF& shape, qreal radius, const QWidget& control);

enum class CardTone {
    primary,
    secondary,
};

// A label of a card: plain text, so no character of a name or a message reads as markup, at a
// pixel size, since the cards' measures are in pixels. wraps: long texts wrap and the label
// may shrink to nothing, so a long status never pushes the row's control out of the card.
QLabel* cardLabel(const QString& text, int pixelSize, QFont::Weight weight, CardTone tone, bool wraps,
                  QWidget* parent = nullptr);

}  // namespace Zintor
