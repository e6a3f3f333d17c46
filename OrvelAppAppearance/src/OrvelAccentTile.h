#pragma once

#include <OrvelAppAppearance/OrvelAccentPalette.h>

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>

namespace OrvelAppAppearance {

class OrvelAppAppearance;

// How the tile of a palette looks, selected or not.
struct OrvelAccentTileLook {
    QColor background;
    QColor outline;
    double outlineWidth;
    QFont::Weight nameWeight;
    double tickOpacity;

    friend bool operator==(const OrvelAccentTileLook&, const OrvelAccentTileLook&) = default;
};

OrvelAccentTileLook accentTileLook(OrvelAccentPalette palette, bool selected);

// One palette of the accent picker: its recoloured application icon, its name and a tick.
// A click anywhere in the tile selects the palette through the appearance store; the tile
// follows the store's selection.
class OrvelAccentTile final : public QAbstractButton {
    Q_OBJECT

public:
    // language: a language code or "system", as the picker was given it.
    OrvelAccentTile(OrvelAppAppearance& appearance, OrvelAccentPalette palette, const QString& language,
                    QWidget* parent = nullptr);

    OrvelAccentPalette accentPalette() const { return palette_; }
    bool isSelected() const { return selected_; }
    // The palette's name in the picker's language.
    QString name() const;
    QString accessibleLabel() const;
    QString accessibleValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont nameFont(QFont::Weight weight) const;
    // Scaled from the store's icon at the first paint, for the screen the tile is shown on,
    // and kept: a change of selection repaints without scaling again.
    const QPixmap& scaledIcon();
    void followSelection();

    OrvelAppAppearance& appearance_;
    OrvelAccentPalette palette_;
    QString language_;
    bool selected_;
    QImage icon_;
    QPixmap scaledIcon_;
};

}  // namespace OrvelAppAppearance
