#pragma once

#include "SettingsCardsState.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;
class QRectF;

namespace Zintor {

// Draws symbol in color, fitted into the square of side pointSize centred in box: the size of
// the text it stands beside.
void paintSettingsSymbol(QPainter& painter, const QRectF& box, qreal pointSize, SettingsSymbol symbol,
                         const QColor& color);

// One symbol in a fixed frame. Its colour is asked on every paint, so it follows the palette.
class SettingsSymbolView final : public QWidget {
    Q_OBJECT

public:
    using ColorSource = std::function<QColor(const QWidget&)>;

    SettingsSymbolView(SettingsSymbol symbol, qreal pointSize, QSize frame, ColorSource color,
                       QWidget* parent = nullptr);

    SettingsSymbol symbol() const { return symbol_; }
    void setSymbol(SettingsSymbol symbol);
    void setColorSource(ColorSource color);
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsSymbol symbol_;
    qreal pointSize_;
    ColorSource color_;
};

}  // namespace Zintor
